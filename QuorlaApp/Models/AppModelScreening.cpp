// Screening runs, rank movements, and the filtered, ranked list of the current screen.
#include "Models/AppModel.hpp"

#include "Models/Background.hpp"

#include "Models/QtText.hpp"
#include "Screening/RelativeStrengthRankings.hpp"
#include "Screening/ScreeningEngine.hpp"
#include "Store/Dates.hpp"

#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvanel {
namespace {

// A score that is not a finite number counts as missing, so the order stays a strict weak order.
std::optional<double> finite(std::optional<double> value) {
    // Example: NaN or infinity becomes nullopt, and an absent value stays absent, so the sort
    // below never compares a NaN.
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

// These two filter choices sort the ranked list ascending, putting the most negative scores first.
bool isBearishDirection(const std::string& direction) {
    return direction == "Bearish first" || direction == "Bearish only";
}

// The rows copied into storage, assigned over its elements so that their memory is reused.
std::vector<quorla::ScreenResult> copied(const std::vector<const quorla::ScreenResult*>& rows,
                                         std::vector<quorla::ScreenResult> storage) {
    // Example: storage of 5 rows and 3 new rows trims 2 and assigns the 3 in place; storage of 2
    // and 4 new rows assigns 2 and appends 2.
    if (storage.size() > rows.size())
        storage.erase(storage.begin() + static_cast<std::ptrdiff_t>(rows.size()), storage.end());
    storage.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i < storage.size())
            storage[i] = *rows[i];
        else
            storage.push_back(*rows[i]);
    }
    return storage;
}

using MovementsByID = std::unordered_map<std::string, quorla::RelativeStrengthRankMovement>;

// Each ranked asset's movement between the scope's latest table for the period and the table of the
// comparison day; empty when the scope has no table for the period.
MovementsByID movementsOf(const quorla::RelativeStrengthRankHistory& history, const std::string& scope,
                          quorla::StrengthPeriod period, quorla::RankChangePeriod change) {
    // The current table is the one with the greatest day among those for this scope and period.
    const quorla::RelativeStrengthRankSnapshot* current = nullptr;
    for (const auto& snapshot : history.snapshots)
        if (snapshot.scope == scope && snapshot.period == period && (!current || snapshot.day > current->day))
            current = &snapshot;
    if (!current) return {};
    const auto currentDate = quorla::Dates::parse(current->day);
    if (!currentDate) return {};
    // Day and week step back a fixed 86400 or 604800 seconds from the current day; month uses
    // Dates::month one month back.
    quorla::Date comparison;
    switch (change) {
    case quorla::RankChangePeriod::day: comparison = currentDate->addingSeconds(-86400); break;
    case quorla::RankChangePeriod::week: comparison = currentDate->addingSeconds(-604800); break;
    case quorla::RankChangePeriod::month: comparison = quorla::Dates::month(*currentDate, -1); break;
    }
    const auto comparisonDay = quorla::Dates::string(comparison);
    // The comparison table must carry exactly the comparison day; with none, every movement below
    // still lists the current rank but no previous rank.
    const quorla::RelativeStrengthRankSnapshot* previous = nullptr;
    for (const auto& snapshot : history.snapshots)
        if (snapshot.scope == scope && snapshot.period == period && snapshot.day == comparisonDay) {
            previous = &snapshot;
            break;
        }
    MovementsByID movements;
    movements.reserve(current->ranks.size());
    // Assets ranked today but absent from the comparison table get a movement with an empty
    // previous rank.
    for (const auto& [id, rank] : current->ranks) {
        std::optional<int> previousRank;
        if (previous)
            if (const auto found = previous->ranks.find(id); found != previous->ranks.end())
                previousRank = found->second;
        movements.emplace(id, quorla::RelativeStrengthRankMovement{rank, previousRank, comparisonDay});
    }
    return movements;
}

} // namespace

// Delegates with default RunSettings, so lookback, forecast and scope take their default values.
AppModel::AppModel(AppModelEnvironment environment, std::vector<quorla::ScreenResult> previewResults, QObject* parent)
    : AppModel(std::move(environment), std::move(previewResults), RunSettings{}, parent) {}

