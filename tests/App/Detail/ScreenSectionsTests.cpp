/*
 * Checks the volatility and momentum content builders and the rank badge against hand-built
 * results. One helper makes a VolatilityResult with a rising history. Another makes a ScreenResult
 * from the chart fixture with chosen strengths and bar count, and the momentum helper adds a rank
 * lookup that has nothing for the day. Tests compare formatted texts, palette colours and bar
 * geometry.
 */
#include "Detail/MomentumSection.hpp"
#include "Detail/VolatilitySection.hpp"

#include "DetailFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvanel {
namespace {

using test::ChartFixture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// History rises by 0.001 per entry from 0.1, so a value reveals its index; expansionRate is set
// only when there are events, which lets the zero-event case show the dash.
quorla::VolatilityResult volatility(double percentile, std::size_t historyCount = 300, int events = 12) {
    quorla::VolatilityResult result;
    result.current = 0.42;
    result.percentile = percentile;
    for (std::size_t i = 0; i < historyCount; ++i) result.history.push_back(0.1 + 0.001 * static_cast<double>(i));
    result.events = events;
    if (events > 0) result.expansionRate = 0.55;
    return result;
}

TEST(VolatilitySection, Median) {
    // With an even count the upper middle is taken: sorted 0.1, 0.2, 0.3, 0.4 gives 0.3.
    EXPECT_EQ(median({0.3, 0.1, 0.2, 0.4}), 0.3);
    EXPECT_EQ(median({0.2, 0.1, 0.3}), 0.2);
    EXPECT_EQ(median({kNaN, 0.1, kNaN, 0.2, 0.3}), 0.2); // only the finite values count
    EXPECT_FALSE(median({}));
    EXPECT_FALSE(median({kNaN}));
}

TEST(VolatilitySection, KnobTravelsTheGauge) {
    const struct {
        double percentile;
        std::optional<double> offset;
    } rows[] = {{0, 0.0}, {100, 189.0}, {50, 94.5}, {-5, 0.0}, {140, 189.0}, {kNaN, std::nullopt}};
    // On a 200-wide gauge the knob travels from 0 to 189 and 50 lands halfway, at 94.5;
    // out-of-range percentiles clamp to the ends and NaN yields no offset.
    for (const auto& row : rows) EXPECT_EQ(gaugeKnobOffset(row.percentile, 200), row.offset) << row.percentile;
    EXPECT_EQ(gaugeKnobOffset(50, 6), 0.0); // narrower than the knob
}

TEST(VolatilitySection, Texts) {
    auto content = volatilityContent(volatility(10));
    ASSERT_TRUE(content.available);
    EXPECT_EQ(content.percentile, "10.0");
    EXPECT_EQ(content.percentileColor.light, Palette::mint.light);
    EXPECT_EQ(content.current, "42.0%");
    // Only the latest 252 of 300 entries are kept, so the first one shown is index 300 - 252 = 48.
    EXPECT_EQ(content.history.size(), 252u);
    EXPECT_DOUBLE_EQ(content.history.front(), 0.1 + 0.001 * 48);
    EXPECT_EQ(content.expansion, "55.0%");
    EXPECT_EQ(content.episodes,
              "of 12 prior episodes saw volatility expand \u22651.5\u00D7 over the next 20 sessions.");
    EXPECT_EQ(content.sampleNote, "Small sample. Treat this rate as descriptive only.");

    // 10 itself takes mint while 10.2 already falls back to primary text.
    EXPECT_EQ(volatilityContent(volatility(10.2)).percentileColor.light, Palette::primaryText.light);
    EXPECT_EQ(volatilityContent(volatility(5, 40)).history.size(), 40u);
    // The note switches at 20 events: 20 gets the methodology note, 19 the small-sample warning.
    EXPECT_EQ(volatilityContent(volatility(5, 300, 20)).sampleNote,
              "Signals used a trailing 10th-percentile threshold, with non-overlapping evaluation periods.");
    EXPECT_EQ(volatilityContent(volatility(5, 300, 19)).sampleNote,
              "Small sample. Treat this rate as descriptive only.");

    auto four = volatility(5, 0);
    four.history = {0.3, 0.1, 0.2, 0.4};
    EXPECT_EQ(volatilityContent(four).median, "30.0%");

    // No history, no events and NaN current and percentile: every figure falls back to the dash,
    // while the episode count still reads 0.
    auto quiet = volatility(5, 0, 0);
    quiet.current = kNaN;
    quiet.percentile = kNaN;
    content = volatilityContent(quiet);
    EXPECT_EQ(content.median, "\u2014");
    EXPECT_EQ(content.current, "\u2014");
    EXPECT_EQ(content.expansion, "\u2014");
    EXPECT_EQ(content.percentile, "\u2014");
    EXPECT_TRUE(content.episodes.startsWith("of 0 prior episodes"));
    EXPECT_EQ(content.sampleNote, "Small sample. Treat this rate as descriptive only.");

    EXPECT_FALSE(volatilityContent(std::nullopt).available);
}

// Resizing the fixture asset's bars sets how many closes the sparkline can draw from, 366 by
// default.
quorla::ScreenResult strengthResult(std::map<quorla::StrengthPeriod, double> strength, std::size_t bars = 366) {
    ChartFixture f;
    f.asset.bars.resize(bars);
    return quorla::ScreenResult(f.asset, f.pattern, std::nullopt, std::move(strength));
}

MomentumContent momentum(const quorla::ScreenResult& result,
                         quorla::RankChangePeriod change = quorla::RankChangePeriod::day) {
    // Every period except the day gets a movement to rank 4 from 6.
    return momentumContent(result, change, [](quorla::StrengthPeriod period) -> RankMovement {
        if (period == quorla::StrengthPeriod::day) return std::nullopt;
        return quorla::RelativeStrengthRankMovement{4, 6, "2024-12-30"};
    });
}

TEST(MomentumSection, BarsScaleToTheLargestMove) {
    using P = quorla::StrengthPeriod;
    // The largest finite move is the month's 0.10, so the week's 0.05 scales to 0.5 and the NaN
    // half-year stays out of the maximum.
    const auto content = momentum(strengthResult({{P::month, 0.10}, {P::week, -0.05}, {P::halfYear, kNaN}}));
    ASSERT_EQ(content.rows.size(), 5u);
    const auto& day = content.rows[0];
    EXPECT_EQ(day.label, "1D");
    EXPECT_EQ(day.returnText, "\u2014");
    EXPECT_EQ(day.color.light, Palette::muted.light);
    EXPECT_DOUBLE_EQ(day.barFraction, 0);
    EXPECT_FALSE(day.movement);
    EXPECT_EQ(content.rows[1].returnText, "-5.00%");
    EXPECT_EQ(content.rows[1].color.light, Palette::down.light);
    EXPECT_DOUBLE_EQ(content.rows[1].barFraction, 0.5);
    EXPECT_EQ(content.rows[2].returnText, "+10.00%");
    EXPECT_DOUBLE_EQ(content.rows[2].barFraction, 1);
    EXPECT_EQ(content.rows[2].movement->currentRank, 4);
    // A return that is not a number is no return: muted, "—", and outside the largest move.
    EXPECT_EQ(content.rows[4].returnText, "\u2014");
    EXPECT_EQ(content.sparklineColor.light, Palette::muted.light);

    const struct {
        double fraction, expected;
    } bars[] = {{1, 200}, {0.5, 100}, {0, 2}, {0.005, 2}, {3, 200}}; // in a 200-point track
    for (const auto& bar : bars) EXPECT_DOUBLE_EQ(momentumBarWidth(bar.fraction, 200), bar.expected) << bar.fraction;
}

TEST(MomentumSection, SmallAndMissingReturns) {
    using P = quorla::StrengthPeriod;
    auto content = momentum(strengthResult({{P::day, 0}, {P::week, 0.0005}, {P::halfYear, 0.0}}));
    // A zero return counts as a gain, with a plus sign and mint colour.
    EXPECT_EQ(content.rows[0].returnText, "+0.00%");
    EXPECT_EQ(content.rows[0].color.light, Palette::mint.light);
    EXPECT_DOUBLE_EQ(content.rows[1].barFraction, 0.5); // against the 0.001 floor
    EXPECT_EQ(content.sparklineColor.light, Palette::mint.light);

    content = momentum(strengthResult({}, 120), quorla::RankChangePeriod::week);
    for (const auto& row : content.rows) EXPECT_EQ(row.returnText, "\u2014");
    EXPECT_EQ(content.closes.size(), 120u);
    EXPECT_TRUE(content.rows[3].movement);
    EXPECT_TRUE(content.note.startsWith("Rank movement compares with 1W earlier, using saved daily history"));
    // 2000 bars yield only 180 closes, while 120 bars gave all 120.
    EXPECT_EQ(momentum(strengthResult({}, 2000)).closes.size(), 180u);
}

TEST(RankMovementBadge, TextsAndSize) {
    test::app();
    const RankMovementBadge none(std::nullopt);
    EXPECT_EQ(none.badge().change, "N/A");
    EXPECT_TRUE(none.badge().rank.isEmpty());
    EXPECT_EQ(none.toolTip(), "Not enough price history to rank this timeframe.");
    const RankMovementBadge up(quorla::RelativeStrengthRankMovement{9, 12, "2024-05-01"});
    EXPECT_EQ(up.badge().rank, "#9");
    // Moving from 12 to 9 is up 3 places, shown with an up arrow.
    EXPECT_EQ(up.badge().change, "\u2191 3");
    EXPECT_EQ(up.badge().tint.light, Palette::mint.light);
    EXPECT_TRUE(up.toolTip().startsWith("Rank 9, previously 12 as of 2024-05-01. Up 3 places."));
    EXPECT_GT(up.sizeHint().width(), none.sizeHint().width());
}

} // namespace
} // namespace orvanel
