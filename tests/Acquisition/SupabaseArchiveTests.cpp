/*
 * Tests SupabaseArchive's publish (push) and restore (pull) against an in-memory HTTPS server. A
 * routing HttpClient rewrites the project address to the loopback URL. ArchiveServer logs every
 * request in `log` and can answer with planned status replies first. It keeps asset headers and
 * price rows in ordered maps, so its paging filters work by key in the same form the REST filters
 * use. Tests push assets, check the logged targets, headers and bodies, then pull into a temporary
 * HistoryStore and compare. Retry delays are recorded through the archive's wait callback instead
 * of being slept.
 */
#include "Acquisition/SupabaseArchive.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TestSupport.hpp"

#include <date/date.h>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

using namespace quorla;
using test::LoopbackServer;

namespace {

// An HTTPS host directly under supabase.co, so it passes the archive's address check;
// LoopbackRoute maps it to the local server.
constexpr const char* kProject = "https://qzvxexampleref.supabase.co";
// Has the secret-key prefix, so the archive accepts it and, as the round-trip test checks, sends
// it only in the apikey header.
constexpr const char* kSecret = "sb_secret_0123456789abcdefghijklmnop";

// Sends the project's requests to the loopback server instead, the way a hosts-file entry would,
// so the archive client runs unchanged against its real address.
class LoopbackRoute final : public HttpClient {
public:
    // The inner curl client is given the loopback server's certificate file, so real HTTPS
    // requests to the local server succeed.
    LoopbackRoute(std::string from, std::string to)
        : from_(std::move(from)), to_(std::move(to)),
          inner_(CurlHttpClient::Options{LoopbackServer::certificateFile()}) {}