AppModel::AppModel(AppModelEnvironment environment, std::vector<quorla::ScreenResult> previewResults, RunSettings run,
                   QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    // State is initialised first so the setters below start from known values; stablecoins are
    // removed from the preview before it becomes the results and the asset list.
    initialiseState();
    lookback_ = run.lookback;
    forecast_ = run.forecast;
    matchScope_ = run.matchScope;
    publishedRun_ = run;
    std::erase_if(previewResults, [](const quorla::ScreenResult& result) { return result.asset().isStablecoin(); });
    setResults(std::move(previewResults));
    std::vector<quorla::Asset> assets;
    for (const auto& result : results_) assets.push_back(result.asset());
    setAssets(std::make_shared<const std::vector<quorla::Asset>>(std::move(assets)));
    keepSavedOfAssets();
    // Demo mode is on exactly when keepSavedOfAssets left no saved assets.
    setDemoMode(savedAssets_->empty());
    setBusy(false);
    // The first asset whose symbol is AAPL becomes the selection; if none matches, the selection
    // stays as initialised.
    for (const auto& asset : *assets_)
        if (asset.symbol == "AAPL") {
            setSelectedID(asset.id());
            break;
        }
    setScanStatus(std::to_string(assets_->size()) + " assets \u00b7 scan complete");
    rebuildCurrentStrengthRanks();
    // Set last, after the ranks are rebuilt from the preview results.
    startupFinished_ = true;
}

void AppModel::setPatternRanking(quorla::SignalRanking value) {
    assignFilterInput(patternRanking_, value, Property::patternRanking);
}

void AppModel::setResults(std::vector<quorla::ScreenResult> value) {
    // Clearing the movements makes relativeStrengthMovement rebuild the rank history from the new
    // results on its next lookup.
    rankMovements_.reset();
    assignFilterInput(results_, std::move(value), Property::results);
}

// Copying the next list over the dropped rows reuses their memory: freeing and touching anew tens of
// megabytes of bars costs more than the copy itself.
void AppModel::dropFilteredCache() {
    // Nothing happens when no snapshot is cached; otherwise its rows become the storage that the
    // next snapshot is copied into.
    if (!filteredSnapshot_) return;
    spareRows_ = std::move(filteredSnapshot_->rows);
    filteredSnapshot_.reset();
}

void AppModel::recompute() {
    // Stopping the old scan and taking a new generation token lets the completion handler below
    // drop results from any earlier run.
    scan_.request_stop();
    scan_ = std::stop_source();
    generation_ = QUuid::createUuid();
    const QUuid token = generation_;
    setBusy(true);
    actionStatus_.reset(); // the new scan's word follows what an earlier action said
    setScanStatus("Scanning " + std::to_string(assets_->size()) + " assets\u2026");

    std::vector<quorla::Asset> eligible;
    std::size_t repairCount = 0;
    // Assets needing repair are counted and left out; stablecoins are left out without being
    // counted.
    for (const auto& asset : *assets_) {
        if (asset.needsCorporateActionRepair()) {
            ++repairCount;
            continue;
        }
        if (!asset.isStablecoin()) eligible.push_back(asset);
    }
    if (repairCount > 0)
        setError(std::to_string(repairCount) +
                 " older bundled histories need corporate-action repair and are excluded from analysis. If an import "
                 "is running, let it finish, then reopen this version to apply the repaired archive. Your saved data "
                 "is preserved.");

    auto screen = environment_.screen;
    const auto stop = scan_.get_token();
    const RunSettings settings{lookback_, forecast_, matchScope_};
    runInBackground(
        this,
        // The engine leaves repairs and stablecoins out itself and shares the assets with its results; a
        // replaced screen function gets its own list of the eligible assets.
        [screen, assets = assets_, settings, stop]() {
            // Without a replacement screen function the engine screens the shared asset list
            // itself.
            if (!screen)
                return quorla::ScreeningEngine::screenConcurrentlySharing(
                    assets, settings.lookback, settings.forecast, settings.matchScope, true, false, true, stop);
            std::vector<quorla::Asset> eligible;
            for (const auto& asset : *assets)
                if (!asset.needsCorporateActionRepair() && !asset.isStablecoin()) eligible.push_back(asset);
            return screen(std::move(eligible), settings.lookback, settings.forecast, settings.matchScope, stop);
        },
        [this, token, stop, settings, repairCount](Outcome<std::vector<quorla::ScreenResult>>& outcome) {
            // A stopped, superseded or failed run publishes nothing.
            if (stop.stop_requested() || token != generation_ || !outcome.ok()) return;
            publishRun(std::move(outcome.get()), settings, repairCount);
        });
}

