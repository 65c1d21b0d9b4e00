/*
 * Checks AlphaVantage::fetch and AlphaVantage::decode against a local HTTP server that plays the
 * provider's /query endpoint. The tests cover the request built for each asset class, the asset
 * decoded from the reply, the message for each refusal or bad reply, and the rule that no error
 * text shows the key. A test sets the reply on ProviderServer, calls fetch or error, then reads
 * back the recorded target or request count. The handler runs on the server's own thread, so the
 * reply and the records are shared under one mutex.
 */
#include "Acquisition/AlphaVantage.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace quorla {
namespace {

// Plays the provider's "/query" endpoint: answers with whatever body the test set and records the query.
class ProviderServer {
public:
    ProviderServer() {
        // The handler is registered before start, so it is in place for the first request.
        server_.server().Get("/query", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            ++requests_;
            lastTarget_ = request.target;
            // With no reply set, the handler answers 200 with an empty body.
            response.status = status_;
            response.set_content(body_, "application/json");
        });
        server_.start();
    }
    // A new reply is used from the next request on.
    void reply(std::string body, int status = 200) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
        status_ = status;
    }
    int requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string lastTarget() {
        std::lock_guard lock(mutex_);
        return lastTarget_;
    }
    Asset fetch(std::string_view symbol, std::string_view name, AssetClass category, std::string_view key) {
        // The real CurlHttpClient is pointed at the loopback server's address, so each fetch makes
        // a real HTTP round trip.
        return AlphaVantage::fetch(symbol, name, category, key, client_, server_.url());
    }
    std::string error(std::string_view symbol, AssetClass category, std::string_view key) {
        // Only DataError becomes a returned message; "(fetched)" means the fetch succeeded. Any
        // other exception, such as HttpError or a JSON parse error, passes straight through to the
        // test.
        try {
            fetch(symbol, "", category, key);
        } catch (const DataError& error) {
            return error.what();
        }
        return "(fetched)";
    }

private:
    test::LoopbackServer server_;
    CurlHttpClient client_;
    // Guards body_, status_, requests_ and lastTarget_, which the test thread and the handler
    // thread both touch.
    std::mutex mutex_;
    std::string body_;
    int status_ = 200;
    int requests_ = 0;
    std::string lastTarget_;
};

// The dates are out of order and each adjusted close differs from its close, so the test can see
// that bars are sorted ascending and that the adjusted close is used.
const char* kStockReply = R"j({
  "Meta Data": {"1. Information": "Daily Time Series with Splits and Dividend Events", "2. Symbol": "IBM",
                "3. Last Refreshed": "2017-05-16", "4. Output Size": "Full size", "5. Time Zone": "US/Eastern"},
  "Time Series (Daily)": {
    "2017-05-16": {"1. open": "153.0000", "2. high": "153.5300", "3. low": "151.6200", "4. close": "152.4400",
                   "5. adjusted close": "121.3120", "6. volume": "3410300", "7. dividend amount": "0.0000",
                   "8. split coefficient": "1.0"},
    "2017-05-12": {"1. open": "153.0000", "2. high": "153.5500", "3. low": "151.8000", "4. close": "153.2500",
                   "5. adjusted close": "121.9566", "6. volume": "2816900", "7. dividend amount": "0.0000",
                   "8. split coefficient": "1.0"},
    "2017-05-15": {"1. open": "153.8000", "2. high": "154.3500", "3. low": "152.7000", "4. close": "153.0300",
                   "5. adjusted close": "121.7815", "6. volume": "3393000", "7. dividend amount": "0.0000",
                   "8. split coefficient": "1.0"}}})j";

TEST(AlphaVantage, RefusesBeforeAnyTraffic) {
    ProviderServer provider;
    const std::string indexMessage =
        "Import index histories as daily CSV. The stock endpoint does not provide a verified index feed.";
    // An empty key is refused before the asset class is checked: SPX as an index with no key gets
    // the key message, not the index message.
    EXPECT_EQ(provider.error("SPX", AssetClass::indexes, ""), "Add your Alpha Vantage API key in Data Library.");
    EXPECT_EQ(provider.error("IBM", AssetClass::stocks, ""), "Add your Alpha Vantage API key in Data Library.");
    EXPECT_EQ(provider.error("SPX", AssetClass::indexes, "KEY"), indexMessage);
    EXPECT_EQ(provider.error("COPPER", AssetClass::commodities, "KEY"),
              "Daily commodity feeds support WTI, BRENT and NATURAL_GAS. Import daily CSV histories for other "
              "commodities.");
    // A request count of zero shows that every refusal happens before any network traffic.
    EXPECT_EQ(provider.requests(), 0);
}

