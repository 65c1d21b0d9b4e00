/*
 * Tests for signal confluence. Four evidence sources (Pattern Match, Chart Patterns, Vol Pinch and
 * Relative Strength) each turn part of an input into a stance and a detail line under the
 * settings, and evaluate combines them into one verdict. Pattern Match comes first and Relative
 * Strength last. Inputs, settings and results round-trip through JSON, with strict keys and
 * stances written as display strings. Formations can be built from a chart pattern, and results
 * offer stance counts, a summary line and an ordering predicate for sorting rows.
 */
#include "ChartPatterns/TechnicalPattern.hpp"
#include "Screening/SignalConfluence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quorla {
namespace {

using S = ConfluenceStance;

// The fields are: a fixed id, not stale, the forecast return, the match count, the volatility
// percentile, the rank change and the formations. Data left empty makes its source unavailable.
ConfluenceInput input(std::optional<double> forecast = std::nullopt, std::int64_t matches = 5,
                      std::optional<double> percentile = std::nullopt, std::optional<std::int64_t> delta = std::nullopt,
                      std::vector<ConfluenceFormation> formations = {}) {
    return ConfluenceInput{"Stocks:ABC", false, forecast, matches, percentile, delta, std::move(formations)};
}

// The helper takes direction before status, but the constructor takes name, timeframe, direction,
// status and quality in that order.
ConfluenceFormation formation(const char* name, const char* direction, const char* status = "Forming",
                              double quality = 80, const char* timeframe = "Daily") {
    return ConfluenceFormation(name, timeframe, direction, status, quality);
}

// Throws with the source name if it is missing, so a test fails loudly instead of reading past the
// end.
const ConfluenceEvidence& source(const ConfluenceResult& result, const char* name) {
    const auto it = std::find_if(result.sources.begin(), result.sources.end(),
                                 [&](const auto& evidence) { return evidence.source == name; });
    if (it == result.sources.end()) throw std::runtime_error(name);
    return *it;
}

TEST(ConfluenceRecords, SettingsJsonNeedsEverySevenKeys) {
    // The defaults are: Daily timeframe, 10% minimum return, 10th-percentile volatility ceiling, a
    // one-place rank move, quality 65, and both confirmedOnly and includeStale off.
    const Json defaults = Json::parse(R"({"timeframe":"Daily","minimumReturn":0.1,"maximumVolatilityPercentile":10.0,
        "minimumRankMove":1,"minimumQuality":65.0,"confirmedOnly":false,"includeStale":false})");
    EXPECT_EQ(defaults.get<ConfluenceSettings>(), ConfluenceSettings());
    EXPECT_EQ(Json(ConfluenceSettings()), defaults);
    // Removing any single key makes decoding throw, so every setting must be present.
    for (const auto& [key, value] : defaults.items()) {
        auto partial = defaults;
        partial.erase(key);
        EXPECT_ANY_THROW(partial.get<ConfluenceSettings>()) << key;
    }
}

TEST(ConfluenceRecords, InputAndResultJsonForms) {
    auto value = input(0.05, 3, 7.5, std::nullopt, {formation("Double bottom", "Bullish")});
    const Json json = value;
    // An empty rank change is left out of the JSON rather than written as null, and decodes back
    // as empty.
    EXPECT_FALSE(json.contains("rankDelta"));
    EXPECT_EQ(json["formations"][0]["timeframe"], "Daily");
    const auto decoded = json.get<ConfluenceInput>();
    EXPECT_EQ(decoded.forecastReturn, 0.05);
    EXPECT_FALSE(decoded.rankDelta);
    value.rankDelta = -2;
    EXPECT_EQ(Json(value)["rankDelta"], -2);
    // An object with only id, stale and matches is refused.
    EXPECT_ANY_THROW(Json::parse(R"({"id":"x","stale":false,"matches":1})").get<ConfluenceInput>());

    const ConfluenceResult result{"Crypto:BTC", S::inactive, {{"Vol Pinch", S::inactive, "d"}}};
    const Json encoded = result;
    // The inactive stance is written as "No signal". The enum's own word "Inactive" and lowercase
    // "bullish" are not accepted raw values.
    EXPECT_EQ(encoded["stance"], "No signal");
    EXPECT_EQ(encoded.get<ConfluenceResult>().sources[0].stance, S::inactive);
    auto bad = encoded;
    bad["stance"] = "Inactive";
    EXPECT_ANY_THROW(bad.get<ConfluenceResult>());
    EXPECT_EQ(fromRawValue<ConfluenceStance>("No signal"), S::inactive);
    EXPECT_FALSE(fromRawValue<ConfluenceStance>("bullish"));
}

