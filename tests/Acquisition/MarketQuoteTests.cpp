/*
 * Checks MarketQuote, a live price for one asset, in three ways: which timestamp texts date()
 * accepts, when usable() lets a quote stand in for an asset's newest bar, and how strictly a JSON
 * report row decodes into one. Small helpers build each input. utc makes a Date from a day plus
 * hours, withLastBar makes an asset whose newest bar falls at a given moment, and quote fills a
 * MarketQuote with a default price, currency and feed name. Each case table streams its input on
 * failure, so a failing report names the row that broke.
 */
#include "Acquisition/MarketQuote.hpp"
#include "Store/Dates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorla {
namespace {

// Parses the day at midnight and shifts it by whole or fractional hours, so utc(day, 13.75) is
// 13:45 on that day; the dereference assumes the day text parses.
Date utc(const char* day, double hours = 0) { return Dates::parse(day)->addingSeconds(hours * 3600); }

// Two bars one day apart, priced 1 and 2, so the asset's newest bar sits exactly at last; the
// symbol doubles as the name.
Asset withLastBar(AssetClass category, const char* symbol, Date last) {
    return Asset(symbol, symbol, category, "USD", {PriceBar{last.addingSeconds(-86400), 1}, PriceBar{last, 2}},
                 "Yahoo Finance", "Unadjusted close", false);
}

MarketQuote quote(const std::string& assetID, const std::string& quotedAt, double price = 101.5,
                  const std::string& currency = "USD") {
    return MarketQuote{assetID, price, currency, quotedAt, "Test feed"};
}

// Only full date-times with a T separator and a Z or a numeric offset are read; a bare day, a
// space separator, a missing zone, an impossible day or a dot with no fraction digits gives no
// date. Offsets resolve to one instant: 15:45 at +01:00 and 09:45:00.5 at -05:00 land on 14:45
// UTC, the latter half a second later.
TEST(MarketQuote, ReadsInternetDateTimesOnly) {
    const struct {
        const char* text;
        std::optional<double> unix;
    } cases[] = {
        {"2024-03-05T14:45:00.250Z", 1709649900.25},
        {"2024-03-05T14:45:00Z", 1709649900.0},
        {"2024-03-05T15:45:00+01:00", 1709649900.0},
        {"2024-03-05T09:45:00.5-05:00", 1709649900.5},
        {"2024-03-05", std::nullopt},
        {"2024-03-05 14:45:00Z", std::nullopt},
        {"2024-03-05T14:45:00", std::nullopt},
        {"2024-02-30T14:45:00Z", std::nullopt},
        {"2024-03-05T14:45:00.Z", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = quote("Stocks:MSFT", c.text).date();
        // ASSERT rather than EXPECT, because the dereference of c.unix below is only valid once
        // both sides agree.
        ASSERT_EQ(date.has_value(), c.unix.has_value()) << c.text;
        if (date) {
            EXPECT_DOUBLE_EQ(date->unixSeconds(), *c.unix) << c.text;
        }
    }
}

// In these cases a stock quote is usable only when it falls on a later New York day than the last
// bar, carries the asset's exact id and currency, has a finite positive price, is at most 60 s
// ahead of now and is younger than seven days. A crypto quote only has to come strictly after the
// last bar, and the index and commodity quotes are refused.
TEST(MarketQuote, StandsInOnlyForAFreshLaterQuoteOfTheSameAsset) {
    const Asset stock = withLastBar(AssetClass::stocks, "MSFT", utc("2024-03-04"));
    const Asset coin = withLastBar(AssetClass::crypto, "BTC", utc("2024-03-06"));
    const Asset index = withLastBar(AssetClass::indexes, "SPX", utc("2024-03-04"));
    const Asset metal = withLastBar(AssetClass::commodities, "GC=F", utc("2024-03-04"));
    // One hour past midnight on the day of the coin's newest bar; most cases are judged at this
    // moment.
    const Date now = utc("2024-03-06", 1);
    // Infinity and NaN join zero and negative prices as refused values, while 5e-324, the smallest
    // positive double, is still accepted.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        MarketQuote quote;
        const Asset& asset;
        Date now;
        bool usable;
    } cases[] = {
        {quote("Stocks:MSFT", "2024-03-05T14:45:00Z"), stock, now, true},          // 09:45 New York, next day
        {quote("Stocks:MSFT", "2024-03-04T14:45:00Z"), stock, now, false},         // 09:45 New York, same day
        {quote("Stocks:MSFT", "2024-03-05T02:00:00Z"), stock, now, false},         // 21:00 New York, same day
        {quote("stocks:msft", "2024-03-05T14:45:00Z"), stock, now, false},
        {quote("Stocks:MSFT", "2024-03-05T14:45:00Z", 101.5, "usd"), stock, now, false},
        {quote("Stocks:MSFT", "2024-03-05T14:45:00Z", 0), stock, now, false},
        {quote("Stocks:MSFT", "2024-03-05T14:45:00Z", -1), stock, now, false},
        {quote("Stocks:MSFT", "2024-03-05T14:45:00Z", inf), stock, now, false},
        {quote("Stocks:MSFT", "2024-03-05T14:45:00Z", std::nan("")), stock, now, false},
        {quote("Stocks:MSFT", "2024-03-05T14:45:00Z", 5e-324), stock, now, true},
        {quote("Stocks:MSFT", "2024-03-05"), stock, now, false},
        {quote("Stocks:MSFT", "2024-03-06T01:01:00Z"), stock, now, true},          // 60 s ahead
        {quote("Stocks:MSFT", "2024-03-06T01:01:01Z"), stock, now, false},         // 61 s ahead
        {quote("Stocks:MSFT", "2024-03-05T14:45:00Z"), stock, utc("2024-03-12", 13.75), true},  // 6 d 23 h old
        {quote("Stocks:MSFT", "2024-03-05T14:45:00Z"), stock, utc("2024-03-12", 14.75), false}, // 7 days old
        {quote("Crypto:BTC", "2024-03-06T00:00:01Z"), coin, now, true},
        {quote("Crypto:BTC", "2024-03-06T00:00:00Z"), coin, now, false},
        {quote("Crypto:BTC", "2024-03-05T23:00:00Z"), coin, now, false},
        {quote("Indexes:SPX", "2024-03-05T14:45:00Z"), index, now, false},
        {quote("Commodities:GC=F", "2024-03-05T14:45:00Z"), metal, now, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.quote.usable(c.asset, c.now), c.usable) << c.quote.assetID << " " << c.quote.quotedAt << " "
                                                            << c.quote.price;

    // With no bars there is nothing to compare against, so a quote that passes every other check
    // is still refused.
    Asset empty = stock;
    empty.bars.clear();
    EXPECT_FALSE(quote("Stocks:MSFT", "2024-03-05T14:45:00Z").usable(empty, now));
}

// Decoding needs all five snake_case keys and a numeric price; an unknown key such as extra is
// ignored, and anything else throws Json::exception.
TEST(MarketQuote, DecodesReportRowsStrictly) {
    const auto row = Json::parse(R"({"asset_id":"Crypto:BTC","price":64000,"currency":"USD",
                                     "quoted_at":"2024-03-06T00:00:01Z","source":"CoinGecko","extra":true})");
    EXPECT_EQ(row.get<MarketQuote>(), (MarketQuote{"Crypto:BTC", 64000, "USD", "2024-03-06T00:00:01Z", "CoinGecko"}));
    // Each pass removes one key from a fresh copy of the row, so exactly one key is missing per
    // check.
    for (const char* key : {"asset_id", "price", "currency", "quoted_at", "source"}) {
        auto missing = row;
        missing.erase(key);
        EXPECT_THROW(missing.get<MarketQuote>(), Json::exception) << key;
    }
    // A price sent as text is rejected rather than converted.
    auto textPrice = row;
    textPrice["price"] = "64000";
    EXPECT_THROW(textPrice.get<MarketQuote>(), Json::exception);
}

} // namespace
} // namespace quorla