TEST(AlphaVantage, DownloadsAStockHistoryWithTheUsersKey) {
    ProviderServer provider;
    provider.reply(kStockReply);
    // The symbol is trimmed and uppercased to IBM. The key is percent-encoded: space becomes %20,
    // & becomes %26, = becomes %3D and / becomes %2F.
    const auto asset = provider.fetch(" ibm\n", "", AssetClass::stocks, "k y&=/");
    EXPECT_EQ(provider.lastTarget(), "/query?apikey=k%20y%26%3D%2F&function=TIME_SERIES_DAILY_ADJUSTED&symbol=IBM"
                                     "&outputsize=full");
    EXPECT_EQ(asset.id(), "Stocks:IBM");
    // An empty name falls back to the symbol.
    EXPECT_EQ(asset.name, "IBM");
    EXPECT_EQ(asset.currency, "USD");
    EXPECT_EQ(asset.source, "Alpha Vantage");
    EXPECT_EQ(asset.adjustment, "Split & dividend adjusted");
    EXPECT_FALSE(asset.providerSymbol);
    EXPECT_FALSE(asset.fetchedAt);
    ASSERT_EQ(asset.bars.size(), 3u);
    // The first bar is 2017-05-12 with its adjusted close, 121.9566, not its close of 153.25.
    EXPECT_EQ(asset.bars[0], (PriceBar{*Dates::parse("2017-05-12"), 121.9566}));
    EXPECT_EQ(Dates::string(asset.bars[2].date), "2017-05-16");

    const auto sample = provider.fetch("IBM", "International Business Machines", AssetClass::stocks,
                                       AlphaVantage::kPublicSampleKey);
    EXPECT_EQ(sample.source, "Alpha Vantage · public sample");
    EXPECT_EQ(sample.name, "International Business Machines");
}

TEST(AlphaVantage, CryptoAndCommodityRequestsAndReplies) {
    ProviderServer provider;
    // On the second day both "4. close" and "4a. close (USD)" are present, and the expected
    // 42848.2 shows that "4. close" wins. The first day has only "4a. close (USD)".
    provider.reply(R"j({"Meta Data": {"1. Information": "Daily Prices and Volumes for Digital Currency"},
        "Time Series (Digital Currency Daily)": {
          "2024-01-02": {"1a. open (USD)": "44187.1", "4a. close (USD)": "44950.4", "5. volume": "1"},
          "2024-01-03": {"4. close": "42848.2", "4a. close (USD)": "1.0"}}})j");
    const auto bitcoin = provider.fetch("btc", "Bitcoin", AssetClass::crypto, "KEY");
    EXPECT_EQ(provider.lastTarget(), "/query?apikey=KEY&function=DIGITAL_CURRENCY_DAILY&symbol=BTC&market=USD");
    EXPECT_EQ(bitcoin.adjustment, "Unadjusted close");
    ASSERT_EQ(bitcoin.bars.size(), 2u);
    EXPECT_EQ(bitcoin.bars[0].close, 44950.4);
    EXPECT_EQ(bitcoin.bars[1].close, 42848.2);

    // The "." value on 2024-01-01 is dropped and the rest are sorted, so 2024-01-02 comes first
    // and two bars remain.
    provider.reply(R"j({"name": "Crude Oil Prices WTI", "interval": "daily", "unit": "dollars per barrel",
        "data": [{"date": "2024-01-03", "value": "72.70"}, {"date": "2024-01-01", "value": "."},
                 {"date": "2024-01-02", "value": "70.38"}]})j");
    const auto oil = provider.fetch("wti", "WTI crude", AssetClass::commodities, "KEY");
    EXPECT_EQ(provider.lastTarget(), "/query?apikey=KEY&function=WTI&interval=daily");
    EXPECT_EQ(oil.id(), "Commodities:WTI");
    ASSERT_EQ(oil.bars.size(), 2u);
    EXPECT_EQ(Dates::string(oil.bars[0].date), "2024-01-02");

    // With the "." dropped only one observation is left, and a single bar counts as insufficient
    // history.
    provider.reply(R"j({"data": [{"date": "2024-01-01", "value": "."}, {"date": "2024-01-02", "value": "70.38"}]})j");
    EXPECT_EQ(provider.error("BRENT", AssetClass::commodities, "KEY"), "The provider returned insufficient daily history.");
}