    HttpResponse send(const HttpRequest& request, CancellationToken token) override {
        return inner_.send(routed(request), token);
    }
    HttpResponse download(const HttpRequest& request, const std::filesystem::path& destination,
                          CancellationToken token) override {
        return inner_.download(routed(request), destination, token);
    }

private:
    // Swaps only a matching prefix, keeping the path and query: kProject +
    // "/rest/v1/quorla_assets?on_conflict=id" becomes the server URL +
    // "/rest/v1/quorla_assets?on_conflict=id". Any other URL passes through unchanged.
    HttpRequest routed(HttpRequest request) const {
        if (request.url.starts_with(from_)) request.url = to_ + request.url.substr(from_.size());
        return request;
    }
    std::string from_, to_;
    CurlHttpClient inner_;
};

// One entry per request the server handled, planned failures included; headers the request lacked
// are logged as empty strings.
struct Logged {
    std::string method, path, target, body, apikey, authorization, contentType, prefer;
};

// A small PostgREST stand-in holding the archive's two tables and its commit procedure in memory.
class ArchiveServer {
public:
    // Every route is registered before start() is called at the end of the constructor.
    ArchiveServer() {
        auto& http = server_.server();
        // try_emplace keeps an existing row, like resolution=ignore-duplicates: pushing again
        // cannot reset a header that a commit already filled in.
        http.Post("/rest/v1/quorla_assets", [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response, [&] {
                for (const auto& row : Json::parse(request.body)) headers.try_emplace(row["id"], row);
            });
        });
        // The key is "asset|version|day" and assignment overwrites, like
        // resolution=merge-duplicates. Zero-padded days sort as text, so the map holds each
        // version's rows in day order.
        http.Post("/rest/v1/quorla_daily_prices", [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response, [&] {
                for (const auto& row : Json::parse(request.body)) {
                    const std::string key = row["asset_id"].get<std::string>() + "|" +
                                            row["version"].get<std::string>() + "|" + row["day"].get<std::string>();
                    prices[key] = row;
                }
            });
        });
        // Completes a header posted earlier: at() requires that the quorla_assets POST for this id
        // came first. Setting current_version is what makes the asset visible to the header GET.
        http.Post("/rest/v1/rpc/quorla_commit_history", [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response, [&] {
                const auto commit = Json::parse(request.body);
                auto& header = headers.at(commit["p_id"]);
                header["current_version"] = commit["p_version"];
                header["observation_count"] = commit["p_count"];
                header["metadata"] = commit["p_metadata"];
            });
        });
        // Keyset paging: "id=gt.X" loses its "gt." prefix through substr(3), and only ids above X
        // are returned. A row whose current_version is missing or null is uncommitted and skipped,
        // so it never counts toward the page.
        http.Get("/rest/v1/quorla_assets", [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response, [&] {
                const auto after = request.has_param("id") ? request.get_param_value("id").substr(3) : "";
                auto page = Json::array();
                for (const auto& [id, row] : headers) {
                    if (row.value("current_version", Json()).is_null() || (!after.empty() && id <= after)) continue;
                    if (page.size() == pageSize()) break;
                    page.push_back(row);
                }
                response.set_content(page.dump(), "application/json");
                // Runs once the page is built, so a test can change the stored rows between two
                // page requests.
                if (afterHeaderPage) afterHeaderPage();
            });
        });
        // Each parameter arrives as "eq.X" or "gt.X", and substr(3) strips the operator. With no
        // day filter, `after` is empty, and every day string sorts above it.
        http.Get("/rest/v1/quorla_daily_prices", [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response, [&] {
                const auto id = request.get_param_value("asset_id").substr(3);
                const auto version = request.get_param_value("version").substr(3);
                const auto after = request.has_param("day") ? request.get_param_value("day").substr(3) : "";
                auto page = Json::array();
                for (const auto& [key, row] : prices) {
                    if (row["asset_id"] != id || row["version"] != version || row["day"].get<std::string>() <= after)
                        continue;
                    if (page.size() == pageSize()) break;
                    page.push_back(row);
                }
                response.set_content(page.dump(), "application/json");
            });
        });
        // Starts serving; the handlers registered above run on the server's threads.
        server_.start();
    }

    // The wait callback records the requested seconds without sleeping, so retry tests run at once
    // and can check each delay.
    SupabaseArchive archive(std::string secret = kSecret) {
        return SupabaseArchive(kProject, std::move(secret), std::make_shared<LoopbackRoute>(kProject, server_.url()),
                               [this](double seconds, CancellationToken) { waits.push_back(seconds); });
    }

    std::vector<Logged> log;
    std::vector<double> waits;
    // Replies served before the normal handling: status and Retry-After (empty for none).
    std::deque<std::pair<int, std::string>> planned;
    // Asset header rows keyed by id, for example "Stocks:AAA"; tests edit or erase entries to
    // damage a release.
    std::map<std::string, Json> headers;
    std::map<std::string, Json> prices; // ordered by asset, version, then day
    // Called after each header page while set; a hook can clear itself to fire only once.
    std::function<void()> afterHeaderPage;
    // Like PostgREST's db-max-rows: a page never holds more rows than this, whatever the limit asked.
    std::size_t maxRows = 1000;

private:
    // Example: a request with limit=500 while maxRows is 4 gets pages of at most 4 rows.
    std::size_t pageSize() const {
        return std::min<std::size_t>(maxRows, std::stoul(currentLimit));
    }
    // Reset by handle() on every request, falling back to 500 when the request has no limit,
    // before the body reads it through pageSize().
    std::string currentLimit = "500";

    // The mutex serialises handlers that touch the log, maps and limit. A planned reply is
    // consumed and returned before the body runs, so a refused request changes no stored rows but
    // still appears in the log.
    template <class Body>
    void handle(const httplib::Request& request, httplib::Response& response, Body&& body) {
        std::lock_guard lock(mutex_);
        log.push_back({request.method, request.path, request.target, request.body, request.get_header_value("apikey"),
                       request.get_header_value("Authorization"), request.get_header_value("Content-Type"),
                       request.get_header_value("Prefer")});
        if (!planned.empty()) {
            const auto [status, retryAfter] = planned.front();
            planned.pop_front();
            response.status = status;
            if (!retryAfter.empty()) response.set_header("Retry-After", retryAfter);
            return;
        }
        // Success is 201 for POST and 200 for GET.
        response.status = request.method == "POST" ? 201 : 200;
        currentLimit = request.has_param("limit") ? request.get_param_value("limit") : "500";
        body();
    }

    LoopbackServer server_{LoopbackServer::Scheme::https};
    std::mutex mutex_;
};

