#include "ChartPatterns/ChartPatternStyle.hpp"
#include "ChartPatterns/ChartPatternTexts.hpp"

#include "Store/Dates.hpp"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvanel {
namespace {

using quorla::TechnicalDirection;
using quorla::TechnicalPatternKind;
using quorla::TechnicalPatternStatus;
using quorla::TechnicalTimeframe;

quorla::Date day(const char* text) { return *quorla::Dates::parse(text); }

quorla::TechnicalPattern formation(TechnicalPatternKind kind, TechnicalDirection direction,
                                   std::optional<const char*> confirmed, std::optional<const char*> failed,
                                   std::optional<double> confirmationPrice) {
    quorla::TechnicalPattern pattern;
    pattern.kind = kind;
    pattern.direction = direction;
    if (confirmed) pattern.confirmedAt = day(*confirmed);
    if (failed) pattern.failedAt = day(*failed);
    pattern.confirmationPrice = confirmationPrice;
    pattern.upperLevel = 182.5;
    pattern.lowerLevel = 0.5;
    pattern.bufferFraction = 0.0125;
    return pattern;
}

TEST(ChartPatternTexts, StateParagraphFollowsTheDates) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto gartley = TechnicalPatternKind::gartley;
    const auto top = TechnicalPatternKind::doubleTop;
    const struct {
        const char* name;
        quorla::TechnicalPattern pattern;
        const char* expected;
    } table[] = {
        {"Gartley at D", formation(gartley, TechnicalDirection::bullish, "2024-03-05", {}, 101.5),
         "Completed at D on 2024-03-05, at a close of 101.50. No later rebound or trendline break is required. X is "
         "the invalidation level, with a 1.25% buffer."},
        {"Gartley invalidated", formation(gartley, TechnicalDirection::bullish, "2024-03-05", "2024-03-09", 101.5),
         "Completed at D on 2024-03-05, at a close of 101.50. No later rebound or trendline break is required. "
         "Invalidated on 2024-03-09 by a close beyond X and its 1.25% buffer."},
        {"Gartley without a price", formation(gartley, TechnicalDirection::bullish, "2024-03-05", {}, {}),
         "Completed at D on 2024-03-05. No later rebound or trendline break is required. X is the invalidation "
         "level, with a 1.25% buffer."},
        {"failed before confirmation", formation(top, TechnicalDirection::bearish, {}, "2024-03-09", {}),
         "Failed on 2024-03-09: a close broke the opposite boundary before confirmation."},
        {"confirmed then failed", formation(top, TechnicalDirection::bearish, "2024-03-05", "2024-03-09", 0.25),
         "Confirmed on 2024-03-05, then failed on 2024-03-09 when a close returned through the breakout boundary. "
         "The original direction is retained for context."},
        {"confirmed below 1", formation(top, TechnicalDirection::bearish, "2024-03-05", {}, 0.25),
         "Confirmed on 2024-03-05 at a close of 0.2500. Confirmation requires a close beyond the boundary plus a "
         "1.25% buffer. A later close back through the boundary can mark the setup failed."},
        {"confirmed without a price", formation(top, TechnicalDirection::bearish, "2024-03-05", {}, {}),
         "Confirmed on 2024-03-05. Confirmation requires a close beyond the boundary plus a 1.25% buffer. A later "
         "close back through the boundary can mark the setup failed."},
        {"forming bullish", formation(top, TechnicalDirection::bullish, {}, {}, {}),
         "Forming: waiting for a close above 182.50, plus a 1.25% buffer. Sloping boundaries move with each "
         "observation. There is no confirmed breakout yet."},
        {"forming undecided", formation(top, TechnicalDirection::undecided, {}, {}, {}),
         "Forming: waiting for a close outside 0.5000\u2013182.50, plus a 1.25% buffer. Sloping boundaries move "
         "with each observation. There is no confirmed breakout yet."},
    };
    for (const auto& row : table)
        EXPECT_EQ(stateDescription(row.pattern, english).toStdString(), row.expected) << row.name;
}