TEST(AlphaVantage, TurnsProviderRepliesIntoMessages) {
    ProviderServer provider;
    const std::string noHistory =
        "The provider did not return daily history. Check the symbol and your plan's API access.";
    // In order, the cases show: a Note has the key masked; Error Message wins over Note;
    // Information is surfaced for crypto; an Error Message that is not text is ignored; a
    // top-level array is unexpected; stock closes must be text in "5. adjusted close"; a bad month
    // or NaN is invalid; one bar is too few; commodity rows need a valid date and a text value.
    const struct {
        std::string body;
        AssetClass category;
        std::string message;
    } cases[] = {
        {R"j({"Note": "Thank you for using Alpha Vantage! KEY123 is limited to 25 requests per day. KEY123."})j",
         AssetClass::stocks, "Thank you for using Alpha Vantage! [key] is limited to 25 requests per day. [key]."},
        {R"j({"Note": "Slow down.", "Error Message": "Invalid API call. Please retry or visit the documentation."})j",
         AssetClass::stocks, "Invalid API call. Please retry or visit the documentation."},
        {R"j({"Information": "The KEY123 API key is for demo purposes only."})j", AssetClass::crypto,
         "The [key] API key is for demo purposes only."},
        {R"j({"Error Message": 42, "Time Series (Daily)": {}})j", AssetClass::stocks,
         "The provider returned insufficient daily history."},
        {"[]", AssetClass::stocks, "Unexpected provider response."},
        {R"j({"Meta Data": {}})j", AssetClass::stocks, noHistory},
        {R"j({"Time Series (Daily)": {"2024-01-02": {"4. close": 5}}})j", AssetClass::stocks, noHistory},
        {R"j({"Time Series (Daily)": {"2024-01-02": {"4. close": "153.2"}, "2024-01-03": {"4. close": "1"}}})j",
         AssetClass::stocks, "Missing or invalid daily close in provider response."},
        {R"j({"Time Series (Daily)": {"2024-13-02": {"5. adjusted close": "1"}}})j", AssetClass::stocks,
         "Missing or invalid daily close in provider response."},
        {R"j({"Time Series (Daily)": {"2024-01-02": {"5. adjusted close": "NaN"}}})j", AssetClass::stocks,
         "Missing or invalid daily close in provider response."},
        {R"j({"Time Series (Daily)": {"2024-01-02": {"5. adjusted close": "1"}}})j", AssetClass::stocks,
         "The provider returned insufficient daily history."},
        {R"j({"data": [{}]})j", AssetClass::commodities, "Malformed commodity observation."},
        {R"j({"data": [{"date": "2024-01-02"}]})j", AssetClass::commodities, "Malformed commodity observation."},
        {R"j({"data": [{"date": "Jan 2", "value": "1"}]})j", AssetClass::commodities, "Malformed commodity observation."},
        {R"j({"data": [{"date": "2024-01-02", "value": "n/a"}]})j", AssetClass::commodities, "Invalid commodity close."},
        {R"j({"data": [{"date": "2024-01-02", "value": 70.1}]})j", AssetClass::commodities, noHistory},
    };
    for (const auto& c : cases) {
        provider.reply(c.body);
        // WTI is used for commodity cases so the supported-feed check passes and the reply itself
        // is tested.
        const auto symbol = c.category == AssetClass::commodities ? "WTI" : "IBM";
        // KEY123 is also the key inside the notices, so masking is checked here too.
        EXPECT_EQ(provider.error(symbol, c.category, "KEY123"), c.message) << c.body;
    }
}

