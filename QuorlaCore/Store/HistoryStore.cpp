/*
 * Implements the store's reads and its one history writer. Each public read takes the store's lock
 * and delegates to HistoryStoreDatabase. replace validates first, then, in one immediate
 * transaction, applies the seed and protection rules, rewrites the asset, clears its archive
 * revision and, for a user write, marks it personal. isCorporateActionRepair and covers decide
 * whether a protected replacement may overwrite the saved copy.
 */
#include "Store/HistoryStore.hpp"

#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/HistoryStoreDatabase.hpp"

#include <cmath>
#include <limits>

namespace quorla {
namespace {

// These four texts identify the single saved copy and replacement pair that counts as a repair;
// they must match exactly.
constexpr const char* kRepairedStoredSource = "Marketstack";
constexpr const char* kRepairedStoredAdjustment = "Marketstack adjusted close; latest continuous US-listed history";
constexpr const char* kRepairSource = "Yahoo Finance";
constexpr const char* kRepairAdjustment = "Yahoo adjusted close \u00b7 corporate-action repair 2026-09-17";
// 92 days, in seconds, that a repair's first bar may trail the saved first bar.
constexpr double kRepairStartGrace = 92 * Dates::kSecondsPerDay;

// An absent optional value counts as finite; only a present NaN or infinity fails.
bool isFinite(const std::optional<double>& value) { return !value || std::isfinite(*value); }

bool hasFinitePrices(const PriceBar& bar) {
    return std::isfinite(bar.close) && isFinite(bar.open) && isFinite(bar.high) && isFinite(bar.low) &&
           isFinite(bar.rawClose) && isFinite(bar.adjustedClose) && isFinite(bar.volume);
}

// The checks every written history passes before the database is touched.
void validateForWrite(const Asset& asset) {
    if (asset.isDemo) throw DataError::invalid("Synthetic assets cannot be written to the real-data database.");
    // Fewer than two bars is refused.
    if (asset.bars.size() < 2) throw DataError::invalid("At least two observations are required.");
    for (std::size_t i = 0; i < asset.bars.size(); ++i) {
        // Day numbers must strictly increase, so two bars on the same UTC day, or bars out of
        // order, are refused.
        const bool ordered = i == 0 || Dates::dayNumber(asset.bars[i - 1].date) < Dates::dayNumber(asset.bars[i].date);
        if (!ordered || !hasFinitePrices(asset.bars[i]))
            throw DataError::invalid("History must have unique ordered daily dates and finite price values.");
    }
}

} // namespace

HistoryStore::HistoryStore(std::filesystem::path url, bool readOnly)
    : database_(std::make_unique<HistoryStoreDatabase>(std::move(url), readOnly)) {}

HistoryStore::~HistoryStore() = default;
HistoryStore::HistoryStore(HistoryStore&&) noexcept = default;
HistoryStore& HistoryStore::operator=(HistoryStore&&) noexcept = default;

const std::filesystem::path& HistoryStore::url() const { return database_->url; }

std::vector<Asset> HistoryStore::allMetadata() const {
    std::lock_guard lock(database_->lock);
    return database_->allMetadata();
}

std::vector<Asset> HistoryStore::allAssets() const {
    std::lock_guard lock(database_->lock);
    std::vector<Asset> assets;
    for (const auto& id : database_->allIDs())
        if (auto asset = database_->readAsset(id)) assets.push_back(std::move(*asset));
    return assets;
}

std::optional<Asset> HistoryStore::asset(const std::string& id) const {
    std::lock_guard lock(database_->lock);
    return database_->readAsset(id);
}

void HistoryStore::replace(const Asset& asset, bool protectHistory) { replace(asset, protectHistory, false); }

void HistoryStore::replace(const Asset& asset, bool protectHistory, bool bundled) {
    // Validation runs before the lock and the transaction, so a malformed asset throws without
    // touching the database.
    validateForWrite(asset);
    const auto id = asset.id();
    auto& database = *database_;
    std::lock_guard lock(database.lock);
    // The checks and the writes share one immediate transaction, so a refusal thrown inside leaves
    // the saved rows as they were.
    database.connection.inImmediateTransaction([&] {
        // A seed write skips a personal asset silently rather than refusing it.
        if (database.isPersonal(id) && bundled) return;
        if (protectHistory) {
            if (const auto stored = database.readAsset(id)) {
                // A repair both allows the change of source and loosens the coverage rule below.
                const bool repair = isCorporateActionRepair(*stored, asset);
                if (stored->source != asset.source && !repair)
                    throw DataError::invalid("An asset from another source already exists under this symbol. "
                                             "Existing history preserved.");
                if (!covers(asset, *stored, repair))
                    throw DataError::invalid(
                        "Provider returned a truncated history. Existing complete history preserved.");
            }
        }
        database.writeAsset(asset);
        // Every accepted write drops the asset's archive revision, so the archive no longer
        // manages this copy.
        auto unmanage = database.connection.prepare("DELETE FROM shared_revisions WHERE asset_id=?");
        unmanage.bindText(1, id);
        unmanage.stepDone();
        if (!bundled) {
            // INSERT OR IGNORE keeps a second personal mark for the same id from failing.
            auto mark = database.connection.prepare("INSERT OR IGNORE INTO personal_assets(asset_id) VALUES(?)");
            mark.bindText(1, id);
            mark.stepDone();
        }
    });
}

bool HistoryStore::isCorporateActionRepair(const Asset& stored, const Asset& replacement) {
    // A missing time makes the comparison fail on either side: the replacement's counts as the
    // distant past and the saved one's as the distant future.
    constexpr Date distantPast{-std::numeric_limits<double>::max()};
    constexpr Date distantFuture{std::numeric_limits<double>::max()};
    return stored.source == kRepairedStoredSource && stored.adjustment == kRepairedStoredAdjustment &&
           replacement.source == kRepairSource && replacement.adjustment == kRepairAdjustment &&
           stored.category == AssetClass::stocks && replacement.category == AssetClass::stocks &&
           stored.providerSymbol && replacement.providerSymbol && *stored.providerSymbol == *replacement.providerSymbol &&
           replacement.fetchedAt.value_or(distantPast) > stored.fetchedAt.value_or(distantFuture);
}

bool HistoryStore::covers(const Asset& replacement, const Asset& stored, bool repair) {
    // Another tool may have left a row without bars: there is no history to keep.
    if (stored.bars.empty()) return true;
    if (replacement.bars.empty()) return false;
    const double grace = repair ? kRepairStartGrace : 0;
    const double share = repair ? 0.95 : 0.98;
    // Against 1000 saved bars, a normal replacement needs at least 980 bars, to start no later and
    // to end no earlier. A repair needs at least 950 bars and may start up to 92 days later.
    return replacement.bars.front().date <= stored.bars.front().date.addingSeconds(grace) &&
           replacement.bars.back().date >= stored.bars.back().date &&
           static_cast<double>(replacement.bars.size()) >= static_cast<double>(stored.bars.size()) * share;
}

} // namespace quorla