void AppModel::publishRun(std::vector<quorla::ScreenResult> results, RunSettings settings, std::size_t repairCount) {
    // The count is taken before the results are moved away.
    const std::size_t screened = results.size();
    assign(publishedRun_, settings, Property::publishedRun);
    setResults(std::move(results));
    rebuildCurrentStrengthRanks();
    setBusy(false);
    // With no repairs the status counts every asset; otherwise it counts only the screened results
    // and names the repairs.
    if (repairCount == 0)
        setScanStatus(std::to_string(assets_->size()) + " assets \u00b7 scan complete");
    else
        setScanStatus(std::to_string(screened) + " assets \u00b7 " + std::to_string(repairCount) +
                  " histories need repair");
    // A selection still among the new results is kept; otherwise the first row of the filtered
    // list is selected, or nothing when it is empty.
    const bool selectionScreened =
        selectedID_ && std::any_of(results_.begin(), results_.end(),
                                   [&](const quorla::ScreenResult& result) { return result.id() == *selectedID_; });
    if (!selectionScreened) {
        const auto& rows = currentFilteredSnapshot().rows;
        setSelectedID(rows.empty() ? std::nullopt : std::optional<std::string>(rows.front().id()));
    }
}

// The cached list is dropped before recompute so its rows become spare storage for the next
// filtered list.
void AppModel::switchData(bool demo) {
    setDemoMode(demo);
    setAssets(demo ? demoAssets_ : savedAssets_);
    dropFilteredCache();
    recompute();
}

// Movements are filled per key on first lookup: a screen shows one key at a time, and building all of
// them for every result would hold up each publication.
void AppModel::rebuildCurrentStrengthRanks() {
    // The history is reconstructed from the current results, and the movement cache starts empty
    // so each key is built on demand.
    rankHistory_ = quorla::RelativeStrengthRankings::reconstructedHistory(results_);
    rankMovements_ = RankMovements{};
}

// Only the pattern screen ranks by agreement direction; every other screen returns nullopt.
std::optional<quorla::AgreementDirection> AppModel::agreementDirection() const {
    if (screen_ != Screen::pattern) return std::nullopt;
    return quorla::direction(patternRanking_);
}

// Volatility sorts by percentile, pattern by projection, and any other screen by strength at the
// chosen period; a missing entry yields nullopt.
std::optional<double> AppModel::score(const quorla::ScreenResult& result) const {
    switch (screen_) {
    case Screen::volatility:
        return result.volatility() ? std::optional<double>(result.volatility()->percentile) : std::nullopt;
    case Screen::pattern: return result.pattern().projection();
    default: {
        const auto found = result.strength().find(strengthPeriod_);
        return found == result.strength().end() ? std::nullopt : std::optional<double>(found->second);
    }
    }
}

// The sign of this value decides bullish or bearish. Without an agreement direction, volatility
// uses quarter strength and other non-pattern screens the chosen period.
std::optional<double> AppModel::directionalValue(const quorla::ScreenResult& result) const {
    if (!agreementDirection()) {
        if (screen_ == Screen::pattern) return result.pattern().projection();
        const auto period = screen_ == Screen::volatility ? quorla::StrengthPeriod::quarter : strengthPeriod_;
        const auto found = result.strength().find(period);
        return found == result.strength().end() ? std::nullopt : std::optional<double>(found->second);
    }
    // Example: a bullish probability of 0.7 and a bearish one of 0.2 give 0.5, which counts as
    // bullish.
    if (quorla::usesProbability(patternRanking_)) {
        if (!result.signal()) return std::nullopt;
        return result.signal()->bullishProbability - result.signal()->bearishProbability;
    }
    const auto& agreement = result.pattern().agreement;
    // An empty agreement gives no value; a missing rate counts as 0, so rates of 0.6 and 0.3 give
    // 0.3.
    if (agreement.count() <= 0) return std::nullopt;
    return agreement.rate(quorla::AgreementDirection::bullish).value_or(0) -
           agreement.rate(quorla::AgreementDirection::bearish).value_or(0);
}

