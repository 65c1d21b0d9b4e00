#include "Acquisition/YahooFinance.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace quorla {
namespace {

Date utc(const char* day, double secondsIntoDay = 0) { return Dates::parse(day)->addingSeconds(secondsIntoDay); }
double unixAt(const char* day, double hours) { return utc(day, hours * 3600).unixSeconds(); }

const MarketSymbol kStock("MSFT", "Microsoft", AssetClass::stocks);
const MarketSymbol kIndex("SPX", "S&P 500", AssetClass::indexes, "^GSPC");
const MarketSymbol kCrypto("BTC", "Bitcoin", AssetClass::crypto, "BTC-USD");

// A chart reply in the endpoint's layout; `edit` adjusts the parsed form before it is written.
struct Chart {
    std::string type = "EQUITY";
    std::string zone = "America/New_York";
    Json timestamps = Json::array();
    Json close = Json::array();
    std::optional<Json> adjclose;

    std::string body(const std::function<void(Json&)>& edit = {}) const {
        Json meta = {{"currency", "USD"}, {"instrumentType", type}, {"exchangeTimezoneName", zone},
                     {"dataGranularity", "1d"}};
        Json indicators = {{"quote", Json::array({{{"close", close}, {"volume", Json::array()}}})}};
        if (adjclose) indicators["adjclose"] = Json::array({{{"adjclose", *adjclose}}});
        Json root = {{"chart", {{"result", Json::array({{{"meta", meta}, {"timestamp", timestamps},
                                                        {"indicators", indicators}}})},
                                {"error", nullptr}}}};
        if (edit) edit(root);
        return root.dump();
    }
};

// Three New York trading days opening at 13:30 UTC.
Chart threeStockDays() {
    Chart chart;
    chart.timestamps = {unixAt("2024-03-04", 13.5), unixAt("2024-03-05", 13.5), unixAt("2024-03-06", 13.5)};
    chart.close = {100.0, 101.0, 102.0};
    chart.adjclose = Json{99.0, 100.0, 101.0};
    return chart;
}

std::string decodeError(const std::string& body, const MarketSymbol& symbol, Date now) {
    try {
        YahooFinance::decode(body, symbol, now);
    } catch (const DataError& error) {
        return error.what();
    }
    return "(decoded)";
}

TEST(YahooRequest, AsksForACenturyOfDailyHistoryWithEncodedSymbol) {
    const Date now = Date::fromUnixSeconds(1748867696.7);
    const auto request = YahooFinance::request(kIndex, now);
    EXPECT_EQ(request.url, "https://query1.finance.yahoo.com/v8/finance/chart/%5EGSPC?period1=-1406892303"
                           "&period2=1748867696&interval=1d&events=div,splits&includeAdjustedClose=true");
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.idleTimeout, 45);
    ASSERT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(request.headers[0].name, "User-Agent");
    EXPECT_EQ(request.headers[0].value, "OrvanelLumet/1.4 personal-market-research");
    EXPECT_EQ(request.headers[1].value, "application/json");

    const struct {
        const char* yahoo;
        const char* path;
    } paths[] = {{"GC=F", "/GC=F?"}, {"BRK-B", "/BRK-B?"}, {"BTC-USD", "/BTC-USD?"}, {"0700.HK", "/0700.HK?"},
                 {"A/B", "/A%2FB?"}, {"A B?#", "/A%20B%3F%23?"}};
    for (const auto& c : paths)
        EXPECT_NE(YahooFinance::request(MarketSymbol("X", "X", AssetClass::stocks, c.yahoo), now).url.find(c.path),
                  std::string::npos)
            << c.yahoo;
}

TEST(YahooRequest, Period1TruncatesTowardZeroBefore1970) {
    const auto request = YahooFinance::request(kStock, Date::fromUnixSeconds(1e9 + 0.9), "http://127.0.0.1:9");
    // 2001-09-09T01:46:40.9Z minus 100 years is 1901-09-09T01:46:40.9Z = -2155759999.1 s.
    EXPECT_NE(request.url.find("http://127.0.0.1:9/v8/finance/chart/MSFT?period1=-2155759999&period2=1000000000&"),
              std::string::npos)
        << request.url;
}