TEST(ConfluenceRecords, FormationFromAPattern) {
    TechnicalPattern pattern;
    pattern.kind = TechnicalPatternKind::symmetricalTriangle;
    pattern.timeframe = TechnicalTimeframe::weekly;
    pattern.direction = TechnicalDirection::undecided;
    pattern.status = TechnicalPatternStatus::failed;
    pattern.quality = 71.5;
    const ConfluenceFormation formation(pattern);
    // A symmetrical triangle is shown as "Volatility funnel", and the enum values become display
    // strings such as "3 Day".
    EXPECT_EQ(formation.name, "Volatility funnel");
    EXPECT_EQ(formation.timeframe, "Weekly");
    EXPECT_EQ(formation.direction, "Undecided");
    EXPECT_EQ(formation.status, "Failed");
    EXPECT_EQ(formation.quality, 71.5);
    pattern.timeframe = TechnicalTimeframe::threeDay;
    EXPECT_EQ(ConfluenceFormation(pattern).timeframe, "3 Day");
}

TEST(ConfluenceRecords, CountsAndSummary) {
    // Mixed counts as conflicting, unavailable is excluded from active, and only bullish and
    // bearish count as directional.
    const ConfluenceResult result{"x", S::mixed,
                                  {{"Pattern Match", S::bullish, ""},
                                   {"Chart Patterns", S::neutral, ""},
                                   {"Vol Pinch", S::mixed, ""},
                                   {"Relative Strength", S::unavailable, ""}}};
    EXPECT_EQ(result.bullishCount(), 1);
    EXPECT_EQ(result.bearishCount(), 0);
    EXPECT_EQ(result.neutralCount(), 1);
    EXPECT_EQ(result.conflictCount(), 1);
    EXPECT_EQ(result.activeCount(), 3);
    EXPECT_EQ(result.directionalCount(), 1);
    EXPECT_EQ(result.summary(), "1 bullish · 0 bearish · 1 neutral · 1 conflicting");
    // With no conflicts the summary drops its last part.
    EXPECT_EQ(ConfluenceResult{}.summary(), "0 bullish · 0 bearish · 0 neutral");
}

TEST(SignalConfluence, StaleInputsAreUnavailableUnlessIncluded) {
    // Stale input makes all four sources unavailable with one shared detail line. Once included,
    // the same data reads as bullish: a return of 0.2, a pinch at percentile 5 and a rank up 3.
    auto stale = input(0.2, 5, 5.0, 3);
    stale.stale = true;
    const auto result = SignalConfluence::evaluate(stale, {});
    EXPECT_EQ(result.stance, S::unavailable);
    EXPECT_EQ(result.activeCount(), 0);
    ASSERT_EQ(result.sources.size(), 4u);
    for (const auto& evidence : result.sources) EXPECT_EQ(evidence.detail, "History needs an update");
    ConfluenceSettings include;
    include.includeStale = true;
    EXPECT_EQ(SignalConfluence::evaluate(stale, include).stance, S::bullish);
}