// The first `count` days of the S&P 500 fixture, with open, high, low, close, adjusted close and volume.
Asset sp500(std::size_t count) {
    // The fractional fetchedAt and the provider symbol are compared after restore in the
    // round-trip test.
    Asset asset("SPX", "S&P 500", AssetClass::indexes, "USD", {}, "Yahoo Finance", "Adjusted close", false);
    asset.providerSymbol = "^GSPC";
    asset.fetchedAt = Date{600'000'000.25};
    std::ifstream file(test::fixturePath("market/SP500-index_2000-2020_ohlcv.csv"));
    std::string line;
    // Skips the CSV header line.
    std::getline(file, line);
    while (asset.bars.size() < count && std::getline(file, line)) {
        std::stringstream row(line);
        std::string day, open, high, low, close, adjusted, volume;
        std::getline(row, day, ',');
        std::getline(row, open, ',');
        std::getline(row, high, ',');
        std::getline(row, low, ',');
        std::getline(row, close, ',');
        std::getline(row, adjusted, ',');
        std::getline(row, volume, ',');
        // PriceBar takes date, close, open, high, low in that order, unlike the CSV's column
        // order.
        PriceBar bar{*Dates::parse(day), std::stod(close), std::stod(open), std::stod(high), std::stod(low)};
        bar.adjustedClose = std::stod(adjusted);
        bar.volume = std::stod(volume);
        asset.bars.push_back(bar);
    }
    return asset;
}

// Two stock bars with closes 10 and 11, so the archive id is "Stocks:" plus the symbol.
Asset twoDays(const std::string& symbol) {
    Asset asset(symbol, symbol + " Inc.", AssetClass::stocks, "USD",
                {PriceBar{*Dates::parse("2024-01-02"), 10}, PriceBar{*Dates::parse("2024-01-03"), 11}},
                "Yahoo Finance", "Adjusted close", false);
    return asset;
}

} // namespace

// Only an https host directly under supabase.co, with or without a trailing slash, is accepted.
// Queries, fragments, user info, paths, plain http, other domains, lookalike suffixes and a
// missing scheme all give the same message.
TEST(SupabaseArchive, ChecksTheProjectAddressAndTheKey) {
    auto session = std::make_shared<CurlHttpClient>();
    const std::string addressMessage = "Use your HTTPS Supabase project URL (https://your-project-ref.supabase.co).";
    for (const char* good : {"https://abcd.supabase.co", "https://abcd.supabase.co/"})
        EXPECT_NO_THROW(SupabaseArchive(good, kSecret, session)) << good;
    for (const char* bad : {"https://abcd.supabase.co/?x=1", "https://abcd.supabase.co/#top",
                            "https://user@abcd.supabase.co", "https://user:pw@abcd.supabase.co",
                            "https://abcd.supabase.co/rest", "http://abcd.supabase.co", "https://abcd.example.com",
                            "https://supabase.co", "https://abcd.supabase.co.example.com", "abcd.supabase.co"}) {
        EXPECT_EQ(test::dataErrorOf([&] { SupabaseArchive(bad, kSecret, session); }), addressMessage) << bad;
    }
    // A three-part dot-separated token is also accepted as a server key, while a publishable key,
    // an empty key and an arbitrary word are refused.
    EXPECT_NO_THROW(SupabaseArchive(kProject, "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJyb2xlIjoic2VydmljZV9yb2xlIn0.x",
                                    session));
    for (const char* key : {"sb_publishable_0123456789abcdefghijklmno", "", "service-role"}) {
        EXPECT_EQ(test::dataErrorOf([&] { SupabaseArchive(kProject, key, session); }),
                  "The administration CLI requires a Supabase secret/service-role key in SUPABASE_SECRET_KEY. "
                  "Do not embed it in the desktop app.")
            << key;
    }
}

