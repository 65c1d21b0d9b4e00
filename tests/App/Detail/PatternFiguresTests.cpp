/*
 * Checks the number-text helpers and the central forecast block. The helpers must keep a decimal
 * point under any C locale, round whole percents as tabled, and show a dash for missing or
 * non-finite values. centralForecastContent builds the caption, the signed forecast and its
 * colour, the implied price, and the range with optional measured coverage from a ScreenResult and
 * two horizons. measuredCoverage looks the coverage up in strict or weighted evidence by horizon
 * key, and estimateNote describes how the estimate blends analog signal with a drift anchor.
 */
#include "Detail/CentralForecastBlock.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/PriceText.hpp"

#include "DetailFixtures.hpp"

#include "Forecasting/StrictEvidence.hpp"
#include "Forecasting/WeightedEvidence.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace orvanel {
namespace {

using test::ChartFixture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(NumberText, FixedFormatsIgnoreTheDesktopLocale) {
    // Qt on Linux hands the desktop's LC_NUMERIC to the C library; the texts keep their decimal point.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // `comma` records whether a German locale exists; if it does not, setlocale fails and the
    // checks run under the current locale.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(signedPercentText(0.0123), "+1.23%");
    EXPECT_EQ(percentText(0.123), "12.3%");
    EXPECT_EQ(oneDecimalText(12.34), "12.3");
    // The saved locale is restored before the rest of the test runs.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) GTEST_LOG_(INFO) << "no German locale here; checked under the C locale only";

    const struct {
        double fraction;
        QString whole;
    } rounding[] = {{0.245, "25%"}, {0.29, "29%"}, {0.239, "24%"}, {-0.245, "-25%"}, {0.005, "1%"},
                    {0.0, "0%"},    {1.0, "100%"}, {kNaN, "\u2014"}, {kInfinity, "\u2014"}};
    for (const auto& row : rounding) EXPECT_EQ(wholePercentText(row.fraction), row.whole) << row.fraction;
    for (const double missing : {kNaN, -kInfinity}) {
        EXPECT_EQ(signedPercentText(missing), "\u2014");
        EXPECT_EQ(percentText(missing), "\u2014");
        EXPECT_EQ(oneDecimalText(missing), "\u2014");
    }
    // An empty optional also shows a dash.
    EXPECT_EQ(signedPercentText(std::nullopt), "\u2014");
}

quorla::ScreenResult screenResult(const ChartFixture& f) {
    // Wraps the fixture's asset and pattern into a result with no signal.
    return quorla::ScreenResult(f.asset, f.pattern, std::nullopt, {});
}

// A fixture whose estimate ends at `end` with endpoint bounds 0.93…1.12; the asset's last close is 200.
ChartFixture forecastFixture(double end) {
    ChartFixture f;
    f.asset.bars.back().close = 200;
    // With a last close of 200, an end of 1.05 gives +5.00% and an implied price of 210; the
    // bounds 0.93 and 1.12 give -7.00% to +12.00%.
    f.pattern.estimate->path = {1.0, end};
    f.pattern.estimate->endpointRange = quorla::ClosedRange{0.93, 1.12};
    return f;
}

TEST(CentralForecast, FiguresAndColours) {
    // The third argument sets the forecast horizon and so the caption: six months here, three
    // months in the loop below.
    const auto rise = centralForecastContent(screenResult(forecastFixture(1.05)), quorla::Horizon::sixMonths,
                                             quorla::Horizon::sixMonths, nullptr, nullptr);
    ASSERT_TRUE(rise);
    EXPECT_EQ(rise->caption, "6M CENTRAL FORECAST");
    EXPECT_EQ(rise->value, "+5.00%");
    EXPECT_EQ(rise->valueColor.light, Palette::mint.light);
    EXPECT_EQ(rise->priceCaption, "IMPLIED PRICE \u00B7 USD");
    EXPECT_EQ(rise->price, priceText(210));
    EXPECT_EQ(rise->rangeCaption, "PEER SCENARIO RANGE");
    EXPECT_EQ(rise->range, "-7.00% to +12.00%");
    EXPECT_FALSE(rise->coverage);

    const struct {
        double end;
        QString value;
        std::uint32_t color;
    } rows[] = {{1.0, "+0.00%", Palette::mint.light}, {0.9, "-10.00%", Palette::down.light},
                {kNaN, "\u2014", Palette::muted.light}};
    for (const auto& row : rows) {
        const auto content = centralForecastContent(screenResult(forecastFixture(row.end)), quorla::Horizon::sixMonths,
                                                    quorla::Horizon::threeMonths, nullptr, nullptr);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->caption, "3M CENTRAL FORECAST");
        EXPECT_EQ(content->value, row.value);
        EXPECT_EQ(content->valueColor.light, row.color);
    }
    // A NaN endpoint also blanks the implied price.
    EXPECT_EQ(centralForecastContent(screenResult(forecastFixture(kNaN)), quorla::Horizon::sixMonths,
                                     quorla::Horizon::sixMonths, nullptr, nullptr)
                  ->price,
              "\u2014");
}

