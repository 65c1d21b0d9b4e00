/*
 * Exercises the onchain report and detail decoders and the rules applied to a decoded token.
 * Fixture files supply a realistic report and two detail replies. minimalRow builds the smallest
 * row the decoder accepts, and reportWith wraps one row in a report; tests change those JSON
 * trees, dump them to text and decode the text. Every failure must surface as a DataError whose
 * message names the broken key, and the later tests feed truncated, swapped, random, deeply nested
 * and oversized input to hold that line. A final group checks staleness, microcap-universe
 * membership, pool links and per-timeframe analysis lookup on a token.
 */
#include "Acquisition/OnchainRecords.hpp"

#include "Store/DataError.hpp"
#include "Support/Json.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace quorla {
namespace {

// Parses a file under the onchain fixture folder; tests dump it back to text before decoding.
Json fixture(const char* name) { return Json::parse(test::readFile(test::fixturePath(std::string("onchain/") + name))); }

// The smallest well-formed row: every required key, no optional one.
Json minimalRow(const std::string& id = "solana:A") {
    return {{"id", id},          {"network", "solana"},    {"address", "A"},      {"poolAddress", "P"},
            {"name", "Name"},    {"symbol", "SYM"},        {"dex", "raydium"},    {"createdAt", "2026-01-01T00:00:00Z"},
            {"observedAt", "2026-12-14T11:00:00Z"},        {"valuationBasis", "Market cap"},
            {"buys", 1},         {"sells", 2},             {"stale", false},      {"candles", Json::array()},
            {"analyses", Json::array({{{"timeframe", "1H"}, {"status", "Quiet"}, {"signals", Json::array()},
                                       {"metrics", Json::object()}, {"levels", Json::array()}}})},
            {"risk", {{"eligible", true}, {"blocked", Json::array()}, {"warnings", Json::array()},
                      {"mintAuthority", "none"}, {"freezeAuthority", "none"}, {"honeypot", "not_flagged"}}}};
}

Json reportWith(Json row) {
    // servedAt and networks are filled, so only the row varies between cases.
    return {{"servedAt", "2026-12-14T12:00:00Z"}, {"networks", Json::array()}, {"rows", Json::array({std::move(row)})}};
}

// The DataError text of decoding the report, empty when it decodes.
std::string reportFailure(std::string_view bytes) {
    // dataErrorOf yields an empty string when decoding succeeds, so an empty result means the
    // bytes were accepted.
    return test::dataErrorOf([&] { decodeOnchainReport(bytes); });
}

TEST(OnchainRecords, RealShapedReportDecodesEveryChainAndSetup) {
    const auto report = decodeOnchainReport(fixture("report.json").dump());
    // The served time comes back with milliseconds, so decoding normalises the timestamp rather
    // than copying the text.
    EXPECT_EQ(report.servedAt, "2026-12-14T12:00:00.000Z");
    ASSERT_EQ(report.networks.size(), 4u);
    EXPECT_EQ(report.networks[0].coverage->catalogued, 1200);
    EXPECT_EQ(report.networks[0].coverage->awaitingHistory, 14);
    // A null count inside coverage decodes to nullopt, which differs from a network whose coverage
    // is absent.
    EXPECT_EQ(report.networks[1].coverage->catalogued, std::nullopt); // null
    EXPECT_EQ(report.networks[1].coverage->eligible, 80);
    EXPECT_EQ(report.networks[2].error, "Provider rate limit reached");
    EXPECT_EQ(report.networks[2].updatedAt, std::nullopt);
    EXPECT_EQ(report.networks[3].network, "ethereum");
    EXPECT_EQ(report.networks[3].coverage, std::nullopt);

    // Ten rows, of which the last repeats the first id: the first copy stays.
    ASSERT_EQ(report.rows.size(), 9u);
    const auto& first = report.rows[0];
    EXPECT_EQ(first.name, "Peanut Protocol");
    EXPECT_EQ(first.buys, 1532);
    EXPECT_EQ(first.analyses.size(), 2u);
    // analysis returns a pointer into analyses, here to the second entry.
    EXPECT_EQ(first.analysis("4H"), &first.analyses[1]);
    EXPECT_EQ(first.analysis("4H")->provisional, true);
    EXPECT_EQ(first.analysis("4H")->patterns, std::nullopt);
    const auto& patterns = *first.analysis("1H")->patterns;
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(patterns[0].quality, 72);
    EXPECT_EQ(patterns[0].anchors[2].label, std::nullopt);
    EXPECT_EQ(patterns[0].boundaries[1].points.size(), 2u);
    EXPECT_DOUBLE_EQ(*first.analysis("1H")->metrics.peerPercentile, 0.874);
    EXPECT_EQ(first.analysis("1H")->levels.size(), 3u);

    const auto& robin = report.rows[2];
    EXPECT_EQ(robin.change24h, std::nullopt);
    EXPECT_EQ(robin.marketCapSource, "CoinGecko verified onchain");
    EXPECT_EQ(robin.analysis("1H")->stage, std::nullopt);

    const auto& flow = report.rows[3];
    // An empty metrics object decodes to default Metrics, with every member unset.
    EXPECT_EQ(flow.analyses[0].metrics, OnchainToken::Metrics{}); // "metrics": {}
    EXPECT_EQ(flow.price, std::nullopt);
    EXPECT_EQ(flow.risk.holders, std::nullopt);
    EXPECT_EQ(flow.risk.blocked.size(), 1u);
    EXPECT_EQ(flow.risk.warnings.size(), 2u);
    // A row without analyses still decodes, with no analysis time and an empty list.
    EXPECT_EQ(report.rows[6].analyzedAt, std::nullopt);
    EXPECT_TRUE(report.rows[6].analyses.empty());
}

TEST(OnchainRecords, DetailRepliesKeepEveryCandleAsSent) {
    const auto token = decodeOnchainDetail(fixture("detail-solana.json").dump());
    EXPECT_EQ(token.id, "solana:7GCihgDB8fe6KNjn2MYtkzZcRjQy3t9GHdC8uHYmW2hr");
    // 60 hours less the missing one plus a repeated one.
    ASSERT_EQ(token.candles.size(), 60u);
    // A candle is time, open, high, low, close and volume in the order sent.
    EXPECT_EQ(token.candles[0], (std::vector<double>{1797033600, 0.0105, 0.01059152, 0.010437, 0.01052835, 4000}));
    EXPECT_EQ(token.candles[40][0], token.candles[41][0]); // hour 41 twice, after the missing hour 29
    // Hours 29 and 30 are two hours apart because the hour between them is absent, and the decoder
    // does not fill it in.
    EXPECT_EQ(token.candles[28][0] + 7200, token.candles[29][0]);
    EXPECT_EQ(decodeOnchainDetail(fixture("detail-base.json").dump()).candles.size(), 30u);

    // A detail reply that has rows but no row key is a DataError.
    EXPECT_EQ(test::dataErrorOf([] { decodeOnchainDetail(R"({"rows":[]})"); }).empty(), false);
}

TEST(OnchainRecords, ReplyFailsOnAnyBrokenValue) {
    // The decoder must accept each of these: a null price, a candle of any length, an integral
    // float for buys, null patterns, unknown keys and an empty row list.
    const std::function<void(Json&)> accepted[] = {
        [](Json& r) { r["rows"][0]["price"] = nullptr; },
        [](Json& r) { r["rows"][0]["candles"] = Json::array({{1, 2, 3, 4, 5}}); }, // any length decodes
        [](Json& r) { r["rows"][0]["buys"] = 3.0; },
        [](Json& r) { r["rows"][0]["analyses"][0]["patterns"] = nullptr; },
        [](Json& r) { r["rows"][0]["unknown"] = Json::array({1, "x"}); },
        [](Json& r) { r["rows"] = Json::array(); },
    };
    for (std::size_t i = 0; i < std::size(accepted); ++i) {
        Json report = reportWith(minimalRow());
        accepted[i](report);
        // Each case starts from a fresh minimal report, so changes never accumulate.
        EXPECT_EQ(reportFailure(report.dump()), "") << "case " << i;
    }

    // Each refused change must fail with the common lead-in and name the offending key. The
    // changes include a fractional count, text where a number or flag belongs, a null inside a
    // candle, a bare number as a candle, a non-integer pattern quality and a row that is an array.
    const struct {
        std::function<void(Json&)> change;
        const char* mentions;
    } refused[] = {
        {[](Json& r) { r.erase("rows"); }, "rows"},
        {[](Json& r) { r["rows"] = nullptr; }, "rows"},
        {[](Json& r) { r["rows"][0].erase("observedAt"); }, "observedAt"},
        {[](Json& r) { r["rows"][0]["buys"] = nullptr; }, "buys"},
        {[](Json& r) { r["rows"][0]["buys"] = 1.5; }, "buys"},
        {[](Json& r) { r["rows"][0]["sells"] = "2"; }, "sells"},
        {[](Json& r) { r["rows"][0]["stale"] = 1; }, "stale"},
        {[](Json& r) { r["rows"][0]["price"] = "0.1"; }, "price"},
        {[](Json& r) { r["rows"][0]["candles"] = Json::array({{1, 2, nullptr, 4, 5, 6}}); }, "candles"},
        {[](Json& r) { r["rows"][0]["candles"] = Json::array({1, 2}); }, "candles"},
        {[](Json& r) { r["rows"][0]["analyses"][0]["metrics"] = nullptr; }, "metrics"},
        {[](Json& r) { r["rows"][0]["analyses"][0]["metrics"]["ema12"] = true; }, "ema12"},
        {[](Json& r) { r["rows"][0]["analyses"][0]["signals"] = Json::array({1}); }, "signals"},
        {[](Json& r) { r["rows"][0]["analyses"][0]["provisional"] = 0; }, "provisional"},
        {[](Json& r) {
             r["rows"][0]["analyses"][0]["patterns"] = Json::array({{{"kind", "Wedge"}, {"direction", "Bullish"},
                                                                     {"status", "Forming"}, {"quality", 64.5},
                                                                     {"anchors", Json::array()},
                                                                     {"boundaries", Json::array()}}});
         },
         "quality"},
        {[](Json& r) { r["rows"][0]["risk"].erase("honeypot"); }, "honeypot"},
        {[](Json& r) { r["rows"][0]["risk"]["holders"] = "many"; }, "holders"},
        {[](Json& r) { r["networks"] = Json::array({{{"network", "base"}, {"coverage", {{"eligible", 2.5}}}}}); },
         "eligible"},
        {[](Json& r) { r["rows"] = Json::array({Json::array()}); }, "row"},
    };
    for (const auto& c : refused) {
        Json report = reportWith(minimalRow());
        c.change(report);
        const auto failure = reportFailure(report.dump());
        EXPECT_NE(failure.find("The onchain reply could not be read"), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.mentions), std::string::npos) << failure;
    }