TEST(YahooDecode, BuildsTheAssetFromCompletedRows) {
    const auto asset = YahooFinance::decode(threeStockDays().body(), kStock, utc("2024-03-07", 12 * 3600));
    EXPECT_EQ(asset.id(), "Stocks:MSFT");
    EXPECT_EQ(asset.currency, "USD");
    EXPECT_EQ(asset.source, "Yahoo Finance");
    EXPECT_EQ(asset.adjustment, "Yahoo adjusted close");
    EXPECT_EQ(asset.providerSymbol, "MSFT");
    EXPECT_EQ(asset.fetchedAt, utc("2024-03-07", 12 * 3600));
    EXPECT_EQ(asset.exchangeTimezone, "America/New_York");
    EXPECT_EQ(asset.skippedObservations, 0);
    EXPECT_FALSE(asset.isDemo);
    ASSERT_EQ(asset.bars.size(), 3u);
    EXPECT_EQ(asset.bars[0], (PriceBar{utc("2024-03-04"), 99.0, {}, {}, {}, 100.0, 99.0, {}}));
}

TEST(YahooDecode, DropsTheRunningExchangeDayWithoutCountingIt) {
    const auto body = threeStockDays().body();
    // 2024-03-06 18:00 UTC is still 2024-03-06 in New York: the last row is not complete.
    const auto during = YahooFinance::decode(body, kStock, utc("2024-03-06", 18 * 3600));
    EXPECT_EQ(during.bars.size(), 2u);
    EXPECT_EQ(during.skippedObservations, 0);
    // 04:59 UTC on the 7th is still the 6th in New York; 05:00 UTC is the 7th there.
    EXPECT_EQ(YahooFinance::decode(body, kStock, utc("2024-03-07", 4 * 3600 + 59 * 60)).bars.size(), 2u);
    EXPECT_EQ(YahooFinance::decode(body, kStock, utc("2024-03-07", 5 * 3600)).bars.size(), 3u);
}

TEST(YahooDecode, SkipsRowsWithoutUsablePricesAndCountsThem) {
    auto chart = threeStockDays();
    chart.timestamps.push_back(unixAt("2024-03-07", 13.5));
    chart.timestamps.push_back(unixAt("2024-03-08", 13.5));
    // A missing raw close, a missing adjusted close and a price sent as text each drop their row.
    chart.close = {100.0, nullptr, 102.0, 103.0, 104.0};
    chart.adjclose = Json{99.0, 100.0, nullptr, "101", 103.0};
    const auto asset = YahooFinance::decode(chart.body(), kStock, utc("2024-03-10"));
    ASSERT_EQ(asset.bars.size(), 2u);
    EXPECT_EQ(Dates::string(asset.bars[1].date), "2024-03-08");
    EXPECT_EQ(asset.skippedObservations, 3);
}

TEST(YahooDecode, NonStocksKeepTheRawCloseAndStoreTheAdjustedOne) {
    auto chart = threeStockDays();
    chart.type = "INDEX";
    const auto asset = YahooFinance::decode(chart.body(), kIndex, utc("2024-03-09"));
    EXPECT_EQ(asset.adjustment, "Unadjusted close");
    EXPECT_EQ(asset.bars[1].close, 101.0);
    EXPECT_EQ(asset.bars[1].adjustedClose, 100.0);

    chart.adjclose = Json{99.0, 100.0};
    EXPECT_EQ(decodeError(chart.body(), kIndex, utc("2024-03-09")), "Yahoo adjusted history is incomplete.");
    chart.adjclose.reset();
    EXPECT_EQ(YahooFinance::decode(chart.body(), kIndex, utc("2024-03-09")).bars[0].adjustedClose, std::nullopt);
}

TEST(YahooDecode, DatesBarsByTheExchangeCalendarDay) {
    Chart chart;
    chart.type = "INDEX";
    chart.zone = "Australia/Brisbane"; // ten hours ahead of UTC all year
    // 23:00 UTC is 09:00 of the next local day; bars come out ascending whatever the reply's order.
    chart.timestamps = {unixAt("2024-03-05", 23), unixAt("2024-03-03", 23), unixAt("2024-03-04", 23)};
    chart.close = {3.0, 1.0, 2.0};
    const auto asset = YahooFinance::decode(chart.body(), kIndex, utc("2024-03-08"));
    ASSERT_EQ(asset.bars.size(), 3u);
    EXPECT_EQ(Dates::string(asset.bars[0].date), "2024-03-04");
    EXPECT_EQ(asset.bars[0].close, 1.0);
    EXPECT_EQ(Dates::string(asset.bars[2].date), "2024-03-06");
    EXPECT_EQ(asset.bars[2].close, 3.0);
}