// 1234 bars in batches of 500 give uploads of 500, 500 and 234 rows. Add one header POST before
// them and one commit after, and the push makes five requests.
TEST(SupabaseArchive, PublishesInBatchesAndRestoresTheSameHistory) {
    ArchiveServer server;
    const auto asset = sp500(1234);
    std::vector<std::string> lines;
    server.archive().push({asset}, [&](const std::string& line) { lines.push_back(line); });

    EXPECT_EQ(lines, (std::vector<std::string>{"SPX: uploaded 500/1234", "SPX: uploaded 1000/1234",
                                               "SPX: uploaded 1234/1234", "SPX: published complete history"}));
    ASSERT_EQ(server.log.size(), 5u);
    const auto& header = server.log[0];
    EXPECT_EQ(header.target, "/rest/v1/quorla_assets?on_conflict=id");
    EXPECT_EQ(header.prefer, "resolution=ignore-duplicates,return=minimal");
    const auto headerRow = Json::parse(header.body);
    ASSERT_EQ(headerRow.size(), 1u);
    EXPECT_EQ(headerRow[0]["id"], "Indexes:SPX");
    // The header goes up with count 0, no current_version and empty bars, so pulls cannot see it
    // until the commit fills it in.
    EXPECT_EQ(headerRow[0]["observation_count"], 0);
    EXPECT_FALSE(headerRow[0].contains("current_version"));
    EXPECT_EQ(headerRow[0]["metadata"]["bars"], Json::array());
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(server.log[i].target, "/rest/v1/quorla_daily_prices?on_conflict=asset_id%2Cversion%2Cday");
        EXPECT_EQ(server.log[i].prefer, "resolution=merge-duplicates,return=minimal");
        EXPECT_EQ(Json::parse(server.log[i].body).size(), i < 3 ? 500u : 234u);
    }
    const auto commit = Json::parse(server.log[4].body);
    EXPECT_EQ(server.log[4].target, "/rest/v1/rpc/quorla_commit_history");
    EXPECT_EQ(server.log[4].prefer, "");
    EXPECT_EQ(commit["p_count"], 1234);
    const std::string version = commit["p_version"];
    // Parsing the version and printing it again gives back the same string, so the version was
    // sent in upper-case canonical form.
    EXPECT_EQ(version, Uuid::parse(version)->string()) << "upper-case canonical form";
    // Field order follows the Record layout: id, version, day, close, open, high, low, raw close
    // (absent here), adjusted close, volume.
    const auto expectedRow = OrderedJson(SupabaseArchive::Record{"Indexes:SPX", *Uuid::parse(version), "2000-01-03",
                                                                 1455.219971, 1469.25, 1478.0, 1438.359985,
                                                                 std::nullopt, 1455.219971, 931800000.0});
    // The first uploaded row serialises exactly like a Record built from the fixture's first day,
    // keys in the same order.
    EXPECT_TRUE(server.log[1].body.starts_with("[" + expectedRow.dump() + ",")) << server.log[1].body.substr(0, 300);
    // A secret key in the platform's form goes in "apikey" only.
    for (const auto& entry : server.log) {
        EXPECT_EQ(entry.apikey, kSecret);
        EXPECT_EQ(entry.authorization, "");
        EXPECT_EQ(entry.contentType, "application/json");
    }

    test::TempDir temp;
    HistoryStore store(temp / "history.sqlite");
    server.log.clear();
    lines.clear();
    server.archive().pull(store, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(lines, std::vector<std::string>{"SPX: restored 1234 daily observations"});
    const auto restored = store.asset("Indexes:SPX");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->bars, asset.bars);
    EXPECT_EQ(restored->fetchedAt, asset.fetchedAt);
    EXPECT_EQ(restored->providerSymbol, asset.providerSymbol);

    // Headers twice (a page, then an empty one), price rows in four pages keyed by the last day read.
    std::vector<std::string> targets;
    for (const auto& entry : server.log) {
        targets.push_back(entry.target);
        EXPECT_EQ(entry.contentType, "application/json") << "also on GET";
    }
    // 1234 rows at 500 per page come back as 500, 500 and 234. A fourth request after the last day
    // then gets an empty page, so paging ends on an empty page, not on a short one.
    const std::string rows = "/rest/v1/quorla_daily_prices?asset_id=eq.Indexes%3ASPX&version=eq." + version +
                             "&order=day&limit=500";
    // %2C and %3A are the encoded comma and colon; each filter value keeps its eq., gt. or not.
    // operator prefix.
    const std::string headers = "/rest/v1/quorla_assets?select=id%2Cmetadata%2Ccurrent_version%2Cobservation_count"
                                "&current_version=not.is.null&order=id&limit=500";
    EXPECT_EQ(targets, (std::vector<std::string>{headers, headers + "&id=gt.Indexes%3ASPX", rows,
                                                 rows + "&day=gt." + Dates::string(asset.bars[499].date),
                                                 rows + "&day=gt." + Dates::string(asset.bars[999].date),
                                                 rows + "&day=gt." + Dates::string(asset.bars[1233].date)}));
}