// A notice may echo the request, whose address carries the key percent-encoded, or change the key's case.
TEST(AlphaVantage, NoticesHideTheKeyInEveryForm) {
    // The key holds +, /, = and a space, so every way of encoding those characters can be tried.
    const std::string key = "K+y/Z=9 x";
    const struct {
        std::string notice;
        std::string shown;
    } cases[] = {
        {"Key K+y/Z=9 x is invalid.", "Key [key] is invalid."},
        {"GET /query?apikey=K%2By%2FZ%3D9%20x&function=X", "GET /query?apikey=[key]&function=X"},
        {"apikey=K%2by%2fZ%3d9%20x", "apikey=[key]"},
        {"apikey=k%2by%2fz%3d9%20x", "apikey=[key]"},
        {"APIKEY=K%2BY%2FZ%3D9%20X", "APIKEY=[key]"},
        {"apikey=K%2By%2FZ%3D9+x", "apikey=[key]"},
        {"apikey=K+y%2FZ=9%20x", "apikey=[key]"},
        {"key k+y/z=9 x, again K+Y/Z=9 X.", "key [key], again [key]."},
        {"%4B+y/Z=9 x", "[key]"},
        {"K+y/Z=9x and K+y/Z=9 and K%2By", "K+y/Z=9x and K+y/Z=9 and K%2By"},
    };
    for (const auto& c : cases) {
        const auto body = Json{{"Information", c.notice}}.dump();
        try {
            // decode is expected to throw for every notice; getting past this call is a failure.
            AlphaVantage::decode(body, "IBM", "", AssetClass::stocks, key);
            ADD_FAILURE() << c.notice;
        } catch (const DataError& error) {
            EXPECT_EQ(std::string(error.what()), c.shown) << c.notice;
        }
    }

    // The provider echoing the very request it received.
    test::LoopbackServer echo;
    // The echo server puts its own request target into a Note, and that target carries the key
    // exactly as curl encoded it.
    echo.server().Get("/query", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(Json{{"Note", "Request " + request.target + " is over the limit."}}.dump(),
                             "application/json");
    });
    echo.start();
    CurlHttpClient client;
    try {
        AlphaVantage::fetch("IBM", "IBM", AssetClass::stocks, key, client, echo.url());
        ADD_FAILURE() << "the notice was not raised";
    } catch (const DataError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Request /query?apikey=[key]&function=TIME_SERIES_DAILY_ADJUSTED&symbol=IBM&outputsize=full is over "
                  "the limit.");
    }
}

TEST(AlphaVantage, TakesTheFirstListedSeries) {
    ProviderServer provider;
    provider.reply(R"j({"Time Series (Weekly)": {"2024-01-05": {"5. adjusted close": "1"},
                                                 "2024-01-12": {"5. adjusted close": "2"}},
                       "Time Series (Daily)": {"2024-01-02": {"5. adjusted close": "9"}}})j");
    // The weekly series, listed first with two bars, is used even though a daily series follows
    // it.
    EXPECT_EQ(provider.fetch("IBM", "IBM", AssetClass::stocks, "KEY").bars.size(), 2u);
}

TEST(AlphaVantage, FailuresNeverRevealTheKey) {
    ProviderServer provider;
    // A 503 gives a generic HTTP message whatever the body says, so the body's text never reaches
    // the user.
    provider.reply(R"j({"Error Message": "bad"})j", 503);
    EXPECT_EQ(provider.error("IBM", AssetClass::stocks, "KEY123"), "The data provider returned an HTTP error. Try again later.");
    provider.reply("not json", 200);
    // A body that is not JSON throws Json::parse_error, not DataError, which error() would let
    // through, so EXPECT_THROW is used instead.
    EXPECT_THROW(provider.fetch("IBM", "IBM", AssetClass::stocks, "KEY123"), Json::parse_error);

    CurlHttpClient client;
    // Nothing listens on this port, so the connection fails and an HttpError is raised, whose text
    // must not contain the key.
    const auto closed = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    try {
        AlphaVantage::fetch("IBM", "IBM", AssetClass::stocks, "SECRET-KEY-42", client, closed);
        ADD_FAILURE() << "a closed port answered";
    } catch (const HttpError& error) {
        EXPECT_EQ(std::string(error.what()).find("SECRET-KEY-42"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace quorla
