/*
 * Checks how detailShareRequest and shareLegend turn a ScreenResult and a DetailShareState into
 * the title, summary, note, date and legend of a shared card. Each test builds a ChartFixture and
 * wraps it with the local result helper. It then compares the strings exactly for the pattern,
 * volatility and strength screens.
 */
#include "Detail/DetailShare.hpp"
#include "Detail/PatternPalette.hpp"

#include "DetailFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvanel {
namespace {

using test::ChartFixture;

// Volatility and strength default to absent, so the pattern screen can be tested on its own.
quorla::ScreenResult result(const ChartFixture& f, std::optional<quorla::VolatilityResult> volatility = std::nullopt,
                            std::map<quorla::StrengthPeriod, double> strength = {}) {
    return quorla::ScreenResult(f.asset, f.pattern, std::move(volatility), std::move(strength));
}

QStringList texts(const std::vector<ShareLegendEntry>& legend) {
    QStringList list;
    for (const auto& entry : legend) list << entry.text;
    return list;
}

TEST(DetailShare, PatternCard) {
    ChartFixture f;
    f.asset.category = quorla::AssetClass::crypto;
    DetailShareState state;
    state.scale = quorla::ChartScale::logarithmic;
    state.forecast = quorla::Horizon::threeMonths;
    auto request = detailShareRequest(result(f), state, quorla::Date::now());
    EXPECT_EQ(request.title, "6M pattern \u2192 3M scenarios");
    EXPECT_EQ(request.summary, "Log scale \u00B7 Crypto");
    EXPECT_EQ(request.note, "5 closest historical paths, weighted by closeness. Green: weighted estimate. Shading: "
                            "peer scenario range, not a confidence interval.");
    EXPECT_EQ(request.date, f.asset.bars.back().date);

    // Hiding matches changes only which peer lines are drawn; the estimate is unchanged, and the
    // note now says so.
    state.hiddenMatches = {f.pattern.matches[1].id(), f.pattern.matches[3].id()};
    request = detailShareRequest(result(f), state, quorla::Date::now());
    EXPECT_TRUE(request.note.endsWith(" Some peer lines are hidden; the estimate still uses all matches."));
    const auto legend = shareLegend(f.pattern, state.hiddenMatches);
    // Hidden matches drop out of the legend, yet the remaining shares are still taken over all
    // five weights: 5/15, 3/15 and 1/15.
    EXPECT_EQ(texts(legend), QStringList({"Observed", "AAA 33%", "CCC 20%", "EEE 7%", "Weighted estimate"}));
    EXPECT_EQ(legend[2].color.light, PatternPalette::color(2).color.light); // keeps its own colour

    // Weights round half away from zero; a match the agreement did not keep has none.
    f.pattern.matches[1].forwardPath = {1.0};
    // A one-point forward path plus a rebuilt agreement leaves BBB without a weight, shown as an
    // em dash, while 0.239 prints as 24% and 0.161 as 16%.
    f.setAgreement({0.239, 0, 0.2, 0.4, 0.161});
    EXPECT_EQ(texts(shareLegend(f.pattern, {})),
              QStringList({"Observed", "AAA 24%", "BBB \u2014", "CCC 20%", "DDD 40%", "EEE 16%", "Weighted estimate"}));
}

TEST(DetailShare, VolatilityAndStrengthCards) {
    ChartFixture f;
    f.asset.category = quorla::AssetClass::crypto;
    quorla::VolatilityResult volatility;
    volatility.percentile = 7.24;
    volatility.history.assign(300, 0.2);
    DetailShareState state;
    state.screen = Screen::volatility;
    state.scale = quorla::ChartScale::logarithmic;
    // The volatility card reports a linear scale even though state.scale is logarithmic, and the
    // 7.24 percentile prints with one decimal.
    auto request = detailShareRequest(result(f, volatility), state, quorla::Date::now());
    EXPECT_EQ(request.title, "Volatility compression");
    EXPECT_EQ(request.summary, "Linear scale \u00B7 Crypto");
    EXPECT_EQ(request.note, "Current volatility: 7.2 percentile of this asset\u2019s history. Chart: trailing "
                            "volatility observations. Compression does not establish the direction or timing of a "
                            "price move.");

    using P = quorla::StrengthPeriod;
    const std::map<P, double> strength{{P::week, 0.0123}, {P::month, -0.5},
                                       {P::halfYear, std::numeric_limits<double>::quiet_NaN()}};
    // Periods missing from the map (1D and 3M) and the NaN half-year all print an em dash; 0.0123
    // becomes +1.23% and -0.5 becomes -50.00%.
    const QString note = "1D: \u2014   \u00B7   7D: +1.23%   \u00B7   1M: -50.00%   \u00B7   3M: \u2014   \u00B7   6M: "
                         "\u2014";
    // With no volatility result, the volatility screen keeps its title but its note falls back to
    // the strength readings.
    request = detailShareRequest(result(f, std::nullopt, strength), state, quorla::Date::now());
    EXPECT_EQ(request.title, "Volatility compression");
    EXPECT_EQ(request.note, note);
    state.screen = Screen::strength;
    request = detailShareRequest(result(f, volatility, strength), state, quorla::Date::now());
    EXPECT_EQ(request.title, "Relative strength \u00B7 recent closing prices");
    EXPECT_EQ(request.note, note);

    f.asset.bars.clear();
    const auto now = quorla::Date::now();
    // With no bars, the card date falls back to the supplied now.
    EXPECT_EQ(detailShareRequest(result(f), state, now).date, now);
}

} // namespace
} // namespace orvanel