    // A top-level array instead of an object fails.
    EXPECT_NE(reportFailure("[]"), "");
    const std::string id = "\"solana:\xC3\x28\"";
    // The row is cut off after its id, which is built from raw escaped bytes, and the decoder must
    // fail rather than accept it.
    EXPECT_NE(reportFailure(R"({"servedAt":"x","networks":[],"rows":[{"id":)" + id + "}]}"), "");
}

// nested(depth) puts an unknown key, extra, first in the report, holding depth-1 empty arrays
// inside one another. Counting the report object itself, the deepest bracket then sits exactly
// depth levels down, so 32 passes and 33 is refused with the fixed message.
TEST(OnchainRecords, NestingDeeperThanThirtyTwoIsRefused) {
    // Unknown keys are skipped, but not before their depth is checked.
    const auto nested = [](int depth) {
        Json report = reportWith(minimalRow());
        std::string value(static_cast<std::size_t>(depth - 1), '[');
        value += std::string(static_cast<std::size_t>(depth - 1), ']');
        std::string text = report.dump();
        // Position 1 is just after the opening brace, and the trailing comma joins the existing
        // keys.
        text.insert(1, "\"extra\":" + value + ",");
        return text;
    };
    EXPECT_EQ(reportFailure(nested(32)), "");
    EXPECT_EQ(reportFailure(nested(33)), "The onchain reply is nested more than 32 levels deep.");
    // Brackets inside strings do not count.
    Json report = reportWith(minimalRow());
    // When dumped, the quote and the backslash are escaped inside the name, so the depth count has
    // to track strings and escapes to ignore the hundred brackets.
    report["rows"][0]["name"] = std::string(100, '[') + "\"\\";
    EXPECT_EQ(reportFailure(report.dump()), "");
}