TEST(YahooDecode, DuplicateDaysFailUnlessOneRowWasSkipped) {
    auto chart = threeStockDays();
    chart.timestamps[2] = unixAt("2024-03-05", 19); // same New York day as row 2
    EXPECT_EQ(decodeError(chart.body(), kStock, utc("2024-03-09")), "Yahoo returned duplicate daily observations.");
    chart.adjclose = Json{99.0, nullptr, 101.0};
    EXPECT_EQ(YahooFinance::decode(chart.body(), kStock, utc("2024-03-09")).bars.size(), 2u);
}

TEST(YahooDecode, RefusesWhatItCannotTrust) {
    const Date now = utc("2024-03-09");
    const auto base = threeStockDays();
    auto index = base;
    index.type = "INDEX";
    auto withoutAdjusted = base;
    withoutAdjusted.adjclose.reset();
    auto shortClose = base;
    shortClose.close = {100.0, 101.0};
    auto oneRow = base;
    oneRow.timestamps = {unixAt("2024-03-04", 13.5)};
    oneRow.close = {100.0};
    oneRow.adjclose = Json{100.0};
    auto empty = base;
    empty.timestamps = Json::array();
    empty.close = Json::array();
    empty.adjclose = Json::array();
    auto ancient = base;
    ancient.timestamps[0] = -1e15;
    const auto meta = [](const char* key, Json value) {
        return [=](Json& root) { root["chart"]["result"][0]["meta"][key] = value; };
    };
    const auto result = [](Json value) { return [=](Json& root) { root["chart"]["result"] = value; }; };

    const struct {
        std::string body;
        MarketSymbol symbol;
        std::string message;
    } cases[] = {
        {"[1,2]", kStock, "Yahoo returned an unexpected response for MSFT."},
        {R"({"chart":[]})", kStock, "Yahoo returned an unexpected response for MSFT."},
        {base.body([](Json& root) { root["chart"]["error"] = {{"code", "Not Found"}}; }), kStock,
         "Yahoo: symbol unavailable"},
        {base.body([](Json& root) { root["chart"]["error"] = {{"description", "No data found"}}; }), kStock,
         "Yahoo: No data found"},
        {base.body(result(nullptr)), kStock, "Yahoo returned no daily prices for MSFT."},
        {base.body(result(Json::array())), kStock, "Yahoo returned no daily prices for MSFT."},
        {base.body([](Json& root) { root["chart"]["result"][0]["timestamp"][1] = nullptr; }), kStock,
         "Yahoo returned no daily prices for MSFT."},
        {base.body([](Json& root) { root["chart"]["result"][0]["indicators"]["quote"] = Json::array(); }), kStock,
         "Yahoo returned no daily prices for MSFT."},
        {base.body(meta("dataGranularity", "1wk")), kStock,
         "Yahoo did not return daily granularity; existing history was retained."},
        {index.body(), kStock,
         "MSFT is a Yahoo INDEX, which does not match Stocks. Choose the correct category; ETF proxies should not "
         "be labeled as their underlying asset."},
        {withoutAdjusted.body(), kStock, "Adjusted stock history is missing; refusing to mix raw and adjusted prices."},
        {base.body(meta("exchangeTimezoneName", "Mars/Olympus")), kStock,
         "Yahoo exchange timezone is missing or invalid."},
        {base.body(meta("exchangeTimezoneName", 5)), kStock, "Yahoo exchange timezone is missing or invalid."},
        {shortClose.body(), kStock, "Yahoo timestamp and close arrays have different lengths."},
        {ancient.body(), kStock, "Invalid observation date."},
        {oneRow.body(), kStock, "Yahoo returned insufficient completed daily observations."},
        {empty.body(), kStock, "Yahoo returned insufficient completed daily observations."},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeError(c.body, c.symbol, now), c.message) << c.body;

    // A missing instrument type is accepted; a body that is not JSON fails with the parser's own error.
    EXPECT_EQ(YahooFinance::decode(base.body([](Json& root) { root["chart"]["result"][0]["meta"].erase("instrumentType"); }),
                                   kStock, now)
                  .bars.size(),
              3u);
    EXPECT_THROW(YahooFinance::decode("<html>rate limited</html>", kStock, now), Json::parse_error);
}

