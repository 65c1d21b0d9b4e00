/*
 * Checks DemoData::make, which builds a fixed list of 24 synthetic assets whose price histories
 * depend on the calendar day of the given instant, not its time. The tests pin the total bar count
 * and each series' last close. They also check the calendar: every day for crypto, no weekend bars
 * for the rest. Finally, one more day must add one bar while the last close stays the same.
 */
#include "Acquisition/DemoData.hpp"
#include "Store/Dates.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla {
namespace {

// Any time on 2025-06-01 UTC: every series ends on 2025-05-31 (a Saturday) or the Friday before.
const Date kJuneFirst = Dates::parse("2025-06-01")->addingSeconds(15 * 3600);

bool isWeekend(Date date) {
    // % can give a negative remainder for negative day numbers; adding 11 keeps the sum positive
    // before the final % 7.
    const auto weekday = ((Dates::dayNumber(date) % 7) + 11) % 7; // 0 = Sunday
    return weekday == 0 || weekday == 6;
}

TEST(DemoData, BuildsTheFixedWorkspaceForADay) {
    const auto assets = DemoData::make(kJuneFirst);
    ASSERT_EQ(assets.size(), 24u);
    std::size_t bars = 0;
    for (const auto& asset : assets) bars += asset.bars.size();
    EXPECT_EQ(bars, 233'790u);

    // Last closes in asset order, each matched to a relative tolerance of 1e-12.
    const double latest[] = {138.0, 228.0, 428.0, 197.0, 173.0, 544.0, 261.0, 213.0, 119.0, 461.0, 5680.0, 19600.0,
                             42000.0, 2190.0, 64300.0, 2670.0, 147.0, 0.38, 2605.0, 31.2, 71.8, 4.3, 2.6, 580.0};
    for (std::size_t k = 0; k < assets.size(); ++k) {
        const auto& asset = assets[k];
        EXPECT_TRUE(asset.isDemo);
        EXPECT_EQ(asset.currency, "USD");
        EXPECT_EQ(asset.source, "Synthetic demo");
        EXPECT_EQ(asset.adjustment, "Synthetic prices");
        EXPECT_FALSE(asset.providerSymbol);
        EXPECT_NEAR(asset.bars.back().close, latest[k], latest[k] * 1e-12) << asset.symbol;
        EXPECT_NE(asset.bars.front().close, 100.0);
        const bool crypto = asset.category == AssetClass::crypto;
        // Histories stop before the given day: crypto on Saturday 31 May, the others on Friday 30
        // May.
        EXPECT_EQ(Dates::string(asset.bars.back().date), crypto ? "2025-05-31" : "2025-05-30") << asset.symbol;
        for (std::size_t i = 1; i < asset.bars.size(); ++i) {
            const auto gap = Dates::dayNumber(asset.bars[i].date) - Dates::dayNumber(asset.bars[i - 1].date);
            if (crypto) {
                ASSERT_EQ(gap, 1) << asset.symbol;
            } else {
                // Non-crypto series are only checked for weekend bars; other gaps are allowed.
                ASSERT_FALSE(isWeekend(asset.bars[i].date)) << asset.symbol;
            }
            // Demo bars carry a close only, without open or volume.
            ASSERT_TRUE(asset.bars[i].open == std::nullopt && asset.bars[i].volume == std::nullopt);
        }
    }
    EXPECT_EQ(assets[0].symbol, "NVDA");
    EXPECT_EQ(Dates::string(assets[0].bars.front().date), "1999-01-04");
    EXPECT_EQ(Dates::string(assets[14].bars.front().date), "2011-01-02");
    EXPECT_EQ(assets[10].name, "S&P 500 · synthetic");
    EXPECT_EQ(assets[23].id(), "Commodities:WHEAT");
}

TEST(DemoData, SameDayGivesTheSameAssetsAndTheNextDayOneMoreBar) {
    const auto morning = DemoData::make(Dates::parse("2025-06-03")->addingSeconds(60));
    const auto evening = DemoData::make(Dates::parse("2025-06-03")->addingSeconds(86'000));
    const auto nextDay = DemoData::make(*Dates::parse("2025-06-04"));
    for (std::size_t k = 0; k < morning.size(); ++k) {
        // Only the day matters: a minute after midnight and a time near the day's end give
        // identical bars.
        EXPECT_EQ(morning[k].bars, evening[k].bars) << morning[k].symbol;
        ASSERT_EQ(nextDay[k].bars.size(), morning[k].bars.size() + 1) << morning[k].symbol;
        // The extra bar keeps the newest close at the same value.
        EXPECT_DOUBLE_EQ(nextDay[k].bars.back().close, morning[k].bars.back().close);
    }
    // Saturday to Sunday adds a bar to crypto series only.
    const auto saturday = DemoData::make(*Dates::parse("2025-06-08"));
    const auto sunday = DemoData::make(*Dates::parse("2025-06-09"));
    // The last bar moves from Saturday to Sunday, so the weekday series at index 0 keeps its
    // length and the crypto series at index 14 gains one bar.
    EXPECT_EQ(sunday[0].bars.size(), saturday[0].bars.size());
    EXPECT_EQ(sunday[14].bars.size(), saturday[14].bars.size() + 1);
}

} // namespace
} // namespace quorla