// Filters and orders pointers into the results; each kept row is copied once, into storage.
std::vector<quorla::ScreenResult> AppModel::rankFilteredResults(std::vector<quorla::ScreenResult> storage) const {
    const auto direction = agreementDirection();
    const QString searchText = qtext(search_);
    std::vector<const quorla::ScreenResult*> kept;
    kept.reserve(results_.size());
    for (const auto& result : results_) {
        const auto& asset = result.asset();
        // Filters apply in order: category, a case-insensitive search on symbol or name, then the
        // watchlist.
        if (category_ && asset.category != *category_) continue;
        if (!search_.empty() && !qtext(asset.symbol).contains(searchText, Qt::CaseInsensitive) &&
            !qtext(asset.name).contains(searchText, Qt::CaseInsensitive))
            continue;
        if (onlyWatchlist_ && !watchlist_.contains(result.id())) continue;
        // The direction filter applies only when no agreement direction ranks the rows; a missing
        // or zero value fails both bullish-only and bearish-only.
        if (!direction) {
            const auto value = finite(directionalValue(result));
            if (direction_ == "Bullish only" && !(value && *value > 0)) continue;
            if (direction_ == "Bearish only" && !(value && *value < 0)) continue;
        }
        kept.push_back(&result);
    }
    // Agreement-direction ranking, including the minimum agreement, is left to quorla::ranked.
    if (direction) return quorla::ranked(patternRanking_, copied(kept, std::move(storage)), minimumAgreement_);

    // Volatility always sorts ascending, so the lowest percentile comes first.
    const bool ascending = screen_ == Screen::volatility || isBearishDirection(direction_);
    struct Key {
        std::optional<double> score;
        std::string id;
        const quorla::ScreenResult* row;
    };
    std::vector<Key> keys;
    keys.reserve(kept.size());
    for (const auto* row : kept) keys.push_back({finite(score(*row)), row->id(), row});
    // Rows with a score precede rows without one, then scores order by direction, then the id
    // breaks ties. Example descending: b=2, a=none, c=2 sorts as b, c, a.
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.score.has_value() != b.score.has_value()) return a.score.has_value();
        if (a.score && *a.score != *b.score) return ascending ? *a.score < *b.score : *a.score > *b.score;
        return a.id < b.id;
    });
    // The sorted pointers are written back over kept so that copied makes one copy of each row in
    // order.
    for (std::size_t i = 0; i < keys.size(); ++i) kept[i] = keys[i].row;
    return copied(kept, std::move(storage));
}

const AppModel::FilteredSnapshot& AppModel::currentFilteredSnapshot() {
    // The snapshot is reused until something resets filteredSnapshot_, such as dropFilteredCache.
    if (filteredSnapshot_) return *filteredSnapshot_;
    FilteredSnapshot snapshot;
    // The spare rows are taken out of spareRows_, leaving it empty, and reused as storage for the
    // copy.
    snapshot.rows = rankFilteredResults(std::exchange(spareRows_, {}));
    for (std::size_t i = 0; i < snapshot.rows.size(); ++i) {
        // Positions map each id to its row for selected(); a zero or missing directional value
        // counts as neither bullish nor bearish.
        snapshot.positions[snapshot.rows[i].id()] = i;
        const auto value = directionalValue(snapshot.rows[i]);
        if (value && *value > 0) ++snapshot.bullish;
        if (value && *value < 0) ++snapshot.bearish;
    }
    filteredSnapshot_ = std::move(snapshot);
    return *filteredSnapshot_;
}

const std::vector<quorla::ScreenResult>& AppModel::filtered() { return currentFilteredSnapshot().rows; }
int AppModel::bullishCount() { return currentFilteredSnapshot().bullish; }
int AppModel::bearishCount() { return currentFilteredSnapshot().bearish; }

const quorla::ScreenResult* AppModel::selected() {
    const auto& snapshot = currentFilteredSnapshot();
    // Falls back to the first filtered row when the selection is filtered out, and to nullptr when
    // the list is empty.
    if (selectedID_)
        if (const auto found = snapshot.positions.find(*selectedID_); found != snapshot.positions.end())
            return &snapshot.rows[found->second];
    return snapshot.rows.empty() ? nullptr : &snapshot.rows.front();
}

std::string AppModel::rankScope() const {
    // A chosen category ranks within that category; otherwise the all-assets scope is used.
    return category_ ? std::string(rawValue(*category_))
                     : std::string(quorla::RelativeStrengthRankHistory::allAssetsScope);
}

std::optional<quorla::RelativeStrengthRankMovement>
AppModel::relativeStrengthMovement(const quorla::ScreenResult& result, std::optional<quorla::StrengthPeriod> period) {
    // Results replaced since the last lookup left no cache, so the history is rebuilt here first.
    if (!rankMovements_) rebuildCurrentStrengthRanks();
    const auto scope = rankScope();
    const auto strength = period.value_or(strengthPeriod_);
    // The key joins scope, strength period and change period, so each combination is computed
    // once.
    const auto key = scope + "|" + std::to_string(rawValue(strength)) + "|" + std::string(rawValue(rankChangePeriod_));
    auto entry = rankMovements_->find(key);
    if (entry == rankMovements_->end())
        entry = rankMovements_->emplace(key, movementsOf(rankHistory_, scope, strength, rankChangePeriod_)).first;
    const auto movement = entry->second.find(result.id());
    // Assets missing from the scope's latest table have no movement.
    if (movement == entry->second.end()) return std::nullopt;
    return movement->second;
}

} // namespace orvanel