// Recorded-format replies served over loopback HTTP, as the download queue fetches them.
TEST(YahooOverHttp, DecodesRecordedReplies) {
    test::LoopbackServer server;
    server.server().Get(R"(/v8/finance/chart/(.+))", [](const httplib::Request& request, httplib::Response& response) {
        static const std::map<std::string, std::string> files{
            {"MSFT", "us-stock-MSFT.json"},   {"^SSMI", "non-us-index-SSMI.json"}, {"GC=F", "future-GC.json"},
            {"BTC-USD", "crypto-BTC.json"},   {"SPY", "etf-SPY.json"},             {"DUP", "duplicate-days-MSFT.json"},
            {"NOPE", "error-unknown-symbol.json"}};
        const auto file = files.find(request.matches[1]);
        if (file == files.end()) {
            response.status = 404;
            return;
        }
        response.set_content(test::readFile(test::fixturePath("yahoo/" + file->second)), "application/json");
    });
    server.start();
    CurlHttpClient client;

    const struct {
        MarketSymbol symbol;
        Date now;
        std::size_t bars;
        std::int64_t skipped;
        std::string error;
    } cases[] = {
        {MarketSymbol("MSFT", "Microsoft", AssetClass::stocks), utc("2016-06-21", 18 * 3600), 22, 2, ""},
        {MarketSymbol("SSMI", "Swiss Market Index", AssetClass::indexes, "^SSMI"), utc("2012-06-29", 12 * 3600), 20, 0, ""},
        {MarketSymbol("GC=F", "Gold · Yahoo futures", AssetClass::commodities), utc("2012-11-29", 12 * 3600), 20, 0, ""},
        {MarketSymbol("BTC", "Bitcoin", AssetClass::crypto, "BTC-USD"), utc("2020-03-25", 12 * 3600), 24, 0, ""},
        {MarketSymbol("SPY", "S&P 500", AssetClass::indexes), utc("2020-03-20"), 0, 0,
         "SPY is a Yahoo ETF, which does not match Indexes. Choose the correct category; ETF proxies should not be "
         "labeled as their underlying asset."},
        {MarketSymbol("DUP", "Microsoft", AssetClass::stocks), utc("2016-06-01"), 0, 0,
         "Yahoo returned duplicate daily observations."},
        {MarketSymbol("NOPE", "Nothing", AssetClass::stocks), utc("2016-06-01"), 0, 0,
         "Yahoo: No data found, symbol may be delisted"},
    };
    for (const auto& c : cases) {
        const auto response = client.send(YahooFinance::request(c.symbol, c.now, server.url()));
        ASSERT_EQ(response.status, 200) << c.symbol.yahoo;
        if (!c.error.empty()) {
            EXPECT_EQ(decodeError(response.body, c.symbol, c.now), c.error);
            continue;
        }
        const auto asset = YahooFinance::decode(response.body, c.symbol, c.now);
        EXPECT_EQ(asset.bars.size(), c.bars) << c.symbol.yahoo;
        EXPECT_EQ(asset.skippedObservations, c.skipped) << c.symbol.yahoo;
        EXPECT_LT(asset.bars.back().date, Dates::startOfDay(c.now)) << c.symbol.yahoo;
    }

    const auto gold = YahooFinance::decode(client.send(YahooFinance::request(cases[2].symbol, cases[2].now, server.url())).body,
                                           cases[2].symbol, cases[2].now);
    EXPECT_EQ(gold.adjustment, "Yahoo futures close · roll not adjusted");
    EXPECT_EQ(Dates::string(gold.bars.front().date), "2012-11-01"); // 05:00 UTC is midnight in New York
    EXPECT_EQ(gold.bars.front().adjustedClose, std::nullopt);
}

} // namespace
} // namespace quorla
