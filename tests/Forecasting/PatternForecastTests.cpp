/*
 * Checks PatternForecast::estimate, which turns the forward paths in a PatternResult into one
 * forecast path under a PatternPolicy, and checks PatternPolicy loading. estimate needs exactly
 * three positive, finite paths of one length longer than a single point. The policy method picks
 * the median of risk-scaled logs ("risk"), the plain median ("robust") or the mean price
 * ("legacy"). analogWeight, clamped to 1, blends that path with an anchor path, which is flat or
 * follows the asset's drift. drift and median are also checked on their own, and
 * PatternPolicy::load falls back to fixed defaults whenever the resource it finds is invalid.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/PatternForecast.hpp"
#include "Forecasting/ResourceFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorla {
namespace {

using test::analog;
using test::day;

// Each analog's forward path runs linearly over five points from 1 to its end value. All analogs
// share the same dates, and risk scales default to 1 for any analog not given one.
PatternResult threeAnalogs(std::vector<double> ends, std::vector<double> riskScales = {}) {
    riskScales.resize(ends.size(), 1);
    PatternResult result;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        std::vector<double> path;
        for (int k = 0; k <= 4; ++k) path.push_back(1 + (ends[i] - 1) * k / 4);
        result.matches.push_back(analog(path, 1, day("2010-01-04"), day("2010-04-04"), riskScales[i]));
    }
    return result;
}

// An asset with no bars, so estimate gets no drift; it is static so the returned reference stays
// valid.
const Asset& noHistory() {
    static const Asset asset = test::makeAsset("T", {});
    return asset;
}

TEST(PatternForecast, EstimateNeedsThreeCleanPathsOfOneLength) {
    const PatternPolicy policy;
    EXPECT_TRUE(PatternForecast::estimate(threeAnalogs({1.1, 0.9, 1.2}), noHistory(), Horizon::threeMonths, policy));
    EXPECT_FALSE(PatternForecast::estimate(threeAnalogs({1.1, 0.9}), noHistory(), Horizon::threeMonths, policy));
    EXPECT_FALSE(PatternForecast::estimate(threeAnalogs({1.1, 0.9, 1.2, 1.3}), noHistory(), Horizon::threeMonths, policy));
    // Any zero, negative or non-finite point in one path rejects the whole estimate.
    const double bad[] = {0, -1, std::numeric_limits<double>::infinity(), std::nan("")};
    for (const double value : bad) {
        auto result = threeAnalogs({1.1, 0.9, 1.2});
        result.matches[1].forwardPath[2] = value;
        EXPECT_FALSE(PatternForecast::estimate(result, noHistory(), Horizon::threeMonths, policy)) << value;
    }
    auto uneven = threeAnalogs({1.1, 0.9, 1.2});
    // One path shorter than the others is rejected.
    uneven.matches[2].forwardPath.pop_back();
    EXPECT_FALSE(PatternForecast::estimate(uneven, noHistory(), Horizon::threeMonths, policy));
    auto single = threeAnalogs({1.1, 0.9, 1.2});
    // Paths of a single point give no forecast.
    for (auto& match : single.matches) match.forwardPath = {1};
    EXPECT_FALSE(PatternForecast::estimate(single, noHistory(), Horizon::threeMonths, policy));
}

TEST(PatternForecast, MethodsAndAnchors) {
    const auto result = threeAnalogs({1.2, 0.9, 1.1}, {2, 1, 0.5});
    // The fallback policy: the median of the risk-scaled logs, unshrunk.
    const auto risk = *PatternForecast::estimate(result, noHistory(), Horizon::threeMonths, PatternPolicy());
    // Weight 1 leaves nothing to shrink, so the path equals the unshrunk path.
    EXPECT_EQ(risk.path, risk.unshrunkPath);
    EXPECT_NEAR(risk.path.back(), std::exp(0.5 * std::log(1.1)), 1e-15); // median of 2·ln1.2, ln0.9, 0.5·ln1.1
    EXPECT_EQ(risk.label, "Calibrated pattern estimate");
    // Two scaled outcomes are positive, the same sign as the positive median.
    EXPECT_EQ(risk.agreement, 2);
    // This estimate carries no peer paths, no lower path and no endpoint range.
    EXPECT_TRUE(risk.peerPaths.empty() && risk.lowerPath.empty() && !risk.endpointRange);

    const auto robust = *PatternForecast::estimate(result, noHistory(), Horizon::threeMonths, PatternPolicy("robust", 1, "zero", "v"));
    EXPECT_NEAR(robust.path.back(), 1.1, 1e-15);
    EXPECT_EQ(robust.label, "Calibrated pattern estimate");
    const auto legacy = *PatternForecast::estimate(result, noHistory(), Horizon::threeMonths, PatternPolicy("legacy", 1, "zero", "v"));
    EXPECT_NEAR(legacy.path.back(), (1.2 + 0.9 + 1.1) / 3, 1e-15); // the mean price, unscaled
    EXPECT_EQ(legacy.label, "Original analog mean");

    // A ten-year doubling: drift ln2/10 a year, a quarter of it over three months.
    const auto history = test::makeAsset("T", {{day("2010-01-01"), 50}, {day("2020-01-01"), 100}});
    // 3652 days over a 365.25-day year (31,557,600 s) is about 9.9986 years; ln 2 over that, times
    // 3/12 for three months.
    const double d = std::log(2.0) / (3652.0 * 86400 / 31'557'600) * 3 / 12;
    EXPECT_NEAR(PatternForecast::drift(history.bars, Horizon::threeMonths), d, 1e-15);
    // Weight 0 with the zero anchor leaves the path flat at 1.
    const auto zero = *PatternForecast::estimate(result, history, Horizon::threeMonths, PatternPolicy("risk", 0, "zero", "v"));
    for (const double value : zero.path) EXPECT_EQ(value, 1);
    for (const char* anchor : {"drift", "Drift"}) {
        const auto line = *PatternForecast::estimate(result, history, Horizon::threeMonths, PatternPolicy("risk", 0, anchor, "v"));
        for (std::size_t t = 0; t < line.path.size(); ++t)
            EXPECT_NEAR(line.path[t], std::string(anchor) == "drift" ? std::exp(d * t / 4) : 1, 1e-15) << anchor;
    }
    const auto clamped = *PatternForecast::estimate(result, history, Horizon::threeMonths, PatternPolicy("risk", 7, "zero", "v"));
    // An analogWeight of 7 is clamped to 1.
    EXPECT_EQ(clamped.analogWeight, 1);
}

TEST(PatternForecast, AgreementCountsRisingScaledOutcomes) {
    const struct {
        std::vector<double> ends;
        std::int64_t agreement;
    } cases[] = {{{0.9, 0.8, 0.95}, 3}, {{1.1, 1.2, 0.9}, 2}, {{1.0, 1.0, 1.1}, 2}, {{1.0, 1.0, 1.0}, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(PatternForecast::estimate(threeAnalogs(c.ends), noHistory(), Horizon::threeMonths, PatternPolicy())->agreement,
                  c.agreement);
}

TEST(PatternForecast, Drift) {
    const auto bars = [](std::vector<std::pair<const char*, double>> points) {
        std::vector<PriceBar> result;
        for (const auto& [date, close] : points) result.push_back({day(date), close});
        return result;
    };
    // 2010-01-01 to 2020-01-02 is 3653 days.
    const double tenYears = 3653.0 * 86400 / 31'557'600; // 2010-01-01 to 2020-01-02
    // Drift is 0 for no bars, a span under 365.25 days, or a zero close at either end. Annual
    // drift is held to ±0.3 before scaling: a tenfold rise over five years (ln10/5 ≈ 0.46) gives
    // 0.3, and the matching fall gives −0.3, halved to −0.15 for six months.
    const struct {
        std::vector<PriceBar> bars;
        Horizon horizon;
        double expected;
    } cases[] = {
        {{}, Horizon::twelveMonths, 0},
        {bars({{"2019-06-01", 100}, {"2020-05-30", 200}}), Horizon::twelveMonths, 0}, // under 365.25 days
        {bars({{"2010-01-01", 0}, {"2020-01-02", 200}}), Horizon::twelveMonths, 0},
        {bars({{"2010-01-01", 100}, {"2020-01-02", 0}}), Horizon::twelveMonths, 0},
        {bars({{"2010-01-01", 100}, {"2020-01-02", 1000}}), Horizon::twelveMonths, std::log(10.0) / tenYears},
        {bars({{"2010-01-01", 100}, {"2020-01-02", 1000}}), Horizon::threeMonths, std::log(10.0) / tenYears * 3 / 12},
        {bars({{"2015-01-01", 100}, {"2020-01-01", 1000}}), Horizon::twelveMonths, 0.3},
        {bars({{"2015-01-01", 1000}, {"2020-01-01", 100}}), Horizon::sixMonths, -0.15},
        // Only the last ten years count: the start is the bar on or before ten years back.
        {bars({{"2000-01-01", 1}, {"2009-12-31", 100}, {"2020-01-01", 1000}}), Horizon::twelveMonths,
         std::log(10.0) / (3653.0 * 86400 / 31'557'600)},
    };
    for (const auto& c : cases) EXPECT_NEAR(PatternForecast::drift(c.bars, c.horizon), c.expected, 1e-15);
}

TEST(PatternForecast, Median) {
    // An even count averages the two middle values, (2 + 3)/2, and an empty list gives 0.
    EXPECT_EQ(PatternForecast::median(std::vector<double>{4, 1, 3, 2}), 2.5);
    EXPECT_EQ(PatternForecast::median(std::vector<double>{5, -1, 2}), 2);
    EXPECT_EQ(PatternForecast::median(std::vector<double>{}), 0);
}

TEST(PatternPolicy, LoadsAValidResourceElseTheFallback) {
    // The fixed defaults load() returns when no valid resource is found.
    const PatternPolicy fallback("risk", 1, "zero", "research");
    {
        test::ResourceFolders folders;
        EXPECT_EQ(PatternPolicy::load(), fallback);
        folders.writeCore("pattern-policy.json", R"({"method":"legacy","analogWeight":0.5,"anchor":"drift","version":"2"})");
        EXPECT_EQ(PatternPolicy::load(), PatternPolicy("legacy", 0.5, "drift", "2"));
        // Anchor validation is case-sensitive, so this copy is invalid.
        folders.writeApp("pattern-policy.json", R"({"method":"legacy","analogWeight":0.5,"anchor":"Drift","version":"2"})");
        EXPECT_EQ(PatternPolicy::load(), fallback); // the app's invalid copy is not replaced by the core's
    }
    // Rejected in turn: an unknown method, a weight above 1, a missing version, a weight given as
    // a string, and non-JSON text.
    const char* invalid[] = {
        R"({"method":"fancy","analogWeight":0.5,"anchor":"zero","version":"2"})",
        R"({"method":"risk","analogWeight":1.5,"anchor":"zero","version":"2"})",
        R"({"method":"risk","analogWeight":0.5,"anchor":"zero"})",
        R"({"method":"risk","analogWeight":"0.5","anchor":"zero","version":"2"})",
        "not json",
    };
    for (const char* text : invalid) {
        test::ResourceFolders folders;
        folders.writeCore("pattern-policy.json", text);
        EXPECT_EQ(PatternPolicy::load(), fallback) << text;
    }
    // OrderedJson keeps insertion order, so serialization writes method, analogWeight, anchor,
    // version in that order.
    OrderedJson json = PatternPolicy("robust", 0.25, "zero", "x");
    EXPECT_EQ(json.dump(), R"({"method":"robust","analogWeight":0.25,"anchor":"zero","version":"x"})");
}

} // namespace
} // namespace quorla
