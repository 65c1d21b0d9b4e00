/*
 * Builds relative-strength rank tables, one per scope and strength period, where a scope is one
 * asset class or every asset together. Each table sorts the scope's results by return, strongest
 * first, and numbers them from 1. snapshots ranks the returns already stored in each result.
 * reconstructedHistory adds, per scope, tables for one day, seven days and one month before the
 * scope's latest bar, measuring those returns again from the bars in force on each earlier day.
 * Entries point into one vector of ids aligned by index with the results, so that vector must
 * outlive every ranking built from it.
 */
#include "Screening/RelativeStrengthRankings.hpp"

#include "Forecasting/SeriesHelpers.hpp"
#include "Screening/ScreeningMeasures.hpp"
#include "Store/Dates.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <cmath>

namespace quorla::RelativeStrengthRankings {
namespace {

struct Scope {
    std::string name;
    std::optional<AssetClass> category;
};

// One scope per entry of kAllAssetClasses, named by its raw value, then the all-assets scope,
// whose absent category matches every result.
std::vector<Scope> allScopes() {
    std::vector<Scope> scopes;
    for (const auto category : kAllAssetClasses) scopes.push_back({std::string(rawValue(category)), category});
    scopes.push_back({std::string(RelativeStrengthRankHistory::allAssetsScope), std::nullopt});
    return scopes;
}

struct Entry {
    const std::string* id;
    double strength;
};

// Consecutive positions, strongest first; a repeated id keeps its last (weaker) position.
RankTable rankTable(std::vector<Entry>& entries) {
    // Higher strength first, then ascending id, so equal returns get a fixed order: strengths B
    // 0.05, A 0.05 and C 0.02 rank A 1, B 2, C 3.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.strength != b.strength) return a.strength > b.strength;
        return *a.id < *b.id;
    });
    RankTable table;
    table.reserve(entries.size());
    int rank = 1;
    for (const auto& entry : entries) table[*entry.id] = rank++;
    return table;
}

// A period with no key, or with a NaN or infinite value, counts as unmeasured, so the result is
// left out of that period's table.
std::optional<double> storedStrength(const ScreenResult& result, StrengthPeriod period) {
    const auto it = result.strength().find(period);
    if (it == result.strength().end() || !std::isfinite(it->second)) return std::nullopt;
    return it->second;
}

std::vector<std::string> idsOf(const std::vector<ScreenResult>& results) {
    std::vector<std::string> ids;
    ids.reserve(results.size());
    for (const auto& result : results) ids.push_back(result.id());
    return ids;
}

bool inScope(const ScreenResult& result, const std::optional<AssetClass>& category) {
    return !category || result.asset().category == *category;
}

// ids must be index-aligned with results and outlive the call, since each entry keeps a pointer
// into it.
RankTable storedRanks(const std::vector<ScreenResult>& results, const std::vector<std::string>& ids,
                      StrengthPeriod period, const std::optional<AssetClass>& category) {
    std::vector<Entry> entries;
    entries.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!inScope(results[i], category)) continue;
        if (const auto value = storedStrength(results[i], period)) entries.push_back({&ids[i], *value});
    }
    return rankTable(entries);
}

// The bar in force on an earlier reference date, unless it is older than the category allows.
std::optional<std::size_t> barOn(const Asset& asset, Date reference) {
    const auto found = ScreeningEngine::index(reference, asset.bars);
    if (!found) return std::nullopt;
    // The bar may be at most two days older than the reference for crypto and seven days for other
    // classes: a Monday reference over a Friday bar is three days, kept for a stock and dropped
    // for crypto.
    const double tolerance = asset.category == AssetClass::crypto ? 2 * Dates::kSecondsPerDay : 7 * Dates::kSecondsPerDay;
    const auto position = static_cast<std::size_t>(*found);
    if (reference.secondsSince(asset.bars[position].date) > tolerance) return std::nullopt;
    return position;
}

} // namespace

RankTable ranks(const std::vector<ScreenResult>& results, StrengthPeriod period, std::optional<AssetClass> category) {
    return storedRanks(results, idsOf(results), period, category);
}

std::vector<RelativeStrengthRankSnapshot> snapshots(const std::vector<ScreenResult>& results, Date date) {
    const auto ids = idsOf(results);
    const std::string day = RelativeStrengthRankHistory::day(date);
    std::vector<RelativeStrengthRankSnapshot> list;
    for (const auto& scope : allScopes())
        for (const auto period : kAllStrengthPeriods)
            list.push_back({day, scope.name, period, storedRanks(results, ids, period, scope.category)});
    return list;
}

RelativeStrengthRankHistory reconstructedHistory(const std::vector<ScreenResult>& results) {
    const auto ids = idsOf(results);
    // Each asset's returns on an earlier day, measured once for all scopes that share that day.
    using DayValues = std::vector<std::optional<std::array<std::optional<double>, kAllStrengthPeriods.size()>>>;
    // Keyed by the reference's seconds, so scopes whose latest day agrees reuse one measurement
    // per asset; each value holds one optional per result, empty until that result is measured.
    std::unordered_map<double, DayValues> earlierDays;
    const auto valuesOn = [&](std::size_t i, Date reference) -> const auto& {
        auto& slots = earlierDays.try_emplace(reference.secondsSinceReferenceDate, results.size()).first->second;
        // The slot is filled even when no bar is in force, caching an array of absent returns so
        // that asset is not searched again for this day.
        if (!slots[i]) {
            auto& values = slots[i].emplace();
            const auto& bars = results[i].asset().bars;
            if (const auto end = barOn(results[i].asset(), reference))
                for (std::size_t p = 0; p < values.size(); ++p)
                    values[p] = ScreeningEngine::strength(bars, kAllStrengthPeriods[p], *end);
        }
        // The returned reference stays valid: mapped values of an unordered_map keep their address
        // across rehashing, and the slot vector is never resized.
        return *slots[i];
    };

    RelativeStrengthRankHistory history;
    for (const auto& scope : allScopes()) {
        std::vector<std::size_t> members;
        std::optional<Date> latest;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (!inScope(results[i], scope.category)) continue;
            members.push_back(i);
            const auto& bars = results[i].asset().bars;
            // latest becomes the newest last-bar date among the scope's members; a scope whose
            // members all have empty histories is skipped below.
            if (!bars.empty() && (!latest || bars.back().date > *latest)) latest = bars.back().date;
        }
        if (!latest) continue;

        // The latest day's tables use the stored returns, not ones rebuilt from the bars.
        for (const auto period : kAllStrengthPeriods)
            history.snapshots.push_back({RelativeStrengthRankHistory::day(*latest), scope.name, period,
                                         storedRanks(results, ids, period, scope.category)});
        const Date earlier[] = {latest->addingSeconds(-Dates::kSecondsPerDay),
                                latest->addingSeconds(-7 * Dates::kSecondsPerDay), Dates::month(*latest, -1)};
        for (const Date reference : earlier) {
            const std::string day = RelativeStrengthRankHistory::day(reference);
            for (std::size_t p = 0; p < kAllStrengthPeriods.size(); ++p) {
                std::vector<Entry> entries;
                entries.reserve(members.size());
                for (const auto i : members)
                    if (const auto& value = valuesOn(i, reference)[p]) entries.push_back({&ids[i], *value});
                history.snapshots.push_back({day, scope.name, kAllStrengthPeriods[p], rankTable(entries)});
            }
        }
    }
    return history;
}

} // namespace quorla::RelativeStrengthRankings
