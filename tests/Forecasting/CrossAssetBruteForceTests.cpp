// The fast comparison (running totals, one matrix-vector product per peer, binary searches) against
// the obvious search on the real Dow Jones 30 closes: every window of every other stock, its path
// sampled by a linear scan and z-scored explicitly, distances summed term by term.
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/CrossAssetPatterns.hpp"
#include "Forecasting/PlainWindow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace quorla {
namespace {

using test::day;
using test::Plain;
using test::plainWindow;

// kWeek is the largest allowed distance from a calendar start or future date back to the last bar
// on or before it. kTenDays is the largest gap allowed between neighbouring bars anywhere from
// window start to outcome.
constexpr double kWeek = 7 * 86400.0;
constexpr double kTenDays = 10 * 86400.0;

// Takes the index of the last bar dated on or before date, stopping at the first later bar, so
// bars must be in ascending date order. Returns nullopt when bars is empty or its first bar is
// already later.
std::optional<std::size_t> lastBarOnOrBefore(const std::vector<PriceBar>& bars, Date date) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < bars.size() && bars[i].date <= date; ++i) found = i;
    return found;
}

struct Found {
    std::string assetID;
    Date start, end, futureEnd;
    double distance;
};

struct BruteForce {
    std::vector<Found> byShape;
    std::vector<Found> byScore;
    std::int64_t eligible = 0;
};

// The query is the target's last lookback months. For each other peer, end bars are tried at every
// fifth index starting from 30. Each peer keeps its single best window by shape and its single
// best by score, so one peer gives at most one entry per list. The lists are then ranked and cut
// to 20.
BruteForce bruteForce(const std::vector<Asset>& pool, const Asset& target, int lookback, int forecast) {
    const auto& tb = target.bars;
    const std::size_t last = tb.size() - 1;
    const std::size_t q0 = *lastBarOnOrBefore(tb, Dates::month(tb[last].date, -lookback));
    const Plain query = plainWindow(tb, q0, last);
    // 1200 months, so windows starting more than a hundred years before the target's last bar are
    // left out.
    const Date earliest = Dates::month(tb[last].date, -1200);

    BruteForce result;
    for (const auto& peer : pool) {
        if (peer.symbol == target.symbol) continue;
        const auto& bars = peer.bars;
        std::optional<Found> bestShape, bestScore;
        for (std::size_t e = 30; e < bars.size(); e += 5) {
            const Date startDate = Dates::month(bars[e].date, -lookback);
            const Date futureDate = Dates::month(bars[e].date, forecast);
            if (futureDate > bars.back().date) continue;
            const auto s = lastBarOnOrBefore(bars, startDate);
            const auto f = lastBarOnOrBefore(bars, futureDate);
            // A calendar date a week or more past its nearest earlier bar lies in a data gap, so
            // the window is skipped.
            if (!s || startDate.secondsSince(bars[*s].date) >= kWeek || futureDate.secondsSince(bars[*f].date) >= kWeek)
                continue;
            // The window needs at least 30 bars up to its end, and the outcome bar must come after
            // the end bar.
            if (e - *s < 30 || *f <= e) continue;
            bool clean = true;
            // Every close from start through outcome must be positive, and no two neighbouring
            // bars may be more than ten days apart.
            for (std::size_t i = *s; i <= *f; ++i)
                clean = clean && bars[i].close > 0 && (i == *s || bars[i].date.secondsSince(bars[i - 1].date) <= kTenDays);
            // The outcome must end strictly before the target's query window starts, so no peer
            // outcome overlaps the period being forecast.
            if (!clean || !(bars[*f].date < tb[q0].date) || bars[*s].date < earliest) continue;
            ++result.eligible;

            const Plain window = plainWindow(bars, *s, e);
            double shape = 0;
            // Mean squared difference over the 49 sampled path points.
            for (int i = 0; i < 49; ++i) shape += std::pow(query.shape[i] - window.shape[i], 2) / 49;
            // The shape term plus weighted squared differences: 0.15 on the log ratio of annual
            // values and 0.05 each on trend and roughness.
            const double score = shape + 0.15 * std::pow(std::log(query.annual / window.annual), 2) +
                                 0.05 * std::pow(query.trend - window.trend, 2) +
                                 0.05 * std::pow(query.roughness - window.roughness, 2);
            const Found found{peer.id(), bars[*s].date, bars[e].date, bars[*f].date, 0};
            // Strict less-than keeps the earliest end bar when distances tie.
            if (!bestShape || shape < bestShape->distance) bestShape = found, bestShape->distance = shape;
            if (!bestScore || score < bestScore->distance) bestScore = found, bestScore->distance = score;
        }
        if (bestShape) result.byShape.push_back(*bestShape);
        if (bestScore) result.byScore.push_back(*bestScore);
    }
    // Ranks by squared distance, with asset ID breaking ties, and keeps 20. The square root is
    // taken only after sorting. Because it is monotone, the order does not change, and the
    // distances end up on the same scale as the fast result's.
    for (auto* list : {&result.byShape, &result.byScore}) {
        std::sort(list->begin(), list->end(), [](const Found& a, const Found& b) {
            return a.distance != b.distance ? a.distance < b.distance : a.assetID < b.assetID;
        });
        if (list->size() > 20) list->resize(20);
        for (auto& found : *list) found.distance = std::sqrt(found.distance);
    }
    return result;
}

