/*
 * Checks how MarketSessionCalendar assigns assets to markets and works out the most recent trading
 * day whose bar must already be present at a given moment. It also checks how DataFreshness uses
 * that day to decide staleness and the wait before the next refresh. The helpers build moments
 * from wall-clock times in named zones through the date/tz library. This lets cases read in each
 * exchange's local time, while the zone database handles daylight-saving shifts. Each table-driven
 * case carries a name, so a failure names its scenario.
 */
#include "Store/DataFreshness.hpp"
#include "Store/Dates.hpp"
#include "Store/MarketSessionCalendar.hpp"

#include <date/tz.h>

#include <gtest/gtest.h>

#include <string>

namespace quorla {
namespace {

// The moment at a wall-clock time of a named zone.
Date atLocal(const char* zone, const char* day, int hour, int minute, double second = 0) {
    // The parsed day's number becomes local midnight, and to_sys resolves that local time in the
    // zone, daylight saving included. The seconds are added after conversion, so fractional
    // seconds survive.
    const auto midnight = date::local_days{date::days{Dates::dayNumber(*Dates::parse(day))}};
    const auto local = midnight + std::chrono::hours{hour} + std::chrono::minutes{minute};
    const auto utc = date::locate_zone(zone)->to_sys(local);
    return Date::fromUnixSeconds(static_cast<double>(utc.time_since_epoch().count()) + second);
}

// Builds an asset with two daily bars, the given last day and the day before it, so only the last
// bar's date matters for freshness.
Asset asset(AssetClass category, std::string symbol, std::string lastDay = "2026-01-05",
            std::string source = "Yahoo Finance") {
    const auto last = *Dates::parse(lastDay);
    return Asset(std::move(symbol), "Test", category, "USD", {{last.addingSeconds(-86400), 1}, {last, 2}},
                 std::move(source), "close", false);
}

// The market depends on category as well as symbol. A stock called HSI stays US, while crypto SPX,
// lower-case spx and unlisted indexes fall back to FUTURES, so symbol matching is case-sensitive.
TEST(MarketSessionCalendar, AssetsBelongToTheirMarkets) {
    const struct {
        AssetClass category;
        const char* symbol;
        const char* market;
    } cases[] = {
        {AssetClass::stocks, "HSI", "US"},        {AssetClass::indexes, "SPX", "US"},
        {AssetClass::indexes, "VIX", "US"},       {AssetClass::indexes, "HSI", "HK"},
        {AssetClass::indexes, "SSE", "SSE"},      {AssetClass::indexes, "NIFTY", "NSE"},
        {AssetClass::indexes, "FTSE", "UK"},      {AssetClass::indexes, "DAX", "DE"},
        {AssetClass::indexes, "STOXX", "EU"},     {AssetClass::indexes, "TSX", "CA"},
        {AssetClass::indexes, "N225", "FUTURES"}, {AssetClass::indexes, "spx", "FUTURES"},
        {AssetClass::crypto, "SPX", "FUTURES"},   {AssetClass::commodities, "GC", "FUTURES"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarketSessionCalendar::market(asset(c.category, c.symbol)), c.market) << c.symbol;
    // These counts pin the closure table: eight markets, with 29 closed days for US.
    EXPECT_EQ(MarketSessionCalendar::closures().size(), 8u);
    EXPECT_EQ(MarketSessionCalendar::closures().at("US").size(), 29u);
    EXPECT_TRUE(MarketSessionCalendar::closures().at("NSE").contains("2026-01-26"));
}

TEST(MarketSessionCalendar, RequiredDayFollowsEachMarketsSessionAndClosures) {
    const struct {
        const char* name;
        Asset asset;
        Date now;
        const char* required;
    } cases[] = {
        {"US stock, Monday morning", asset(AssetClass::stocks, "AAPL"),
         atLocal("America/New_York", "2026-03-09", 10, 0), "2026-03-06"},
        {"US stock, Tuesday 00:30 daylight time", asset(AssetClass::stocks, "AAPL"),
         atLocal("America/New_York", "2026-03-10", 0, 30), "2026-03-09"},
        {"US stock, day after Martin Luther King day", asset(AssetClass::stocks, "AAPL"),
         atLocal("America/New_York", "2026-01-20", 18, 0), "2026-01-16"},
        {"US stock beyond the table skips weekends only", asset(AssetClass::stocks, "AAPL"),
         atLocal("America/New_York", "2029-01-02", 12, 0), "2029-01-01"},
        {"HSI before the close", asset(AssetClass::indexes, "HSI"), atLocal("Asia/Hong_Kong", "2026-03-11", 16, 29),
         "2026-03-10"},
        {"HSI at the close", asset(AssetClass::indexes, "HSI"), atLocal("Asia/Hong_Kong", "2026-03-11", 16, 30),
         "2026-03-11"},
        {"SSE before the close", asset(AssetClass::indexes, "SSE"), atLocal("Asia/Shanghai", "2026-03-11", 15, 19),
         "2026-03-10"},
        {"SSE at the close", asset(AssetClass::indexes, "SSE"), atLocal("Asia/Shanghai", "2026-03-11", 15, 20),
         "2026-03-11"},
        {"SSE after Lunar New Year", asset(AssetClass::indexes, "SSE"), atLocal("Asia/Shanghai", "2026-02-24", 9, 0),
         "2026-02-13"},
        {"NSE holiday Monday", asset(AssetClass::indexes, "NIFTY"), atLocal("Asia/Kolkata", "2026-01-26", 16, 0),
         "2026-01-23"},
        {"NSE at the close", asset(AssetClass::indexes, "NIFTY"), atLocal("Asia/Kolkata", "2026-01-27", 15, 50),
         "2026-01-27"},
        {"TSX after Canada Day, early", asset(AssetClass::indexes, "TSX"),
         atLocal("America/New_York", "2026-07-02", 0, 5), "2026-06-30"},
        {"TSX after Canada Day, late", asset(AssetClass::indexes, "TSX"),
         atLocal("America/New_York", "2026-07-02", 23, 55), "2026-06-30"},
        {"DAX after Christmas Eve and Day", asset(AssetClass::indexes, "DAX"),
         atLocal("America/New_York", "2026-12-28", 12, 0), "2026-12-23"},
        {"commodity ignores US holidays", asset(AssetClass::commodities, "GC"),
         atLocal("America/New_York", "2026-01-20", 10, 0), "2026-01-19"},
        {"unlisted index on Monday", asset(AssetClass::indexes, "N225"),
         atLocal("America/New_York", "2026-03-09", 10, 0), "2026-03-06"},
    };
    // The required day is the last session that has closed by now in the market's own zone,
    // skipping weekends and that market's listed closures. For example, Monday 10:00 in New York
    // requires Friday 2026-03-06 because Monday has not closed. HSI at 16:29 local still requires
    // the day before, and at 16:30 the same day. Past the end of the table, in 2029, only weekends
    // are skipped, so 2029-01-01 counts. Commodities ignore US holidays, so 2026-01-19 is required
    // the next morning.
    for (const auto& c : cases)
        EXPECT_EQ(Dates::string(MarketSessionCalendar::requiredDay(c.asset, c.now)), c.required) << c.name;
    // The result equals what Dates::parse gives for the day, which is the start of that day, not a
    // local moment.
    EXPECT_EQ(MarketSessionCalendar::requiredDay(asset(AssetClass::stocks, "AAPL"),
                                                 atLocal("America/New_York", "2026-03-09", 10, 0)),
              *Dates::parse("2026-03-06"));
}

TEST(DataFreshness, StaleWhenTheRequiredDayIsMissing) {
    const auto mondayMorning = atLocal("America/New_York", "2026-03-09", 10, 0);
    // Noon UTC on 2026-03-11, the moment used for the crypto cases.
    const auto utcNoon = Date::fromUnixSeconds(Dates::parse("2026-03-11")->unixSeconds() + 12 * 3600);
    auto demo = asset(AssetClass::stocks, "AAPL", "2020-01-01");
    demo.isDemo = true;
    auto empty = asset(AssetClass::stocks, "AAPL");
    empty.bars.clear();
    auto lateFridayBar = asset(AssetClass::stocks, "AAPL", "2026-03-06");
    // Moves the last bar to 23:00 on Friday to show that a bar's time of day does not stop it from
    // matching the required day.
    lateFridayBar.bars.back().date = lateFridayBar.bars.back().date.addingSeconds(23 * 3600);
    const struct {
        const char* name;
        Asset asset;
        Date now;
        bool stale;
    } cases[] = {
        {"stock with Friday", asset(AssetClass::stocks, "AAPL", "2026-03-06"), mondayMorning, false},
        {"stock with Friday 23:00", lateFridayBar, mondayMorning, false},
        {"stock with Thursday", asset(AssetClass::stocks, "AAPL", "2026-03-05"), mondayMorning, true},
        {"CoinGecko without today", asset(AssetClass::crypto, "BTC", "2026-03-10", "CoinGecko"), utcNoon, true},
        {"CoinGecko with today", asset(AssetClass::crypto, "BTC", "2026-03-11", "CoinGecko markets"), utcNoon, false},
        {"Yahoo crypto with yesterday", asset(AssetClass::crypto, "BTC", "2026-03-10"), utcNoon, false},
        {"Yahoo crypto with the day before", asset(AssetClass::crypto, "BTC", "2026-03-09"), utcNoon, true},
        {"coingecko in lower case", asset(AssetClass::crypto, "BTC", "2026-03-10", "coingecko"), utcNoon, false},
        {"demo", demo, mondayMorning, false},
        {"no bars", empty, mondayMorning, false},
    };
    // A stock needs the required day's bar, so a Thursday bar is stale on Monday morning. A source
    // containing CoinGecko in that exact case needs today's bar. Lower-case coingecko behaves like
    // other crypto sources, where yesterday's bar is enough and the day before is stale. Demo
    // assets and assets without bars are not reported stale.
    for (const auto& c : cases) EXPECT_EQ(DataFreshness::needsUpdate(c.asset, c.now), c.stale) << c.name;
}

TEST(DataFreshness, RefreshDelayWaitsForSevenInTheMorningInNewYork) {
    const struct {
        int hour, minute;
        double second;
        double delay;
    } cases[] = {
        {6, 59, 50, 10}, {6, 58, 0, 60},    {7, 30, 0, 60},   {3, 0, 0, 60}, {8, 0, 0, 1800},
        {2, 0, 0, 1800}, {2, 59, 59, 1800}, {6, 59, 59.5, 1}, {7, 0, 0, 60}, {6, 45, 0, 60},
    };
    // In these cases the delay is the exact time left when under a minute remains before 07:00 New
    // York, so 06:59:50 gives 10 and 06:59:59.5 gives 1. Times from 03:00 through 07:30 give 60,
    // while 02:00 to 02:59:59 and 08:00 give 1800. Running the cases on a winter and a summer date
    // shows the results do not shift with daylight saving.
    for (const char* day : {"2026-01-15", "2026-07-15"})
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ(DataFreshness::refreshDelay(atLocal("America/New_York", day, c.hour, c.minute, c.second)),
                             c.delay)
                << day << " " << c.hour << ":" << c.minute << ":" << c.second;
    // 06:59 on the day clocks go forward is still a minute before seven.
    EXPECT_DOUBLE_EQ(DataFreshness::refreshDelay(atLocal("America/New_York", "2026-03-08", 6, 59, 30)), 30);
}

} // namespace
} // namespace quorla