// An empty asset still gets a header and a commit with count 0. The synthetic asset throws before
// it sends anything, and BBB after it is never attempted, because push stops at the first error.
TEST(SupabaseArchive, PublishingRulesForEmptyAndSyntheticAssets) {
    ArchiveServer server;
    Asset empty("EMPTY", "No bars yet", AssetClass::stocks, "USD", {}, "Yahoo Finance", "Adjusted close", false);
    Asset demo = twoDays("DEMO");
    demo.isDemo = true;
    std::vector<std::string> lines;
    const auto jwt = "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoic2VydmljZV9yb2xlIn0.sig";
    EXPECT_EQ(test::dataErrorOf([&] {
                  // A key in the dot-separated token form is sent as a Bearer Authorization header
                  // on every request as well.
                  server.archive(jwt).push({empty, twoDays("AAA"), demo, twoDays("BBB")},
                                           [&](const std::string& line) { lines.push_back(line); });
              }),
              "Cannot upload synthetic data to the real-data archive.");
    EXPECT_EQ(lines, (std::vector<std::string>{"EMPTY: published complete history", "AAA: uploaded 2/2",
                                               "AAA: published complete history"}));
    // Header and commit for the empty asset, header, one batch and commit for the next; nothing for the demo.
    ASSERT_EQ(server.log.size(), 5u);
    // log[1] is the empty asset's commit.
    EXPECT_EQ(Json::parse(server.log[1].body)["p_count"], 0);
    for (const auto& entry : server.log) EXPECT_EQ(entry.authorization, std::string("Bearer ") + jwt);
    EXPECT_EQ(server.headers.count("Stocks:DEMO"), 0u);
}

