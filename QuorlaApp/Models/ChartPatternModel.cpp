/*
 * Keeps the Chart Patterns screen's filters, the scans of the latest run and a filtered, ordered
 * view of their formations. load starts a scan through runInBackground on the computing pool, and
 * its outcome comes back on the model's thread to publish or fail. Only a run whose generation
 * token matches generation_ and whose stop token was not asked to stop may replace scans_.
 * filtered builds its row cache and rowLookup_ lazily, and selected and csvContents read them.
 * Cached rows point into scans_, so each replacement of scans_ drops the cache first.
 */
#include "Models/ChartPatternModel.hpp"

#include "Models/Background.hpp"
#include "Models/CsvField.hpp"

#include "ChartPatterns/ChartPatternScanner.hpp"
#include "Models/QtText.hpp"
#include "Store/Dates.hpp"
#include "Support/DoubleFormat.hpp"

#include <QString>

#include <algorithm>
#include <charconv>
#include <chrono>

namespace orvanel {
namespace {

// Key for assetLookup_: the asset id, a "|" and the timeframe's raw value, so the same asset
// scanned on two timeframes gets two keys.
std::string lookupKey(const std::string& assetID, quorla::TechnicalTimeframe timeframe) {
    return assetID + "|" + std::string(quorla::rawValue(timeframe));
}

// Confirmed formations lead, failed ones trail: not the order of the enumeration.
int statusRank(quorla::TechnicalPatternStatus status) {
    switch (status) {
    case quorla::TechnicalPatternStatus::confirmed: return 0;
    case quorla::TechnicalPatternStatus::forming: return 1;
    case quorla::TechnicalPatternStatus::failed: return 2;
    }
    // Reached only for a value outside the three listed statuses; such a value sorts with failed.
    return 2;
}

// Rows are ordered by status rank, then newest event date, then higher quality, then ascending id.
// For two confirmed formations on the same date with qualities 80 and 70, the 80 is listed first.
bool listedBefore(const quorla::TechnicalPattern* a, const quorla::TechnicalPattern* b) {
    if (statusRank(a->status) != statusRank(b->status)) return statusRank(a->status) < statusRank(b->status);
    if (a->eventDate() != b->eventDate()) return a->eventDate() > b->eventDate();
    if (a->quality != b->quality) return a->quality > b->quality;
    return a->id < b->id;
}

// to_chars ignores the locale, so the decimal point is always a dot; 72.46 becomes "72.5".
std::string oneDecimal(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, written.ptr);
}

// Nineteen columns, in the same order as the fields array in csvContents.
constexpr const char* kCsvHeader =
    "asset_id,symbol,category,pattern,timeframe,status,direction,shape_quality_not_probability,pattern_start,"
    "pattern_end,detectable_at,confirmed_at,failed_at,data_through,upper_boundary,lower_boundary,confirmation_buffer,"
    "source,algorithm";

// An absent date becomes an empty cell.
std::string optionalDay(const std::optional<quorla::Date>& date) {
    return date ? quorla::Dates::string(*date) : std::string();
}

} // namespace

ChartPatternModel::ChartPatternModel(ChartPatternScanFunction scan, QObject* parent)
    : QObject(parent), scanFunction_(std::move(scan)) {}

// Stops the running scan, if any; the guard in runInBackground keeps its result from reaching a
// destroyed model.
ChartPatternModel::~ChartPatternModel() { worker_.request_stop(); }

void ChartPatternModel::setTimeframe(quorla::TechnicalTimeframe value) {
    assignFilterInput(timeframe_, value, Property::timeframe);
}
void ChartPatternModel::setKind(std::optional<quorla::TechnicalPatternKind> value) {
    assignFilterInput(kind_, value, Property::kind);
}
void ChartPatternModel::setStatus(std::optional<quorla::TechnicalPatternStatus> value) {
    assignFilterInput(status_, value, Property::status);
}
void ChartPatternModel::setDirection(std::optional<quorla::TechnicalDirection> value) {
    assignFilterInput(direction_, value, Property::direction);
}
void ChartPatternModel::setCategory(std::optional<quorla::AssetClass> value) {
    assignFilterInput(category_, value, Property::category);
}
void ChartPatternModel::setSearch(std::string value) { assignFilterInput(search_, std::move(value), Property::search); }
void ChartPatternModel::setMinimumQuality(double value) {
    assignFilterInput(minimumQuality_, value, Property::minimumQuality);
}
void ChartPatternModel::setRecentOnly(bool value) { assignFilterInput(recentOnly_, value, Property::recentOnly); }
// The selection is not among the values filtered reads, so it is stored with assign rather than
// assignFilterInput.
void ChartPatternModel::setSelectedID(std::optional<std::string> value) {
    assign(selectedID_, std::move(value), Property::selectedID);
}
void ChartPatternModel::setOnlyWatchlist(bool value) {
    assignFilterInput(onlyWatchlist_, value, Property::onlyWatchlist);
}
void ChartPatternModel::setWatchlist(std::set<std::string> value) {
    assignFilterInput(watchlist_, std::move(value), Property::watchlist);
}