// Dereferences without a check, so callers pass only text that onchainDate reads.
Date at(const char* text) { return *onchainDate(text); }

// A token is stale when its stale flag is set, when observedAt is not a full date-time (a bare day
// or empty text), or when more than 21600 s have passed; exactly 21600 s, milliseconds included,
// is still fresh.
TEST(OnchainRecords, StalenessUniverseAndPoolLinkFollowTheirRules) {
    auto token = decodeOnchainDetail(Json{{"row", minimalRow()}}.dump());
    const struct {
        const char* observedAt;
        bool flag;
        const char* now;
        bool stale;
    } staleness[] = {
        {"2026-01-02T03:04:05.123Z", false, "2026-01-02T09:04:05.123Z", false}, // exactly 21600 s
        {"2026-01-02T03:04:05Z", false, "2026-01-02T09:04:06Z", true},          // 21601 s
        {"2026-01-02T03:04:05Z", true, "2026-01-02T03:04:05Z", true},
        {"2026-01-02", false, "2026-01-02T00:00:00Z", true},
        {"", false, "2026-01-02T00:00:00Z", true},
    };
    for (const auto& c : staleness) {
        token.observedAt = c.observedAt;
        token.stale = c.flag;
        EXPECT_EQ(token.isStale(at(c.now)), c.stale) << c.observedAt;
    }

    // In these cases membership needs a lower-case network of solana, base or robinhood, version
    // onchain-v2, a CoinGecko cap source and a market cap from 250000 to 50000000 inclusive. A
    // missing version, source or cap excludes the token, and so does the source FDV.
    const struct {
        const char* network;
        std::optional<std::string> version, source;
        std::optional<double> cap;
        bool inside;
    } universe[] = {
        {"solana", "onchain-v2", "CoinGecko global", 250000, true},
        {"base", "onchain-v2", "CoinGecko verified onchain", 50000000, true},
        {"robinhood", "onchain-v2", "CoinGecko global", 249999.99, false},
        {"robinhood", "onchain-v2", "CoinGecko global", 50000000.01, false},
        {"solana", "onchain-v2", std::nullopt, 1e6, false},
        {"solana", "onchain-v1", "CoinGecko global", 1e6, false},
        {"solana", std::nullopt, "CoinGecko global", 1e6, false},
        {"solana", "onchain-v2", "CoinGecko global", std::nullopt, false},
        {"Solana", "onchain-v2", "CoinGecko global", 1e6, false},
        {"ethereum", "onchain-v2", "CoinGecko global", 1e6, false},
        {"solana", "onchain-v2", "FDV", 1e6, false},
    };
    for (const auto& c : universe) {
        token.network = c.network;
        token.universeVersion = c.version;
        token.marketCapSource = c.source;
        token.marketCap = c.cap;
        EXPECT_EQ(token.inMicrocapUniverse(), c.inside) << c.network << " " << c.cap.value_or(-1);
    }

    // A link is built only for base, solana or robinhood and only when the address is 32 to 44
    // characters long. The 44-character address with a slash and dots is refused, and so is the
    // one with a dash, so characters are checked as well as length; an accepted address is
    // appended to the pools path unchanged.
    const std::string address42 = "0x4ed4e862860bed51a9570b96d89af5e1b0efefed";
    const struct {
        const char* network;
        std::string pool;
        std::optional<std::string> url;
    } pools[] = {
        {"base", address42, "https://www.geckoterminal.com/base/pools/" + address42},
        {"solana", std::string(32, 'a'), "https://www.geckoterminal.com/solana/pools/" + std::string(32, 'a')},
        {"robinhood", std::string(44, '9'), "https://www.geckoterminal.com/robinhood/pools/" + std::string(44, '9')},
        {"solana", std::string(31, 'a'), std::nullopt},
        {"solana", std::string(45, 'a'), std::nullopt},
        {"solana", std::string(20, 'a') + "-" + std::string(20, 'a'), std::nullopt},
        {"solana", std::string(20, 'a') + "/../" + std::string(20, 'a'), std::nullopt},
        {"ethereum", address42, std::nullopt},
    };
    for (const auto& c : pools) {
        token.network = c.network;
        token.poolAddress = c.pool;
        EXPECT_EQ(token.poolURL(), c.url) << c.pool;
    }

    // Lookup returns the first analysis with exactly that timeframe and is case-sensitive.
    token.analyses = {{.timeframe = "1H", .status = "first"}, {.timeframe = "1H", .status = "second"},
                      {.timeframe = "4H", .status = "four"}};
    EXPECT_EQ(token.analysis("1H")->status, "first");
    EXPECT_EQ(token.analysis("4H")->status, "four");
    EXPECT_EQ(token.analysis("1h"), nullptr);
}