TEST(ChartPatternTexts, ScreenTexts) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(scanStatusText(412, 450, 1.366), "412 / 450 assets eligible \u00b7 1.37s scan \u00b7 cached on this computer");
    EXPECT_EQ(recentSignalsHelp(TechnicalTimeframe::weekly),
              "Confirmed within the last 2 completed weeks. Failed setups are excluded. Gartleys trigger at D "
              "completion.");
    EXPECT_EQ(recentSignalsHelp(TechnicalTimeframe::daily).left(38), "Confirmed within the last 5 daily obse");
    // Rounded, halves away from zero.
    EXPECT_EQ(minimumQualityText(65), "65/100");
    EXPECT_EQ(minimumQualityText(72.5), "73/100");
    EXPECT_EQ(minimumQualityText(72.49), "72/100");

    // 23:30 UTC stays on its UTC day.
    EXPECT_EQ(shortDate(day("2024-03-05").addingSeconds(23.5 * 3600), english), "Mar 5");
    auto pattern = formation(TechnicalPatternKind::doubleTop, TechnicalDirection::bullish, "2024-03-05", {}, 1);
    pattern.status = TechnicalPatternStatus::confirmed;
    EXPECT_EQ(eventText(pattern, english), "Confirmed Mar 5");
    pattern.status = TechnicalPatternStatus::failed;
    pattern.failedAt = day("2024-03-09");
    EXPECT_EQ(eventText(pattern, english), "Failed Mar 9");
    pattern = formation(TechnicalPatternKind::doubleTop, TechnicalDirection::bullish, {}, {}, {});
    pattern.detectableAt = day("2024-02-01");
    EXPECT_EQ(eventText(pattern, english), "Detected Feb 1");

    pattern.kind = TechnicalPatternKind::headShoulders;
    pattern.status = TechnicalPatternStatus::confirmed;
    pattern.timeframe = TechnicalTimeframe::threeDay;
    EXPECT_EQ(formationShareTitle(pattern), "Head and shoulders \u00b7 Confirmed");
    EXPECT_EQ(formationShareSummary(pattern, quorla::ChartScale::logarithmic),
              "3 Day closing prices \u00b7 Log scale \u00b7 Bullish");
    EXPECT_EQ(completedClosesText(TechnicalTimeframe::threeDay), "Completed 3 day closes");
}

TEST(ChartPatternTexts, FactsAndTailNoteSurviveEmptyBarsAndUnreadableQuality) {
    auto pattern = formation(TechnicalPatternKind::gartley, TechnicalDirection::bullish, {}, {}, {});
    pattern.status = TechnicalPatternStatus::failed;
    pattern.quality = 72.5;
    pattern.timeframe = TechnicalTimeframe::weekly;
    pattern.detectableAt = day("2024-02-01");
    pattern.asOf = day("2024-03-03");
    quorla::TechnicalAssetScan scan;
    scan.asset = std::make_shared<const quorla::Asset>("SPY", "S&P 500", quorla::AssetClass::indexes, "USD",
                                                        std::vector<quorla::PriceBar>{{day("2024-03-06"), 1}}, "Yahoo",
                                                        "close", false);
    scan.bars = {{day("2024-03-03"), 1}};
    const std::vector<FormationFact> expected{
        {"SHAPE QUALITY", "73 / 100", "Geometry only"},
        {"DIRECTION", "Bullish", "Original setup direction"},
        {"FIRST DETECTABLE", "2024-02-01", "First eligible D close"},
        {"CHART THROUGH", "2024-03-03", "Completed weekly bars"},
        {"LATEST DAILY DATA", "2024-03-06", "Indexes"},
    };
    EXPECT_EQ(formationFacts(pattern, scan), expected);
    EXPECT_TRUE(hasIncompletePeriod(scan));
    scan.bars = {{day("2024-03-06"), 1}};
    EXPECT_FALSE(hasIncompletePeriod(scan));

    pattern.quality = std::numeric_limits<double>::infinity();
    scan.asset = std::make_shared<const quorla::Asset>("SPY", "S&P 500", quorla::AssetClass::indexes, "USD",
                                                        std::vector<quorla::PriceBar>{}, "Yahoo", "close", false);
    scan.bars.clear();
    const auto facts = formationFacts(pattern, scan);
    EXPECT_EQ(facts[0].value, "\u2014");
    EXPECT_EQ(facts[4].value, "\u2014");
    EXPECT_FALSE(hasIncompletePeriod(scan));
}

} // namespace
} // namespace orvanel