// Both go together: rowLookup_ holds the same pointers into scans_ as the cached rows.
void ChartPatternModel::dropFilteredCache() {
    filteredCache_.reset();
    rowLookup_.clear();
}

const std::vector<const quorla::TechnicalPattern*>& ChartPatternModel::filtered() {
    if (filteredCache_) return *filteredCache_;
    // A blank or all-space search matches every asset; otherwise the symbol or the name must
    // contain it, ignoring case.
    const QString searchText = qtext(search_).trimmed();
    std::vector<const quorla::TechnicalPattern*> rows;
    for (const auto& scan : scans_) {
        // A scan without an asset cannot be matched against category, watchlist or search, so it
        // yields no rows.
        if (scan.timeframe != timeframe_ || !scan.asset) continue;
        const auto& asset = *scan.asset;
        if (category_ && asset.category != *category_) continue;
        if (onlyWatchlist_ && !watchlist_.contains(asset.id())) continue;
        if (!searchText.isEmpty() && !qtext(asset.symbol).contains(searchText, Qt::CaseInsensitive) &&
            !qtext(asset.name).contains(searchText, Qt::CaseInsensitive))
            continue;
        for (const auto& pattern : scan.patterns) {
            if (kind_ && pattern.kind != *kind_) continue;
            if (status_ && pattern.status != *status_) continue;
            if (direction_ && pattern.direction != *direction_) continue;
            // The negated test also drops a quality that is NaN, since any comparison with NaN is
            // false.
            if (!(pattern.quality >= minimumQuality_)) continue;
            if (recentOnly_ && !pattern.isRecentBreakout()) continue;
            rows.push_back(&pattern);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), listedBefore);
    rowLookup_.clear();
    rowLookup_.reserve(rows.size());
    // emplace keeps the first pointer for a repeated id, which after sorting is the one listed
    // first.
    for (const auto* pattern : rows) rowLookup_.emplace(pattern->id, pattern);
    filteredCache_ = std::move(rows);
    return *filteredCache_;
}

// Falls back to the first row when the selected id is absent from the filtered rows; null when no
// row passes.
const quorla::TechnicalPattern* ChartPatternModel::selected() {
    const auto& rows = filtered();
    if (selectedID_)
        if (const auto found = rowLookup_.find(*selectedID_); found != rowLookup_.end()) return found->second;
    return rows.empty() ? nullptr : rows.front();
}

// Uses the positions publish recorded; null for a pattern whose asset and timeframe are not in the
// current scans.
const quorla::TechnicalAssetScan* ChartPatternModel::scan(const quorla::TechnicalPattern& pattern) const {
    const auto found = assetLookup_.find(lookupKey(pattern.assetID, pattern.timeframe));
    return found == assetLookup_.end() ? nullptr : &scans_[found->second];
}

// This count and scannedCount apply only the timeframe, not the other filters.
int ChartPatternModel::eligibleCount() const {
    return static_cast<int>(std::count_if(scans_.begin(), scans_.end(), [this](const quorla::TechnicalAssetScan& scan) {
        return scan.timeframe == timeframe_ && scan.eligible;
    }));
}

int ChartPatternModel::scannedCount() const {
    return static_cast<int>(std::count_if(scans_.begin(), scans_.end(), [this](const quorla::TechnicalAssetScan& scan) {
        return scan.timeframe == timeframe_;
    }));
}