TEST(CentralForecast, RangeWithoutEstimateOrBounds) {
    // Three matches without a required estimate still project their mean.
    ChartFixture three(3);
    three.pattern.usesClosestMatches = false;
    three.pattern.estimate.reset();
    const auto plain = centralForecastContent(screenResult(three), quorla::Horizon::sixMonths,
                                              quorla::Horizon::sixMonths, nullptr, nullptr);
    ASSERT_TRUE(plain);
    // Without closest-match mode, the caption becomes the 80% target range; without an estimate,
    // there is no range and no estimate note.
    EXPECT_EQ(plain->rangeCaption, "80% TARGET RANGE");
    EXPECT_FALSE(plain->range);
    EXPECT_FALSE(estimateNote(three.pattern));

    auto unbounded = forecastFixture(1.05);
    unbounded.pattern.usesClosestMatches = false;
    unbounded.pattern.estimate->endpointRange.reset();
    quorla::WeightedEvidence weighted;
    // Even with a coverage stored under key "6", no range or coverage line appears once the
    // endpoint range is gone.
    weighted.intervals["6"].endpointCoverage = 0.8;
    const auto content = centralForecastContent(screenResult(unbounded), quorla::Horizon::sixMonths,
                                                quorla::Horizon::sixMonths, nullptr, &weighted);
    EXPECT_FALSE(content->range);
    EXPECT_FALSE(content->coverage);

    auto none = forecastFixture(1.05);
    // When a weighted estimate is required but missing, no content is produced at all.
    none.pattern.requiresWeightedEstimate = true;
    none.pattern.estimate.reset();
    EXPECT_FALSE(centralForecastContent(screenResult(none), quorla::Horizon::sixMonths, quorla::Horizon::sixMonths,
                                        nullptr, nullptr));
}

TEST(CentralForecast, MeasuredCoverageKeys) {
    quorla::StrictEvidence strict;
    // Strict coverage is keyed by lookback and forecast months, so "6-3" is a six-month lookback
    // with a three-month forecast.
    strict.horizons["6-3"].rangeCoverage = quorla::StrictEvidence::Coverage{0.792, 0, 0, 0};
    // This key exists but records no coverage, so the lookup yields nothing.
    strict.horizons["12-3"]; // no coverage recorded
    quorla::WeightedEvidence weighted;
    // Weighted coverage is keyed by forecast months only, so a ten-year lookback still finds "3".
    weighted.intervals["3"].endpointCoverage = 0.8137;
    using H = quorla::Horizon;
    const struct {
        PatternVariant variant;
        H lookback, forecast;
        std::optional<double> coverage;
    } rows[] = {
        {PatternVariant::strict, H::sixMonths, H::threeMonths, 0.792},
        {PatternVariant::strict, H::twelveMonths, H::threeMonths, std::nullopt},
        {PatternVariant::strict, H::threeMonths, H::sixMonths, std::nullopt},
        {PatternVariant::weighted, H::tenYears, H::threeMonths, 0.8137},
        {PatternVariant::weighted, H::sixMonths, H::sixMonths, std::nullopt},
        {PatternVariant::closest, H::sixMonths, H::threeMonths, std::nullopt},
    };
    // The closest variant never reports coverage, and a missing key yields nothing.
    for (const auto& row : rows)
        EXPECT_EQ(measuredCoverage(row.variant, row.lookback, row.forecast, &strict, &weighted), row.coverage)
            << static_cast<int>(row.variant) << " " << static_cast<int>(row.lookback);
    // A null evidence pointer for the variant asked about yields no coverage.
    EXPECT_FALSE(measuredCoverage(PatternVariant::strict, H::sixMonths, H::threeMonths, nullptr, &weighted));
    EXPECT_FALSE(measuredCoverage(PatternVariant::weighted, H::sixMonths, H::threeMonths, &strict, nullptr));

    auto f = forecastFixture(1.05);
    f.pattern.usesClosestMatches = false;
    const auto content =
        centralForecastContent(screenResult(f), H::sixMonths, H::threeMonths, &strict, &weighted);
    // This fixture takes the weighted figure 0.8137, shown as 81.4%, not the strict 79.2%.
    EXPECT_EQ(content->coverage, "Measured coverage: 81.4%");
}

TEST(CentralForecast, EstimateNote) {
    const struct {
        double analogWeight;
        double rawEnd; // last value of the unshrunk path
        QString text;
    } rows[] = {
        {0.5, 1.0123,
         "Estimate uses 50% analog signal and 50% trailing drift anchor, fixed before final testing. Weighted analog "
         "signal: +1.23%."},
        {0.29, 0.95, "Estimate uses 29% analog signal and 71% trailing drift anchor, fixed before final testing. "
                     "Weighted analog signal: -5.00%."},
        {0.245, kNaN, "Estimate uses 25% analog signal and 75% trailing drift anchor, fixed before final testing. "
                      "Weighted analog signal: \u2014."},
        {kNaN, 1.0, "Estimate uses \u2014% analog signal and \u2014% trailing drift anchor, fixed before final "
                    "testing. Weighted analog signal: +0.00%."},
    };
    for (const auto& row : rows) {
        ChartFixture f;
        f.pattern.estimate->analogWeight = row.analogWeight;
        f.pattern.estimate->unshrunkPath = {1.0, row.rawEnd};
        EXPECT_EQ(estimateNote(f.pattern), row.text);
    }
    ChartFixture empty;
    empty.pattern.estimate->unshrunkPath.clear();
    // An empty unshrunk path leaves the signal as a dash while the note is still produced.
    EXPECT_TRUE(estimateNote(empty.pattern)->endsWith("Weighted analog signal: \u2014."));
}

} // namespace
} // namespace orvanel
