// The strict search on the real Dow Jones 30 closes, checked against what its matches must satisfy:
// every measurement recomputed from the bars of its window, the policies' tests, one analog per
// instrument, outcome periods that barely overlap, and the tiers' nesting.
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/CrossAssetPatterns.hpp"
#include "Forecasting/PlainWindow.hpp"
#include "Forecasting/SeriesHelpers.hpp"
#include "Forecasting/StrictPatternForecast.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace quorla {
namespace {

using test::day;

// The reference measures of the window of `bars` from `start` to `end`.
test::Plain window(const std::vector<PriceBar>& bars, Date start, Date end) {
    // Index of the bar dated exactly date. A date that is not found gives bars.size().
    const auto position = [&](Date date) {
        return static_cast<std::size_t>(std::find_if(bars.begin(), bars.end(), [&](const PriceBar& b) { return b.date == date; }) -
                                        bars.begin());
    };
    return test::plainWindow(bars, position(start), position(end));
}

// Sums over a's length, so b must be at least as long.
double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

// The 49-point shape (indices 0 to 48) is cut into twelve four-sample steps, shape[4] − shape[0]
// through shape[48] − shape[44]. Their mean is removed so that only the pattern of steps is
// compared.
std::vector<double> centredIncrements(const std::vector<double>& shape) {
    std::vector<double> steps;
    for (std::size_t i = 0; i < 12; ++i) steps.push_back(shape[4 * i + 4] - shape[4 * i]);
    double mean = 0;
    for (const double s : steps) mean += s / 12;
    for (auto& s : steps) s -= mean;
    return steps;
}

// Three stocks, cut at mid-1999, are searched under every research policy. Each reported
// measurement is then recomputed from the reference window measures.
TEST(StrictComparisonsOnDowJones, MatchesHoldEveryRule) {
    const auto pool = test::dowJones30();
    std::map<std::string, const Asset*> byID;
    for (const auto& asset : pool) byID[asset.id()] = &asset;
    // Six-month look-back windows with three-month outcomes, so every result must report a
    // look-back of 6.
    const CrossAssetPatterns library(pool, Horizon::sixMonths, Horizon::threeMonths);
    const auto& policies = StrictPatternPolicy::research();

    std::size_t largestSet = 0, tierOneMatches = 0, incompleteSets = 0;
    for (const char* symbol : {"HON", "BA", "XOM"}) {
        auto target = *byID.at(std::string("Stocks:") + symbol);
        // Only the target is cut; the pool keeps its full histories.
        std::erase_if(target.bars, [](const PriceBar& bar) { return bar.date > day("1999-06-30"); });
        const auto results = library.strictComparisons(target, MatchScope::allAssets, policies);
        ASSERT_EQ(results.size(), policies.size());

        const Date lastDate = target.bars.back().date;
        const auto query = window(target.bars, *results[0].queryStart, lastDate);
        const double qq = dot(query.shape, query.shape);
        const auto queryIncrements = centredIncrements(query.shape);

        for (std::size_t p = 0; p < policies.size(); ++p) {
            const auto& result = results[p];
            const auto& policy = policies[p];
            SCOPED_TRACE(std::string(symbol) + " " + policy.key());
            EXPECT_EQ(result.strictPolicy, policy);
            EXPECT_EQ(result.lookbackMonths, 6);
            // Eligibility does not depend on the policy: each result counts as many windows as the
            // first.
            EXPECT_EQ(result.eligibleWindows, results[0].eligibleWindows);
            EXPECT_GT(result.eligibleWindows, 1000);
            EXPECT_GE(result.qualityCandidates, static_cast<std::int64_t>(result.matches.size()));
            EXPECT_LE(result.matches.size(), 20u);
            // No market index in this pool: no window's regime can match.
            if (policy.requireRegime) {
                EXPECT_EQ(result.qualityCandidates, 0);
            }
            if (policy.tier > 0) {
                // A higher tier must admit no more quality candidates than the policy four entries
                // earlier in the research list.
                EXPECT_LE(result.qualityCandidates, results[p - 4].qualityCandidates);
            }

            std::set<std::string> instruments;
            std::vector<double> distances;
            for (std::size_t i = 0; i < result.matches.size(); ++i) {
                const auto& match = result.matches[i];
                ASSERT_TRUE(match.strictMetrics);
                const auto& metrics = *match.strictMetrics;
                // insert fails on a repeated asset id, so each instrument supplies at most one
                // analog.
                EXPECT_TRUE(instruments.insert(match.assetID).second);
                // An analog's outcome period must end before the query window starts.
                EXPECT_LT(match.futureEnd, *result.queryStart);
                EXPECT_TRUE(policy.accepts(metrics, *match.category, target.category));
                EXPECT_FALSE(metrics.regimeMatches);
                for (std::size_t j = 0; j < i; ++j) {
                    const auto& other = result.matches[j];
                    // Any two chosen analogs may share at most a quarter of their outcome periods.
                    EXPECT_LE(StrictPatternForecast::overlap(match.end, match.futureEnd, other.end, other.futureEnd), 0.25);
                }
                if (i > 0) {
                    EXPECT_LE(result.matches[i - 1].distance, match.distance);
                }
                distances.push_back(match.distance);

                const auto analog = window(byID.at(match.assetID)->bars, match.start, match.end);
                const double cc = dot(analog.shape, analog.shape);
                const double qc = dot(query.shape, analog.shape);
                // The correlation is the cosine of the two shapes, clamped to [−1, 1] against
                // rounding.
                EXPECT_NEAR(metrics.correlation, std::clamp(qc / std::sqrt(qq * cc), -1.0, 1.0), 1e-9);
                // The larger of the two volatility ratios, so the value is at least 1 whichever
                // window is riskier.
                EXPECT_NEAR(metrics.riskRatio, std::max(query.annual / analog.annual, analog.annual / query.annual), 1e-9);
                // The analog shape is rescaled by s, the ratio of log deviations. qq + s²·cc −
                // 2s·qc is then the summed squared difference; it is averaged over 49 points and
                // the squared gap at the last point is added.
                const double scale = analog.logDeviation / query.logDeviation;
                const double aligned = std::sqrt(std::max(
                    0.0, (qq + scale * scale * cc - 2 * scale * qc) / 49 + std::pow(query.shape[48] - scale * analog.shape[48], 2)));
                EXPECT_NEAR(metrics.alignedError, aligned, 1e-9);
                const auto increments = centredIncrements(analog.shape);
                // The increment correlation uses the centred steps and is capped at 1 only from
                // above.
                EXPECT_NEAR(metrics.incrementCorrelation,
                            std::min(dot(queryIncrements, increments) /
                                         std::sqrt(dot(queryIncrements, queryIncrements) * dot(increments, increments)),
                                     1.0),
                            1e-9);
                // dq and dc are the moves over the last twelve samples. A move within 0.1 counts
                // as flat; otherwise both moves must point the same way.
                const double dq = query.shape[48] - query.shape[36];
                const double dc = analog.shape[48] - analog.shape[36];
                EXPECT_TRUE(std::fabs(dq) <= 0.1 || std::fabs(dc) <= 0.1 || (dq >= 0) == (dc >= 0));

                // The distance mixes the squared log volatility ratio at weight 0.15, the mean
                // squared shape gap, and the trend and roughness gaps at 0.05 each. Identical
                // windows give distance 0 and similarity 100; distance 1 gives similarity 50.
                const double l = std::log(query.annual / analog.annual);
                const double shape = std::max(qq + cc - 2 * qc, 0.0) / 49;
                const double expected = std::sqrt(0.15 * l * l + shape + 0.05 * std::pow(query.trend - analog.trend, 2) +
                                                  0.05 * std::pow(query.roughness - analog.roughness, 2));
                EXPECT_NEAR(match.distance, expected, 1e-9);
                EXPECT_DOUBLE_EQ(match.similarity, 100 / (match.distance + 1));
            }
            const auto count = static_cast<std::int64_t>(result.matches.size());
            // The agreement needs as many peers as there are matches and is complete from five on.
            // It carries the same capped weights that the forecast derives from these distances.
            EXPECT_EQ(result.agreement.requiredCount(), count);
            EXPECT_EQ(result.agreement.isComplete(), count >= 5);
            const auto weights = StrictPatternForecast::weights(distances);
            ASSERT_EQ(result.agreement.weights().size(), weights.size());
            for (std::size_t i = 0; i < weights.size(); ++i) EXPECT_NEAR(result.agreement.weights()[i], weights[i], 1e-15);
            largestSet = std::max(largestSet, result.matches.size());
            if (policy.tier == 1) tierOneMatches += result.matches.size();
            // Counts sets of one to four matches for the coverage checks at the end.
            if (count > 0 && count < 5) ++incompleteSets;
        }
    }
    // The checks above saw large sets, stricter tiers and incomplete sets.
    EXPECT_GE(largestSet, 15u);
    EXPECT_GT(tierOneMatches, 0u);
    EXPECT_GT(incompleteSets, 0u);
}

} // namespace
} // namespace quorla