void expectSameAnalogs(const PatternResult& fast, const std::vector<Found>& plain, const std::string& what) {
    const auto& matches = fast.agreementMatches();
    // ASSERT stops this helper on a count mismatch, so the per-rank checks never index past either
    // list.
    ASSERT_EQ(matches.size(), plain.size()) << what;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(what + " rank " + std::to_string(i));
        EXPECT_EQ(matches[i].assetID, plain[i].assetID);
        EXPECT_EQ(matches[i].start, plain[i].start);
        EXPECT_EQ(matches[i].end, plain[i].end);
        EXPECT_EQ(matches[i].futureEnd, plain[i].futureEnd);
        EXPECT_NEAR(matches[i].distance, plain[i].distance, 1e-9);
    }
}

// Two horizon pairs, two cut dates and five symbols give 20 cases. Each target is truncated at its
// cut date. The library is built once per pair over the full pool, where the target's own series
// is excluded by symbol.
TEST(CrossAssetBruteForce, ChosenWindowsEqualTheObviousSearchOnDowJones30) {
    const auto pool = test::dowJones30();
    ASSERT_EQ(pool.size(), 30u);
    const struct {
        Horizon lookback;
        Horizon forecast;
    } configurations[] = {{Horizon::twelveMonths, Horizon::threeMonths}, {Horizon::threeYears, Horizon::sixMonths}};
    const char* cuts[] = {"2001-01-02", "1999-06-30"};
    const char* symbols[] = {"AA", "IBM", "KO", "MSFT", "XOM"};

    for (const auto& configuration : configurations) {
        const CrossAssetPatterns library(pool, configuration.lookback, configuration.forecast);
        for (const char* cut : cuts) {
            for (const char* symbol : symbols) {
                auto target = *std::find_if(pool.begin(), pool.end(), [&](const Asset& a) { return a.symbol == symbol; });
                std::erase_if(target.bars, [&](const PriceBar& bar) { return bar.date > day(cut); });
                const std::string what = std::string(symbol) + " to " + cut + " " + label(configuration.lookback);

                const auto plain = bruteForce(pool, target, rawValue(configuration.lookback),
                                              rawValue(configuration.forecast));
                // At least 20 peers must qualify, so all 20 of the fast agreement matches are
                // compared rank by rank.
                ASSERT_GE(plain.byShape.size(), 20u) << what;
                const auto fast = library.comparison(target, MatchScope::allAssets, 20, false);
                expectSameAnalogs(fast.legacy, plain.byShape, what + " by shape");
                expectSameAnalogs(fast.riskAware, plain.byScore, what + " risk-aware");
                EXPECT_EQ(fast.legacy.eligibleWindows, plain.eligible) << what;
                EXPECT_EQ(fast.riskAware.eligibleWindows, plain.eligible) << what;
            }
        }
    }
}

} // namespace
} // namespace quorla