// The wait list shows the delay used between attempts. A Retry-After of 5 still gave 15, while 120
// stretched the second delay to 120; the third attempt then succeeds.
TEST(SupabaseArchive, RetriesRateLimitsAndServerErrorsOnly) {
    ArchiveServer server;
    const auto run = [&] { server.archive().push({twoDays("AAA")}, nullptr); };

    server.planned = {{503, "5"}, {503, "120"}};
    run();
    EXPECT_EQ(server.waits, (std::vector<double>{15, 120}));

    server.waits.clear();
    const auto inTenMinutes = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) +
                              std::chrono::minutes(10);
    // Retry-After as an HTTP date ten minutes ahead becomes about 600 seconds, with 2 seconds
    // allowed for clock movement while the test runs.
    server.planned = {{429, date::format("%a, %d %b %Y %H:%M:%S GMT", inTenMinutes)}};
    run();
    ASSERT_EQ(server.waits.size(), 1u);
    EXPECT_NEAR(server.waits[0], 600, 2);

    // Four server errors on the batch upload: three waits, then the status message.
    server.waits.clear();
    // The planned 201 answers the header POST. The batch then fails four times with three waits of
    // 15, 30 and 60 between them, so four attempts is the limit.
    server.planned = {{201, ""}, {503, ""}, {503, ""}, {503, ""}, {503, ""}};
    EXPECT_EQ(test::dataErrorOf(run), "Supabase HTTP 503 at quorla_daily_prices. Check the schema migration, project URL and "
                            "server credentials.");
    EXPECT_EQ(server.waits, (std::vector<double>{15, 30, 60}));

    // 404 and 401 fail at once, with no wait, even when a Retry-After is sent.
    for (const int status : {404, 401}) {
        server.waits.clear();
        server.planned = {{status, "1"}};
        EXPECT_EQ(test::dataErrorOf(run), "Supabase HTTP " + std::to_string(status) +
                                    " at quorla_assets. Check the schema migration, project URL and server credentials.");
        EXPECT_TRUE(server.waits.empty());
    }
}

// For each 3xx status the project points Location at another server. The push must fail naming the
// status, keep the key out of the message, and never reach that server.
TEST(SupabaseArchive, RedirectsAreRefusedAndTheKeyStaysHome) {
    std::mutex mutex;
    std::vector<std::string> keysElsewhere;
    LoopbackServer elsewhere;
    elsewhere.server().Post(".*", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        keysElsewhere.push_back(request.get_header_value("apikey"));
        response.status = 201;
    });
    elsewhere.start();

    for (const int status : {301, 302, 303, 307, 308}) {
        // A fresh project server for each status, all routed through the same project address.
        LoopbackServer project(LoopbackServer::Scheme::https);
        project.server().Post(".*", [&](const httplib::Request& request, httplib::Response& response) {
            response.status = status;
            response.set_header("Location", elsewhere.url(request.path));
        });
        project.start();
        // No-op wait; no retry is expected for a redirect.
        const SupabaseArchive archive(kProject, kSecret, std::make_shared<LoopbackRoute>(kProject, project.url()),
                                      [](double, CancellationToken) {});
        const auto message = test::dataErrorOf([&] { archive.push({twoDays("AAA")}, nullptr); });
        EXPECT_EQ(message, "Supabase HTTP " + std::to_string(status) +
                               " at quorla_assets: redirects are not followed. Check the project URL.");
        EXPECT_EQ(message.find(kSecret), std::string::npos);
    }
    std::lock_guard lock(mutex);
    // Empty means the other server got no POST at all, so the apikey header never left the project
    // host.
    EXPECT_TRUE(keysElsewhere.empty());
}

// Encoding writes every key, with absent values as null and the version in upper case. Decoding
// accepts a lower-case version, ignores extra keys, and treats a missing or null volume alike as
// empty.
TEST(SupabaseArchive, RecordsWriteEveryKeyAndReadMissingOrNullAlike) {
    const auto version = *Uuid::parse("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    const SupabaseArchive::Record record{"Stocks:AAPL", version, "2024-01-02", 185.5, 187.0};
    EXPECT_EQ(OrderedJson(record).dump(),
              R"({"asset_id":"Stocks:AAPL","version":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","day":"2024-01-02",)"
              R"("close":185.5,"open":187.0,"high":null,"low":null,"raw_close":null,"adjusted_close":null,"volume":null})");
    for (const char* row : {R"({"asset_id":"Stocks:AAPL","version":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",)"
                            R"("day":"2024-01-02","close":185.5,"volume":null,"extra":1})",
                            R"({"asset_id":"Stocks:AAPL","version":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",)"
                            R"("day":"2024-01-02","close":185.5})"}) {
        const auto decoded = Json::parse(row).get<SupabaseArchive::Record>();
        EXPECT_EQ(decoded.version, version);
        EXPECT_FALSE(decoded.volume);
    }
    // A version that is not a UUID fails inside the JSON conversion rather than later.
    EXPECT_THROW(Json::parse(R"({"asset_id":"Stocks:AAPL","version":"nope","day":"2024-01-02","close":1})")
                     .get<SupabaseArchive::Record>(),
                 Json::exception);
}

