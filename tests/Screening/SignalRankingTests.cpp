/*
 * Tests that signal-ranking modes round-trip through their exact raw strings and report whether
 * they use a probability and which agreement direction they follow. It also tests that `ranked`
 * filters and orders screen results. Helpers build synthetic results: `analog` makes one Match
 * ending at 1+outcome, `agreement` bundles five analogs with a chosen number rising, and `make`
 * turns a Row into a ScreenResult with an optional forecast path and an optional signal. Each
 * ranking test compares the symbol order `ranked` returns under one threshold.
 */
#include "Screening/SignalRanking.hpp"
#include "Store/Dates.hpp"

#include <gtest/gtest.h>

namespace quorla {
namespace {

Match analog(double outcome, int number) {
    // Starts are spaced 200 days apart by `number`, so the five analogs of one agreement never
    // share a start date.
    const Date start = Dates::parse("2020-01-01").value().addingSeconds(number * 86400.0 * 200);
    // The second path runs from 1 to 1+outcome, so the sign of `outcome` decides whether the
    // analog counts among the rising ones.
    return Match(start, start.addingSeconds(86400 * 30), start.addingSeconds(86400 * 120), 1, 0.1, {1, 1.05},
                 {1, 1 + outcome}, "Stocks:P" + std::to_string(number), "P", "P", AssetClass::stocks, 1, std::nullopt);
}

// A complete five-analog agreement with `up` rising outcomes.
PatternAgreement agreement(int up, int required = 5) {
    std::vector<Match> matches;
    // The first `up` analogs get +0.1 and the rest −0.1; for example agreement(3) yields three
    // rising and two falling.
    for (int i = 0; i < 5; ++i) matches.push_back(analog(i < up ? 0.1 : -0.1, i));
    // Every analog weighs 0.2. A `required` count above five, as in agreement(5, 6) or
    // agreement(5, 20), makes a set the tests expect ranking to leave out.
    return PatternAgreement(matches, std::vector<double>(5, 0.2), required, true, false);
}

// One screened asset: symbol, forecast return, calibrated bullish probability and analog
// agreement.
struct Row {
    const char* symbol;
    // Forecast return; when absent the pattern gets no estimate and is flagged as needing a
    // weighted one.
    std::optional<double> projection;
    std::optional<double> bullish; // calibrated probability; no signal when absent
    PatternAgreement agreement = PatternAgreement::none();
};

ScreenResult make(const Row& row) {
    PatternResult pattern;
    pattern.agreement = row.agreement;
    if (row.projection) {
        PatternEstimate estimate;
        // The estimate path ends at 1+projection, which `value(expectedReturn, …)` is expected to
        // read back as the projection itself.
        estimate.path = {1, 1 + *row.projection};
        estimate.unshrunkPath = estimate.path;
        pattern.estimate = estimate;
    } else {
        pattern.requiresWeightedEstimate = true;
    }
    std::optional<SignalSummary> signal;
    // The bearish probability is stored as the complement, so bullish 0.7 gives bearish 0.3, as
    // the check at the end of ModesAndRawValues expects.
    if (row.bullish) signal = SignalSummary{*row.bullish, 1 - *row.bullish, 10, 0.5};
    return ScreenResult(Asset(row.symbol, row.symbol, AssetClass::stocks, "USD", {}, "test", "none", false),
                        std::move(pattern), std::nullopt, {}, signal);
}

std::vector<std::string> symbols(const std::vector<ScreenResult>& results) {
    std::vector<std::string> list;
    for (const auto& result : results) list.push_back(result.asset().symbol);
    return list;
}

std::vector<ScreenResult> rows(std::initializer_list<Row> list) {
    std::vector<ScreenResult> results;
    for (const auto& row : list) results.push_back(make(row));
    return results;
}

TEST(SignalRanking, ModesAndRawValues) {
    EXPECT_EQ(fromRawValue<SignalRanking>("Forecast return"), SignalRanking::expectedReturn);
    // Raw values must match exactly: a different case or a trailing space is rejected.
    EXPECT_FALSE(fromRawValue<SignalRanking>("forecast return"));
    EXPECT_FALSE(fromRawValue<SignalRanking>("Forecast return "));
    for (const auto mode : kAllSignalRankings) EXPECT_EQ(fromRawValue<SignalRanking>(rawValue(mode)), mode);
    EXPECT_EQ(rawValue(SignalRanking::bearishAgreement), "Highest bearish agreement");
    EXPECT_TRUE(usesProbability(SignalRanking::bearishProbability));
    EXPECT_FALSE(usesProbability(SignalRanking::bullishAgreement));
    EXPECT_EQ(direction(SignalRanking::bullishProbability), AgreementDirection::bullish);
    EXPECT_EQ(direction(SignalRanking::bearishAgreement), AgreementDirection::bearish);
    EXPECT_FALSE(direction(SignalRanking::expectedReturn));

    const auto plain = make({"A", 0.05, std::nullopt});
    EXPECT_NEAR(*value(SignalRanking::expectedReturn, plain), 0.05, 1e-15);
    EXPECT_FALSE(value(SignalRanking::bullishProbability, plain));
    // A row with no analogs has no agreement rate at all, rather than a rate of zero.
    EXPECT_FALSE(value(SignalRanking::bullishAgreement, plain)) << "no analogs, no rate";
    EXPECT_EQ(value(SignalRanking::bearishProbability, make({"B", std::nullopt, 0.7})), 1 - 0.7);
}

TEST(SignalRanking, ForecastReturnKeepsTheList) {
    const auto input = rows({{"C", std::nullopt, std::nullopt}, {"A", -0.2, std::nullopt}, {"B", 0.3, std::nullopt}});
    // Forecast-return ranking keeps the input order untouched, even for C with no forecast and
    // under a 0.99 threshold.
    EXPECT_EQ(symbols(ranked(SignalRanking::expectedReturn, input, 0.99)), (std::vector<std::string>{"C", "A", "B"}));
}

TEST(SignalRanking, ProbabilityModes) {
    const auto input = rows({
        {"LOW", 0.01, 0.55, agreement(3)},
        {"NOSIGNAL", 0.5, std::nullopt, agreement(5)},
        {"INCOMPLETE", 0.5, 0.99, agreement(5, 20)},
        {"NEGATIVE", -0.02, 0.6, agreement(2)},
        {"NONE", std::nullopt, 0.6, agreement(2)},
        {"POSITIVE", 0.02, 0.6, agreement(2)},
        {"ZERO", 0.0, 0.6, agreement(2)},
        {"TOP", -0.5, 0.8, agreement(1)},
    });
    // TOP (0.8) leads, and LOW (0.55) comes last. The 0.6 ties are ordered by forecast with the
    // no-forecast row between POSITIVE and ZERO. NOSIGNAL (no probability) and INCOMPLETE (20
    // required of 5) are dropped.
    EXPECT_EQ(symbols(ranked(SignalRanking::bullishProbability, input, 0)),
              (std::vector<std::string>{"TOP", "POSITIVE", "NONE", "ZERO", "NEGATIVE", "LOW"}));
    // Bearish probabilities are 1 − bullish here: LOW leads; ties put the lower return first.
    EXPECT_EQ(symbols(ranked(SignalRanking::bearishProbability, input, 0)),
              (std::vector<std::string>{"LOW", "NEGATIVE", "NONE", "ZERO", "POSITIVE", "TOP"}));
    // The threshold is inclusive: the 0.6 rows stay and only LOW at 0.55 falls below it.
    EXPECT_EQ(symbols(ranked(SignalRanking::bullishProbability, input, 0.6)),
              (std::vector<std::string>{"TOP", "POSITIVE", "NONE", "ZERO", "NEGATIVE"}));
    // A NaN threshold admits nothing.
    EXPECT_TRUE(ranked(SignalRanking::bullishProbability, input, std::nan("")).empty());
}

TEST(SignalRanking, AgreementModes) {
    const auto input = rows({
        {"EMPTY", 0.3, std::nullopt, PatternAgreement(std::vector<Match>{}, std::vector<double>{}, 0, true, false)},
        {"INCOMPLETE", 0.3, std::nullopt, agreement(5, 6)},
        {"B_NOFORECAST", std::nullopt, std::nullopt, agreement(5)},
        {"C_UP", 0.1, std::nullopt, agreement(5)},
        {"A_DOWN", -0.1, std::nullopt, agreement(5)},
        {"MIXED", 0.9, std::nullopt, agreement(3)},
        {"D_TIE", 0.1, std::nullopt, agreement(5)},
    });
    // The four 5-of-5 rows tie and are ordered by forecast, highest first, with the no-forecast
    // row last. C_UP and D_TIE share 0.1 and keep input order. MIXED (3 of 5) follows. EMPTY and
    // INCOMPLETE are left out.
    EXPECT_EQ(symbols(ranked(SignalRanking::bullishAgreement, input, 0)),
              (std::vector<std::string>{"C_UP", "D_TIE", "A_DOWN", "B_NOFORECAST", "MIXED"}));
    // A negative threshold admits EMPTY at the end, but INCOMPLETE stays out.
    EXPECT_EQ(symbols(ranked(SignalRanking::bullishAgreement, input, -1)),
              (std::vector<std::string>{"C_UP", "D_TIE", "A_DOWN", "B_NOFORECAST", "MIXED", "EMPTY"}));
    // input[5] is MIXED, the lowest rate among the admitted rows.
    const double mixedRate = *value(SignalRanking::bullishAgreement, input[5]);
    // A threshold equal to MIXED's rate still keeps it, so the comparison is inclusive.
    EXPECT_EQ(symbols(ranked(SignalRanking::bullishAgreement, input, mixedRate)).back(), "MIXED");
    // A threshold just above MIXED's rate drops it, leaving the four unanimous rows; this calls
    // PatternAgreement::ranked directly with the direction.
    EXPECT_EQ(symbols(PatternAgreement::ranked(input, AgreementDirection::bullish, mixedRate + 1e-9)).size(), 4u);
    // Bearish: the mixed set has the only bearish votes; among the others the forecast decides.
    EXPECT_EQ(symbols(ranked(SignalRanking::bearishAgreement, input, 0)),
              (std::vector<std::string>{"MIXED", "A_DOWN", "C_UP", "D_TIE", "B_NOFORECAST"}));
}

} // namespace
} // namespace quorla