// Whatever arrives, decoding ends with a report or a DataError that says what was wrong.
void expectDecodesOrExplains(std::string_view bytes, const std::string& what) {
    // ADD_FAILURE records the problem and lets the caller's loop go on to the next input.
    try {
        decodeOnchainReport(bytes);
    } catch (const DataError& error) {
        EXPECT_FALSE(std::string(error.what()).empty()) << what;
    } catch (...) {
        ADD_FAILURE() << what << ": an exception other than DataError";
    }
}

// Prefixes of the fixture every 97 bytes, each member of four objects swapped for each JSON type,
// 200 rounds of eight random byte overwrites, 4096 bytes of noise and out-of-range numbers for
// buys all go through the same check.
TEST(OnchainRecords, NoInputCrashesTheDecoder) {
    const std::string report = fixture("report.json").dump();
    for (std::size_t length = 0; length < report.size(); length += 97)
        expectDecodesOrExplains(std::string_view(report).substr(0, length), "truncated at " + std::to_string(length));

    // Every member of one row, and of its first analysis and risk, swapped for each other JSON type.
    const Json swaps[] = {nullptr, true, 0, -1, 1.5, 1e308, "text", Json::array(), Json::object(),
                          Json::array({Json::array({1e308, -1e308, 0, 0, 0, 0})})};
    const Json base = fixture("report.json");
    for (const char* path : {"/rows/0", "/rows/0/analyses/0", "/rows/0/risk", "/networks/0"}) {
        const Json::json_pointer pointer(path);
        // Members are read from the untouched base and each swap goes into a fresh copy, so only
        // one member differs per decode.
        for (const auto& [key, value] : base.at(pointer).items())
            for (const auto& swap : swaps) {
                Json changed = base;
                changed.at(pointer)[key] = swap;
                expectDecodesOrExplains(changed.dump(), std::string(path) + "/" + key + " = " + swap.dump());
            }
    }

    // A fixed seed makes the random rounds identical on every run, so a failure can be reproduced.
    std::mt19937 random(20261214);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = report;
        for (int flips = 0; flips < 8; ++flips)
            bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        expectDecodesOrExplains(bytes, "random bytes, round " + std::to_string(round));
    }
    std::string noise(4096, '\0');
    for (auto& c : noise) c = static_cast<char>(random() % 256);
    expectDecodesOrExplains(noise, "noise");

    // The numbers lie beyond double range, just past the signed or unsigned 64-bit limits, or
    // underflow towards zero; each must decode or be explained.
    for (const char* number : {"1e400", "-1e400", "9223372036854775808", "-9223372036854775809", "1e-400",
                               "18446744073709551616"}) {
        std::string text = reportWith(minimalRow()).dump();
        // minimalRow dumps buys as 1, so this 8-character text is present and is replaced whole.
        const auto buys = text.find("\"buys\":1");
        text.replace(buys, 8, std::string("\"buys\":") + number);
        expectDecodesOrExplains(text, number);
    }
}

// Ten-thousand-character names and 150000 hourly candles must still decode in full.
TEST(OnchainRecords, LargeRepliesDecode) {
    Json row = minimalRow();
    row["name"] = std::string(10000, 'N');
    row["symbol"] = std::string(10000, 'S');
    Json candles = Json::array();
    for (int i = 0; i < 150000; ++i) candles.push_back({1797033600.0 + 3600.0 * i, 1.0, 1.1, 0.9, 1.05, 1e4});
    row["candles"] = std::move(candles);
    const auto token = decodeOnchainDetail(Json{{"row", row}}.dump());
    EXPECT_EQ(token.name.size(), 10000u);
    EXPECT_EQ(token.candles.size(), 150000u);
}

} // namespace
} // namespace quorla