// Ten committed assets are served four per page while the request still asks for 500, and S1 is
// deleted after the first page. Paging by last id reads S0–S3, then ids above S3, S7 and S9, and
// the last page is empty. An offset of 4 on the shrunken set would have started at S5 and skipped
// S4.
TEST(SupabaseArchive, RestorePagesHeadersByIdSoAConcurrentChangeSkipsNothing) {
    ArchiveServer server;
    auto archive = server.archive();
    std::vector<Asset> assets;
    for (const char* symbol : {"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9"}) assets.push_back(twoDays(symbol));
    archive.push(assets, nullptr);
    // Pages shorter than asked for, and an asset already read leaving the archive after the first page:
    // paging by position would now skip an unread one.
    server.maxRows = 4;
    server.afterHeaderPage = [&] {
        server.headers.erase("Stocks:S1");
        server.afterHeaderPage = nullptr;
    };
    server.log.clear();
    test::TempDir temp;
    HistoryStore store(temp / "history.sqlite");
    std::vector<std::string> lines;
    archive.pull(store, [&](const std::string& line) { lines.push_back(line); });
    // One restore line per asset, and all ten assets stored.
    EXPECT_EQ(lines.size(), 10u);
    EXPECT_EQ(store.allMetadata().size(), 10u);
    std::vector<std::string> headerPages;
    for (const auto& entry : server.log) {
        // Keeps only the part from the limit onward, so the page filters can be compared directly.
        if (entry.path == "/rest/v1/quorla_assets") headerPages.push_back(entry.target.substr(entry.target.find("&limit")));
    }
    EXPECT_EQ(headerPages, (std::vector<std::string>{"&limit=500", "&limit=500&id=gt.Stocks%3AS3",
                                                     "&limit=500&id=gt.Stocks%3AS7", "&limit=500&id=gt.Stocks%3AS9"}));
}

// Each case builds a fresh server, publishes AAA and BBB, damages BBB's release, then pulls. AAA
// is read first and stays stored, BBB is refused, and no asset under a foreign symbol appears.
TEST(SupabaseArchive, RestoreRefusesIncompleteOrMalformedReleases) {
    struct Case {
        const char* name;
        std::function<void(ArchiveServer&)> damage;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a row missing", [](ArchiveServer& s) { s.prices.erase(std::prev(s.prices.end())); },
         "Archive changed or is incomplete for Stocks:BBB; local history preserved. Try pulling again."},
        {"no count", [](ArchiveServer& s) { s.headers["Stocks:BBB"].erase("observation_count"); },
         "Archive changed or is incomplete for Stocks:BBB; local history preserved. Try pulling again."},
        {"day without padding",
         [](ArchiveServer& s) {
             // The map's last entry is BBB's second day, because keys sort AAA before BBB and days
             // rise within each asset.
             auto& row = std::prev(s.prices.end())->second;
             row["day"] = "2024-1-03";
         },
         "Invalid daily price in Supabase archive."},
        {"metadata of another symbol",
         [](ArchiveServer& s) { s.headers["Stocks:BBB"]["metadata"]["symbol"] = "CCC"; },
         "Archive metadata does not match its asset identifier."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveServer server;
        auto archive = server.archive();
        archive.push({twoDays("AAA"), twoDays("BBB")}, nullptr);
        c.damage(server);
        test::TempDir temp;
        HistoryStore store(temp / "history.sqlite");
        EXPECT_EQ(test::dataErrorOf([&] { archive.pull(store, nullptr); }), c.message);
        EXPECT_TRUE(store.asset("Stocks:AAA")) << "assets before the failure stay restored";
        EXPECT_FALSE(store.asset("Stocks:BBB"));
        EXPECT_FALSE(store.asset("Stocks:CCC"));
    }
}