TEST(SignalConfluence, SingleSources) {
    // minimumReturn is -1 here, but 0.000001 counts and 0 does not, so a negative minimum acts as
    // a strict zero threshold.
    ConfluenceSettings zeroReturn;
    zeroReturn.minimumReturn = -1;
    ConfluenceSettings moveThree;
    moveThree.minimumRankMove = 3;
    ConfluenceSettings moveZero;
    moveZero.minimumRankMove = 0;
    struct Case {
        const char* name;
        ConfluenceInput input;
        ConfluenceSettings settings;
        const char* source;
        ConfluenceStance stance;
        const char* detail;
    };
    const double nan = std::nan("");
    // Return thresholds are inclusive and symmetric: +10% is bullish and -10% bearish, while 9.99%
    // is not. Zero matches or a NaN return make the source unavailable. The detail shows a signed
    // percent with two decimals, plus the match count.
    const Case cases[] = {
        {"return at threshold", input(0.1), {}, "Pattern Match", S::bullish, "+10.00% scenario return · 5 matches"},
        {"negative threshold", input(-0.1, 20), {}, "Pattern Match", S::bearish, "-10.00% scenario return · 20 matches"},
        {"just below", input(0.0999), {}, "Pattern Match", S::inactive, "+9.99% scenario return · 5 matches"},
        {"floor of the threshold", input(0.000001), zeroReturn, "Pattern Match", S::bullish, "+0.00% scenario return · 5 matches"},
        {"zero return", input(0.0), zeroReturn, "Pattern Match", S::inactive, "+0.00% scenario return · 5 matches"},
        {"no matches", input(0.3, 0), {}, "Pattern Match", S::unavailable, "No matched forecast"},
        {"non-finite", input(nan), {}, "Pattern Match", S::unavailable, "No matched forecast"},
        {"pinch at maximum", input({}, 0, 10.0), {}, "Vol Pinch", S::neutral, "10.0 volatility percentile · direction unknown"},
        {"no pinch", input({}, 0, 7.45 + 50), {}, "Vol Pinch", S::inactive, "57.5 volatility percentile · direction unknown"},
        {"above 100", input({}, 0, 100.5), {}, "Vol Pinch", S::unavailable, "Insufficient volatility history"},
        {"negative", input({}, 0, -1.0), {}, "Vol Pinch", S::unavailable, "Insufficient volatility history"},
        {"missing", input(), {}, "Vol Pinch", S::unavailable, "Insufficient volatility history"},
        {"no rank", input(), {}, "Relative Strength", S::unavailable, "No comparable previous rank"},
        {"unchanged", input({}, 0, {}, 0), {}, "Relative Strength", S::inactive, "Rank unchanged"},
        {"one place", input({}, 0, {}, 1), moveZero, "Relative Strength", S::bullish, "Rank up 1 places"},
        {"below minimum", input({}, 0, {}, 2), moveThree, "Relative Strength", S::inactive, "Rank up 2 places"},
        {"down at minimum", input({}, 0, {}, -3), moveThree, "Relative Strength", S::bearish, "Rank down 3 places"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = SignalConfluence::evaluate(c.input, c.settings);
        ASSERT_EQ(result.sources.size(), 4u);
        EXPECT_EQ(result.sources[0].source, "Pattern Match");
        EXPECT_EQ(result.sources[3].source, "Relative Strength");
        const auto& evidence = source(result, c.source);
        EXPECT_EQ(evidence.stance, c.stance);
        EXPECT_EQ(evidence.detail, c.detail);
    }
}

TEST(SignalConfluence, ChartPatternFormations) {
    ConfluenceSettings confirmedOnly;
    confirmedOnly.confirmedOnly = true;
    const auto undecided = formation("Volatility funnel", "Undecided");
    const auto bullish = formation("Bull flag", "Bullish", "Confirmed");
    const auto bearish = formation("Double top", "Bearish");
    // Each is dropped for one reason: a weekly timeframe while the setting is Daily, quality just
    // under 65, NaN quality, or failed status.
    const std::vector<ConfluenceFormation> ignored{
        formation("Weekly", "Bearish", "Forming", 90, "Weekly"), formation("Weak", "Bearish", "Forming", 64.9),
        formation("NaN", "Bearish", "Forming", std::nan("")), formation("Failed", "Bearish", "Failed", 99)};
    struct Case {
        const char* name;
        std::vector<ConfluenceFormation> formations;
        ConfluenceSettings settings;
        ConfluenceStance stance;
        const char* detail;
    };
    // Undecided formations alone give neutral. Bullish plus undecided gives bullish, bullish plus
    // bearish gives mixed, and confirmedOnly drops forming ones. The detail lists confirmed
    // formations first, then orders by name.
    const Case cases[] = {
        {"none", {}, {}, S::inactive, "No qualifying Daily formation"},
        {"ignored ones", ignored, {}, S::inactive, "No qualifying Daily formation"},
        {"undecided", {undecided}, {}, S::neutral, "Volatility funnel · Forming"},
        {"plus bullish", {undecided, bullish}, {}, S::bullish, "Bull flag · Confirmed; Volatility funnel · Forming"},
        {"plus bearish", {undecided, bullish, bearish}, {}, S::mixed,
         "Bull flag · Confirmed; Double top · Forming; Volatility funnel · Forming"},
        {"confirmed only", {undecided, bullish, bearish}, confirmedOnly, S::bullish, "Bull flag · Confirmed"},
        {"order", {formation("Bull flag", "Bullish", "Forming", 80), formation("Ascending triangle", "Bullish", "Forming", 80),
                   formation("Double bottom", "Bullish", "Confirmed", 90)},
         {}, S::bullish, "Double bottom · Confirmed; Ascending triangle · Forming; Bull flag · Forming"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto evidence = source(SignalConfluence::evaluate(input({}, 0, {}, {}, c.formations), c.settings), "Chart Patterns");
        EXPECT_EQ(evidence.stance, c.stance);
        EXPECT_EQ(evidence.detail, c.detail);
    }
    // Mixed chart patterns make the whole verdict mixed, whatever the rest says.
    EXPECT_EQ(SignalConfluence::evaluate(input(0.5, 5, 1.0, 5, {bullish, bearish}), {}).stance, S::mixed);
}

// A neutral pinch alongside a bullish forecast leaves the verdict bullish. A bearish rank drop
// against the bullish forecast makes it mixed.
TEST(SignalConfluence, CombinedStance) {
    struct Case {
        const char* name;
        ConfluenceInput input;
        ConfluenceStance stance;
    };
    const Case cases[] = {
        {"bullish with a pinch", input(0.2, 5, 5.0, 0), S::bullish},
        {"bullish against bearish", input(0.2, 5, 50.0, -2), S::mixed},
        {"bearish alone", input(-0.2), S::bearish},
        {"pinch alone", input({}, 0, 5.0), S::neutral},
        {"all unavailable", input(), S::inactive},
    };
    for (const auto& c : cases) EXPECT_EQ(SignalConfluence::evaluate(c.input, {}).stance, c.stance) << c.name;
}

TEST(SignalConfluence, Ordering) {
    const auto row = [](const char* id, std::vector<ConfluenceStance> stances) {
        ConfluenceResult result{id, S::inactive, {}};
        for (const auto stance : stances) result.sources.push_back({"s", stance, ""});
        return result;
    };
    // Rows b and a have three bullish, bearish or neutral stances, while 0 and c have two. Within
    // the first pair, b has two directional stances to a's one. Rows 0 and c match on these counts
    // and end up in id order.
    std::vector<ConfluenceResult> rows{row("a", {S::bullish, S::neutral, S::neutral, S::inactive}),
                                       row("b", {S::bullish, S::bearish, S::neutral, S::inactive}),
                                       row("c", {S::bullish, S::bearish, S::inactive, S::inactive}),
                                       row("0", {S::bullish, S::bearish, S::inactive, S::unavailable})};
    std::sort(rows.begin(), rows.end(), SignalConfluence::precedes);
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "0", "c"}));
    // The predicate must be false for a row against itself, as std::sort requires of a strict
    // ordering.
    EXPECT_FALSE(SignalConfluence::precedes(rows[0], rows[0]));
}

} // namespace
} // namespace quorla