// The weekly availability date is compared as well as the revision, so a repeat load is skipped
// only when both match and force is false.
void ChartPatternModel::load(AssetList assets, const QUuid& revision, bool force, quorla::Date asOf) {
    const auto week = quorla::ChartPatternScanner::availableAt(asOf, quorla::TechnicalTimeframe::weekly);
    if (!force && revision_ == revision && completedWeek_ == week) return;
    revision_ = revision;
    completedWeek_ = week;
    // The old run is stopped and a new stop source and generation are made, so the old run's
    // result fails the checks in its delivery.
    worker_.request_stop();
    worker_ = std::stop_source();
    generation_ = QUuid::createUuid();
    const QUuid token = generation_;
    const auto stop = worker_.get_token();

    // Cleared before the scan starts: the cached pointers lead into the old scans_, and nothing
    // old is shown while busy.
    assign(busy_, true, Property::busy);
    assetLookup_.clear();
    dropFilteredCache();
    assign(scans_, std::vector<quorla::TechnicalAssetScan>{}, Property::scans);

    const auto started = std::chrono::steady_clock::now();
    runInBackground(
        this,
        [scanFunction = scanFunction_, assets = std::move(assets), asOf, stop] {
            // Each asset shares the ownership of the list it stands in: nothing is copied.
            std::vector<std::shared_ptr<const quorla::Asset>> shared;
            shared.reserve(assets->size());
            // The aliasing constructor shares ownership of the whole list but points at one
            // element, so the list lives as long as any scan holds one of its assets.
            for (const auto& asset : *assets) shared.emplace_back(assets, &asset);
            // An empty scan function falls back to the chart-pattern scanner.
            if (scanFunction) return scanFunction(shared, asOf, stop);
            return quorla::ChartPatternScanner::scan(shared, asOf, stop);
        },
        [this, token, stop, started](Outcome<std::vector<quorla::TechnicalAssetScan>>& outcome) {
            // Drops the result of a run that load has since replaced or stopped.
            if (stop.stop_requested() || token != generation_) return;
            if (!outcome.ok()) {
                fail(describe(outcome.error()));
                return;
            }
            // Elapsed time runs from the call to load until delivery, so it includes the wait in
            // the GUI thread's queue.
            publish(std::move(outcome.get()),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        });
}

void ChartPatternModel::publish(std::vector<quorla::TechnicalAssetScan> scans, double seconds) {
    std::unordered_map<std::string, std::size_t> lookup;
    lookup.reserve(scans.size());
    // Scans without an asset get no key, so scan() returns null for them.
    for (std::size_t i = 0; i < scans.size(); ++i)
        if (scans[i].asset) lookup.emplace(lookupKey(scans[i].asset->id(), scans[i].timeframe), i);
    // The cache is dropped before scans_ is replaced because its pointers lead into the old
    // vector.
    dropFilteredCache();
    assetLookup_ = std::move(lookup);
    assign(scans_, std::move(scans), Property::scans);
    assign(elapsed_, seconds, Property::elapsed);
    assign(busy_, false, Property::busy);
}

// A failed scan must not block the next one: the stored revision and week are forgotten.
void ChartPatternModel::fail(const std::string& reason) {
    revision_.reset();
    completedWeek_.reset();
    // Cleared with scans_, so no recorded position outlives the vector it indexes.
    assetLookup_.clear();
    dropFilteredCache();
    assign(scans_, std::vector<quorla::TechnicalAssetScan>{}, Property::scans);
    assign(busy_, false, Property::busy);
    // Emitted after busy is cleared, so a receiver already sees an idle model.
    emit scanFailed(reason);
}

// The timeframe, the watchlist settings and the selection are left as they are.
void ChartPatternModel::resetFilters() {
    setKind(std::nullopt);
    setStatus(std::nullopt);
    setDirection(std::nullopt);
    setCategory(std::nullopt);
    setSearch({});
    setMinimumQuality(kDefaultMinimumQuality);
    setRecentOnly(false);
}

std::string ChartPatternModel::csvContents() {
    std::string text = kCsvHeader;
    text += '\n';
    // Rows follow the screen's filters and order; a row whose scan cannot be found is skipped, so
    // there may be fewer lines than rows shown.
    for (const auto* pattern : filtered()) {
        const auto* found = scan(*pattern);
        if (!found || !found->asset) continue;
        const auto& asset = *found->asset;
        const std::string fields[] = {
            pattern->assetID,
            asset.symbol,
            std::string(quorla::rawValue(asset.category)),
            std::string(quorla::rawValue(pattern->kind)),
            std::string(quorla::rawValue(pattern->timeframe)),
            std::string(quorla::rawValue(pattern->status)),
            std::string(quorla::rawValue(pattern->direction)),
            oneDecimal(pattern->quality),
            quorla::Dates::string(pattern->start),
            quorla::Dates::string(pattern->end),
            quorla::Dates::string(pattern->detectableAt),
            optionalDay(pattern->confirmedAt),
            optionalDay(pattern->failedAt),
            quorla::Dates::string(pattern->asOf),
            quorla::formatDouble(pattern->upperLevel),
            quorla::formatDouble(pattern->lowerLevel),
            quorla::formatDouble(pattern->bufferFraction),
            asset.source,
            std::string(quorla::ChartPatternScanner::version),
        };
        bool first = true;
        for (const auto& field : fields) {
            if (!first) text += ',';
            // Every field passes through quotedField, and fields are joined by commas; the last
            // line also ends in a newline.
            text += quotedField(field);
            first = false;
        }
        text += '\n';
    }
    return text;
}

} // namespace orvanel
