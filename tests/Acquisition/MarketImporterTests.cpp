/*
 * Runs MarketImporter against a local HTTP server that imitates the chart endpoint, with a
 * FakeClock in which waiting costs no real time. Each fixture test gets a fresh SQLite
 * HistoryStore, server, curl client and clock. run builds an importer over them, calls sync and
 * collects its SyncEvents, while queryText reads ingestion_log and provider_state rows straight
 * from the database. The server records each request's period2, so request spacing is measured in
 * fake-clock seconds. Further tests cover the freshness and retry-delay rules, the minimum gap,
 * the system clock, and two processes sharing one database.
 */
#include "Acquisition/MarketImporter.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/ImportLease.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

// The process environment, copied into the child's environment in the two-process test.
extern char** environ;

namespace quorla {
namespace {

constexpr double kStart = 1466596800; // 2016-06-22T12:00:00Z, the day after the recorded replies end
// The number of daily bars the recorded reply decodes to, as the "Saved … daily prices" messages
// show.
constexpr std::size_t kRecordedBars = 23;

// Time that passes only when the importer sleeps.
class FakeClock final : public ImportClock {
public:
    // Starts at kStart unless told otherwise, so importers in separate processes see the same
    // first instant.
    explicit FakeClock(double unixSeconds = kStart) : now_(Date::fromUnixSeconds(unixSeconds)) {}
    Date now() override { return now_; }
    // The token is checked both before and after advancing. A stop requested inside onSleep
    // therefore surfaces as CancellationError from this same sleep, after the time and the
    // recorded duration have been counted.
    void sleep(double seconds, CancellationToken token) override {
        if (token.stop_requested()) throw CancellationError();
        sleeps.push_back(seconds);
        now_ = now_.addingSeconds(seconds);
        if (onSleep) onSleep();
        if (token.stop_requested()) throw CancellationError();
    }
    // Moves time without recording a sleep, standing for the time that passes between runs.
    void advance(double seconds) { now_ = now_.addingSeconds(seconds); }

    // Every sleep duration in call order, so tests can check how waits were sliced.
    std::vector<double> sleeps;
    // Optional hook run after each sleep has advanced time; tests use it to request a stop at a
    // chosen point.
    std::function<void()> onSleep;

private:
    Date now_;
};

struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Plays the chart endpoint: scripted replies per provider symbol, then the recorded stock reply.
// Records each request's provider symbol and its period2, which is the requester's "now".
class YahooServer {
public:
    // Each request records its symbol and period2, then takes the next reply queued for that
    // symbol, or the recorded stock reply with status 200 once the queue is empty.
    YahooServer() {
        server_.server().Get(R"(/v8/finance/chart/([^/]+))", [this](const httplib::Request& request,
                                                                     httplib::Response& response) {
            const std::string symbol = request.matches[1];
            Reply reply{200, recordedStock_, {}};
            {
                std::lock_guard lock(mutex_);
                requests_.emplace_back(symbol, std::stoll(request.get_param_value("period2")));
                auto& queue = scripts_[symbol];
                if (!queue.empty()) {
                    reply = queue.front();
                    queue.pop_front();
                }
            }
            response.status = reply.status;
            for (const auto& [name, value] : reply.headers) response.set_header(name, value);
            response.set_content(reply.body, "application/json");
        });
        server_.start();
    }

    // Replaces whatever is still queued for that provider symbol.
    void script(const std::string& yahoo, std::vector<Reply> replies) {
        std::lock_guard lock(mutex_);
        scripts_[yahoo].assign(replies.begin(), replies.end());
    }
    // Returns a copy taken under the lock, since the handler appends from the server's threads.
    std::vector<std::pair<std::string, long long>> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string url() const { return server_.url(); }

private:
    test::LoopbackServer server_;
    // The same recorded body answers every unscripted symbol, so each such download yields
    // kRecordedBars bars.
    std::string recordedStock_ = test::readFile(test::fixturePath("yahoo/us-stock-MSFT.json"));
    std::mutex mutex_;
    std::map<std::string, std::deque<Reply>> scripts_;
    std::vector<std::pair<std::string, long long>> requests_;
};

// Returns the first column of the first row as text, or an empty string when there is no row or
// the value is NULL. logRow relies on that empty string to mean "no log entry".
std::string queryText(const std::filesystem::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    std::string result;
    if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

// A (completed, message) pair that can be compared and printed, so a whole event sequence fits in
// one assertion.
struct Event {
    int completed;
    std::string message;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << "{" << event.completed << ", \"" << event.message << "\"}";
}

class MarketImporterTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so directory must come before store, which opens its
    // database inside it.
    test::TempDir directory;
    HistoryStore store{directory / "history.sqlite"};
    YahooServer yahoo;
    CurlHttpClient client;
    FakeClock clock;
    std::vector<SyncEvent> events;

    // A new importer is built per call, but store and clock persist, so booked request slots and
    // cached histories carry over from one run to the next. The true passed to sync makes it take
    // the import lease, as the lease test shows.
    SyncSummary run(const std::vector<MarketSymbol>& symbols, bool force = false,
                    std::optional<Date> freshSince = std::nullopt, CancellationToken token = {}, double gap = 10) {
        MarketImporter importer(store, client, gap, clock, yahoo.url());
        return importer.sync(symbols, force, freshSince, true,
                             [&](const SyncEvent& event) { events.push_back(event); }, token);
    }
    // Events of one display symbol, as (completed, message).
    std::vector<Event> eventsOf(const std::string& symbol) const {
        std::vector<Event> result;
        for (const auto& event : events)
            if (event.symbol == symbol) result.push_back({event.completed, event.message});
        return result;
    }
    // The status and message of the asset's ingestion_log row joined by " | ", or empty when it
    // has no row.
    std::string logRow(const std::string& id) const {
        return queryText(store.url(), "SELECT status || ' | ' || message FROM ingestion_log WHERE asset_id='" + id + "'");
    }
    // The next request time booked for the provider in provider_state, in Unix seconds.
    double nextRequest() const {
        return std::stod(queryText(store.url(), "SELECT next_request FROM provider_state WHERE provider='yahoo'"));
    }
    double now() { return clock.now().unixSeconds(); }
};

const MarketSymbol kApple("AAPL", "Apple", AssetClass::stocks);
const MarketSymbol kMicrosoft("MSFT", "Microsoft", AssetClass::stocks);
const MarketSymbol kCoke("KO", "Coca-Cola", AssetClass::stocks);

TEST_F(MarketImporterTest, DownloadsEachInstrumentOnceTenSecondsApart) {
    // The requested 2 s gap is raised to 10 s. The second MSFT entry has the same display symbol
    // and category as the first, so it counts as the same instrument, and three downloads make a
    // total of 3.
    const auto summary =
        run({kApple, kMicrosoft, MarketSymbol("MSFT", "Microsoft again", AssetClass::stocks, "MSFT.MX"), kCoke},
            false, std::nullopt, {}, 2);

    EXPECT_EQ(summary.downloaded, 3);
    EXPECT_EQ(summary.cached, 0);
    EXPECT_TRUE(summary.errors.empty());
    const std::string saved = "Saved " + std::to_string(kRecordedBars) + " daily prices";
    // The first request needs no wait because the booked slot is still kStart.
    EXPECT_EQ(eventsOf("AAPL"), (std::vector<Event>{{0, "Downloading AAPL · attempt 1"}, {1, saved}}));
    // The wait is reported with completed still at 1; completed only moves when an instrument
    // finishes.
    EXPECT_EQ(eventsOf("MSFT"), (std::vector<Event>{{1, "Waiting 10s before the next request"},
                                                    {1, "Downloading MSFT · attempt 1"},
                                                    {2, saved}}));
    EXPECT_EQ(eventsOf("KO").back(), (Event{3, saved}));
    for (const auto& event : events) EXPECT_EQ(event.total, 3);
    ASSERT_TRUE(events.back().asset);
    EXPECT_EQ(events.back().asset->id(), "Stocks:KO");

    const auto requests = yahoo.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].second - requests[0].second, 10);
    EXPECT_EQ(requests[2].second - requests[1].second, 10);
    // Requests went out at kStart, +10 and +20, and each booked the next slot 10 s later, leaving
    // +30.
    EXPECT_EQ(nextRequest(), kStart + 30);

    const auto stored = store.asset("Stocks:MSFT");
    ASSERT_TRUE(stored);
    // The first MSFT entry wins, so the stored provider symbol is MSFT and fetchedAt is its
    // request time, kStart + 10.
    EXPECT_EQ(stored->providerSymbol, "MSFT");
    EXPECT_EQ(stored->fetchedAt, Date::fromUnixSeconds(kStart + 10));
    EXPECT_EQ(logRow("Stocks:MSFT"), "complete | " + std::to_string(kRecordedBars) + " observations");
}

TEST_F(MarketImporterTest, KeepsCurrentYahooHistories) {
    run({kApple});
    events.clear();
    // 86,340 s later the history is still less than a day old.
    clock.advance(86'400 - 60);
    EXPECT_EQ(run({kApple}).cached, 1);
    ASSERT_EQ(events.size(), 1u);
    // A cache hit emits a single event that already carries the stored asset.
    EXPECT_EQ(events[0].completed, 1);
    EXPECT_EQ(events[0].message, "Using cached history");
    ASSERT_TRUE(events[0].asset);
    EXPECT_EQ(events[0].asset->bars.size(), kRecordedBars);
    EXPECT_EQ(yahoo.requests().size(), 1u);

    EXPECT_EQ(run({kApple}, true).downloaded, 1);                                  // forced
    // A different provider symbol for the same asset forces a download even though the history is
    // current.
    EXPECT_EQ(run({MarketSymbol("AAPL", "Apple", AssetClass::stocks, "AAPL.MX")}).downloaded, 1); // other provider symbol
    const Date fetched = *store.asset("Stocks:AAPL")->fetchedAt;
    clock.advance(3 * 86'400);
    // The stored history now came from the other provider symbol, so asking for the plain one
    // downloads again.
    EXPECT_EQ(run({kApple}, false, fetched).downloaded, 1);                        // other provider symbol stored
    const Date again = *store.asset("Stocks:AAPL")->fetchedAt;
    // freshSince equal to fetchedAt keeps the history; one second later makes it stale.
    EXPECT_EQ(run({kApple}, false, again).cached, 1);
    EXPECT_EQ(run({kApple}, false, again.addingSeconds(1)).downloaded, 1);
}

TEST(MarketImporterRules, FreshnessAndRetryDelays) {
    const Date now = Date::fromUnixSeconds(kStart);
    const struct {
        double age;
        std::optional<double> since;
        bool fresh;
    } freshness[] = {{86'340, {}, true},  {86'400, {}, false},   {-1, {}, false},      {0, {}, true},
                     {900'000, 900'000, true}, {900'000, 899'999, false}, {-5, -10, false}};
    // Without since, fresh means 0 ≤ age < 86,400, so both age 86,400 and a fetch one second in
    // the future are stale. With since, a history older than a day still counts when fetched at or
    // after since, but not when fetched one second before it.
    for (const auto& c : freshness) {
        const auto since = c.since ? std::optional(now.addingSeconds(-*c.since)) : std::nullopt;
        EXPECT_EQ(MarketImporter::isFresh(now.addingSeconds(-c.age), since, now), c.fresh) << c.age;
    }

    // Formats an instant as an HTTP date (weekday, day, month, year and time in GMT) to use as a
    // Retry-After value. The weekday uses the same +11 modulo step as a Sunday-based index.
    const auto httpDate = [](double unix) {
        const auto day = Dates::dayNumber(Date::fromUnixSeconds(unix));
        const auto text = Dates::string(Dates::fromDayNumber(day));
        static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        static const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        // The second of the day is what remains after whole days, then split into hours, minutes
        // and seconds.
        const int secondOfDay = static_cast<int>(unix - static_cast<double>(day) * 86'400);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s, %s %s %s %02d:%02d:%02d GMT", weekdays[((day % 7) + 11) % 7],
                      text.substr(8, 2).c_str(),
                      months[std::stoi(text.substr(5, 2)) - 1], text.substr(0, 4).c_str(), secondOfDay / 3600,
                      secondOfDay / 60 % 60, secondOfDay % 60);
        return std::string(buffer);
    };
    const struct {
        int status;
        int attempt;
        std::optional<std::string> retryAfter;
        std::optional<double> delay;
    } delays[] = {
        {429, 0, {}, 60},          {429, 1, {}, 120},         {429, 2, {}, 240},        {429, 3, {}, 480},
        {429, 4, {}, 900},         {500, 0, {}, 15},          {503, 3, {}, 120},        {599, 6, {}, 900},
        {503, 0, "7200", 7200},    {503, 0, "-5", 15},        {503, 0, " 5", 15},       {503, 0, "5 ", 15},
        {503, 0, "soon", 15},      {503, 0, "nan", 15},       {429, 0, "90.5", 90.5},   {429, 2, "1000", 1000},
        {429, 0, httpDate(kStart + 90), 90},                   {429, 0, httpDate(kStart + 30), 60},
        {429, 0, httpDate(kStart - 600), 60},                  {503, 0, "99999999", 86'400},
        {503, 0, "1e999", 86'400},                             {503, 0, httpDate(kStart + 200'000), 86'400},
        {200, 0, {}, {}},          {404, 0, "60", {}},        {403, 1, {}, {}},         {600, 0, {}, {}},
    };
    // A 429 backoff starts at 60 s and a 5xx backoff at 15 s, doubling per attempt up to 900 s
    // (429 attempt 4: 960 → 900; 503 attempt 3: 15 × 8 = 120). A well-formed Retry-After, in
    // seconds or as an HTTP date, counts only when larger (90.5 beats 60, but a date 30 s ahead
    // still gives 60). Malformed or negative values fall back to the backoff, and anything above a
    // day is capped at 86,400. Other statuses give no retry, even with a header.
    for (const auto& c : delays)
        EXPECT_EQ(MarketImporter::retryDelay(c.status, c.attempt, c.retryAfter, now), c.delay)
            << c.status << " " << c.attempt << " " << c.retryAfter.value_or("-");
}

TEST_F(MarketImporterTest, RateLimitsBackOffAndTheCooldownOutlastsTheInstrument) {
    const Reply limited{429, R"({"finance":{"error":{"code":"Too Many Requests"}}})", {}};
    // Four 429 replies, one for each attempt the importer makes before giving up.
    yahoo.script("MSFT", {limited, limited, limited, limited});
    const auto summary = run({kMicrosoft, kCoke});

    // Each cooldown doubles from 60 s. After the fourth refusal there is no further attempt, and
    // the instrument fails with completed at 1.
    EXPECT_EQ(eventsOf("MSFT"), (std::vector<Event>{
                                    {0, "Downloading MSFT · attempt 1"},
                                    {0, "Yahoo HTTP 429; cooling down for 60s"},
                                    {0, "Waiting 60s before the next request"},
                                    {0, "Downloading MSFT · attempt 2"},
                                    {0, "Yahoo HTTP 429; cooling down for 120s"},
                                    {0, "Waiting 120s before the next request"},
                                    {0, "Downloading MSFT · attempt 3"},
                                    {0, "Yahoo HTTP 429; cooling down for 240s"},
                                    {0, "Waiting 240s before the next request"},
                                    {0, "Downloading MSFT · attempt 4"},
                                    {1, "MSFT: Yahoo HTTP 429; retry limit reached. History kept; provider cooldown "
                                        "persists."},
                                }));
    // The next instrument first waits out the 480 s cooldown booked by the fourth refusal, which
    // outlasts the failed instrument.
    EXPECT_EQ(eventsOf("KO").front(), (Event{1, "Waiting 480s before the next request"}));
    EXPECT_EQ(summary.downloaded, 1);
    EXPECT_EQ(summary.errors, (std::vector<std::string>{"MSFT: Yahoo HTTP 429; retry limit reached. History kept; "
                                                        "provider cooldown persists."}));
    EXPECT_EQ(logRow("Stocks:MSFT"), "failed | " + summary.errors[0]);
    // Nothing is stored for the failed instrument, and its log row records the failure message.
    EXPECT_FALSE(store.asset("Stocks:MSFT"));
    const auto requests = yahoo.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[4].second - requests[3].second, 480);
    // Long waits reach the clock in slices of at most 30 s.
    EXPECT_TRUE(std::all_of(clock.sleeps.begin(), clock.sleeps.end(), [](double step) { return step <= 30; }));
}

TEST_F(MarketImporterTest, ServerWaitsAreBookedAndOtherRefusalsAreFinal) {
    yahoo.script("MSFT", {{503, "busy", {{"Retry-After", "7200"}}}});
    // A Retry-After of a year, which is capped at one day.
    yahoo.script("KO", {{503, "busy", {{"Retry-After", "31536000"}}}});
    yahoo.script("IBM", {{404, R"({"chart":{"result":null}})", {}}});
    // A valid ETF reply for an instrument listed as an index, which the importer refuses because
    // the categories differ.
    yahoo.script("SPY", {{200, test::readFile(test::fixturePath("yahoo/etf-SPY.json")), {}}});
    const auto summary = run({kMicrosoft, kCoke, MarketSymbol("IBM", "IBM", AssetClass::stocks),
                              MarketSymbol("SPY", "S&P 500", AssetClass::indexes)});

    EXPECT_EQ(eventsOf("MSFT")[1].message, "Yahoo HTTP 503; cooling down for 7200s");
    EXPECT_EQ(eventsOf("MSFT")[2].message, "Waiting 7200s before the next request");
    // KO's first two events are its wait and its request, so the cooldown is its third.
    EXPECT_EQ(eventsOf("KO")[2].message, "Yahoo HTTP 503; cooling down for 86400s");
    // Both 503 instruments succeed on retry with the recorded reply; the 404 and the category
    // mismatch are the two errors.
    EXPECT_EQ(summary.downloaded, 2);
    ASSERT_EQ(summary.errors.size(), 2u);
    EXPECT_EQ(summary.errors[0],
              "IBM: Yahoo HTTP 404. History retained; this response will not be retried automatically.");
    EXPECT_EQ(summary.errors[1], "SPY: SPY is a Yahoo ETF, which does not match Indexes. Choose the correct category; "
                                 "ETF proxies should not be labeled as their underlying asset.");
    // Neither the 404 nor the refused reply was retried or booked a cooldown.
    const auto requests = yahoo.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& request) { return request.first == "IBM" || request.first == "SPY"; }),
              2);
    // No cooldown was booked after the last request, only the ordinary 10 s gap.
    EXPECT_EQ(nextRequest(), now() + 10);
}

TEST_F(MarketImporterTest, TransportFailuresBackOffThenReportTheirOwnDescription) {
    // Nothing listens on this port, so every request fails in transport.
    MarketImporter importer(store, client, 10, clock, "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()));
    const auto summary =
        importer.sync({kMicrosoft}, false, std::nullopt, false, [&](const SyncEvent& e) { events.push_back(e); });
    const auto messages = eventsOf("MSFT");
    // Four attempts with waits of 15, 30 and 60 s give eleven events: request, error and wait
    // three times, then the fourth request and the final error.
    ASSERT_EQ(messages.size(), 11u);
    EXPECT_EQ(messages[1].message, "Network error; retrying in 15s");
    EXPECT_EQ(messages[2].message, "Waiting 15s before the next request");
    EXPECT_EQ(messages[4].message, "Network error; retrying in 30s");
    EXPECT_EQ(messages[7].message, "Network error; retrying in 60s");
    EXPECT_EQ(messages[9].message, "Downloading MSFT · attempt 4");
    ASSERT_EQ(summary.errors.size(), 1u);
    EXPECT_TRUE(summary.errors[0].starts_with("MSFT: ")) << summary.errors[0];
    // The error comes from the transport's own description and does not contain the request path.
    EXPECT_EQ(summary.errors[0].find("/v8/finance"), std::string::npos) << summary.errors[0];
    EXPECT_EQ(messages.back(), (Event{1, summary.errors[0]}));
}

TEST_F(MarketImporterTest, CancellingDuringAWaitPausesThatInstrumentAndKeepsEarlierOnes) {
    yahoo.script("MSFT", {{429, "", {}}});
    std::stop_source stop;
    // The first sleep is MSFT's wait for its slot; the second is the cooldown after its 429.
    clock.onSleep = [&] {
        if (clock.sleeps.size() == 2) stop.request_stop();
    };
    // The stop arrives during MSFT's cooldown, so sync throws CancellationError before the third
    // instrument starts.
    EXPECT_THROW(run({kApple, kMicrosoft, kCoke}, false, std::nullopt, stop.get_token()), CancellationError);

    EXPECT_TRUE(store.asset("Stocks:AAPL"));
    EXPECT_FALSE(store.asset("Stocks:MSFT"));
    // The interrupted instrument is logged as paused, while the one never reached has no log row.
    EXPECT_EQ(logRow("Stocks:MSFT"), "paused | Stopped; cached history preserved");
    EXPECT_EQ(logRow("Stocks:KO"), "");
    EXPECT_EQ(eventsOf("MSFT").back().message, "Waiting 60s before the next request");
    EXPECT_TRUE(eventsOf("KO").empty());
    EXPECT_EQ(nextRequest(), kStart + 10 + 60 + 10); // the cooldown and the slot after it stay booked

    events.clear();
    // With the token already stopped, sync throws before it emits events or writes a log row.
    EXPECT_THROW(run({kCoke}, false, std::nullopt, stop.get_token()), CancellationError);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(logRow("Stocks:KO"), "");
}

TEST_F(MarketImporterTest, TakesTheImportLeaseEvenForAnEmptyList) {
    MarketImporter importer(store, client, 10, clock, yahoo.url());
    const auto noEvents = [&](const SyncEvent& event) { events.push_back(event); };
    {
        // A second lease on the same database, held for this block.
        ImportLease held(store.url());
        // With the lease flag set, sync fails on the held lease even when there is nothing to
        // import.
        EXPECT_THROW(importer.sync({}, false, std::nullopt, true, noEvents), ImportLeaseError);
        EXPECT_THROW(importer.sync({kApple}, false, std::nullopt, true, noEvents), ImportLeaseError);
        // With the flag false, sync does not need the lease and returns an empty summary.
        const auto summary = importer.sync({}, false, std::nullopt, false, noEvents);
        EXPECT_EQ(summary.downloaded + summary.cached + static_cast<int>(summary.errors.size()), 0);
    }
    EXPECT_EQ(importer.sync({}, false, std::nullopt, true, noEvents).downloaded, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(logRow("Stocks:AAPL"), "");
    // A new lease can be taken, so sync released the one it held.
    EXPECT_NO_THROW(ImportLease(store.url())); // released again
}

TEST(MarketImporterGap, NeverBelowTenSeconds) {
    test::TempDir directory;
    HistoryStore store(directory / "history.sqlite");
    CurlHttpClient client;
    // Any gap below 10 s, including negative and NaN, becomes 10; a larger gap is kept.
    for (const double gap : {0.0, 2.0, -5.0, std::nan("")}) EXPECT_EQ(MarketImporter(store, client, gap).minimumGap(), 10);
    EXPECT_EQ(MarketImporter(store, client, 12.5).minimumGap(), 12.5);
}

TEST(ImportClock, SystemSleepCountsAndStopsAtOnce) {
    auto& clock = ImportClock::system();
    const auto started = std::chrono::steady_clock::now();
    // The system clock really sleeps for at least the requested time.
    clock.sleep(0.05, {});
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));

    std::stop_source stop;
    // Stops the 20 s sleep from another thread after 50 ms; the jthread joins when it leaves
    // scope.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    EXPECT_THROW(clock.sleep(20, stop.get_token()), CancellationError);
    // Measured from before the first sleep, so the bound leaves room for both 50 ms waits.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Run by the test below in a separate process (never on its own): downloads three stocks into the
// database and from the server named by the environment, with a fake clock starting at kStart.
TEST(MarketImporterChildProcess, DISABLED_DownloadsIntoSharedDatabase) {
    // The child takes the database path and server address from the variables the parent test
    // sets.
    const char* database = std::getenv("ORVANEL_TEST_DATABASE");
    const char* server = std::getenv("ORVANEL_TEST_SERVER");
    ASSERT_TRUE(database && server);
    HistoryStore store(database);
    CurlHttpClient client;
    // This clock also starts at kStart, the same instant as the parent's.
    FakeClock clock;
    MarketImporter importer(store, client, 10, clock, server);
    const auto summary = importer.sync({MarketSymbol("KO", "Coca-Cola", AssetClass::stocks),
                                        MarketSymbol("PG", "Procter & Gamble", AssetClass::stocks),
                                        MarketSymbol("WMT", "Walmart", AssetClass::stocks)},
                                       false, std::nullopt, false, [](const SyncEvent&) {});
    EXPECT_EQ(summary.downloaded, 3);
}

TEST_F(MarketImporterTest, TwoProcessesBookRequestSlotsTenSecondsApart) {
    const std::string databaseVariable = "ORVANEL_TEST_DATABASE=" + store.url().string();
    const std::string serverVariable = "ORVANEL_TEST_SERVER=" + yahoo.url();
    std::vector<char*> environment;
    // The child's environment is this process's variables plus the two test variables, ending in
    // the null pointer that posix_spawn expects.
    for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);
    environment.push_back(const_cast<char*>(databaseVariable.c_str()));
    environment.push_back(const_cast<char*>(serverVariable.c_str()));
    environment.push_back(nullptr);
    // /proc/self/exe names this test binary on Linux, so the child runs the same executable.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=MarketImporterChildProcess.DISABLED_DownloadsIntoSharedDatabase";
    std::string disabled = "--gtest_also_run_disabled_tests";
    // The filter and the flag run only the disabled child test, and the file action sends its
    // standard output to /dev/null.
    char* arguments[] = {self.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &quiet, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(spawned, 0);

    // Each process's clock starts at the same instant, so the shared row alone keeps them apart.
    MarketImporter importer(store, client, 10, clock, yahoo.url());
    // The parent imports three other symbols at the same time, booking slots in the same
    // provider_state row.
    EXPECT_EQ(importer.sync({kApple, kMicrosoft, MarketSymbol("IBM", "IBM", AssetClass::stocks)}, false,
                            std::nullopt, false, [](const SyncEvent&) {})
                  .downloaded,
              3);
    int status = 0;
    // The child must exit with status 0, which it does not when its own assertions fail.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto requests = yahoo.requests();
    // Six requests, three per process. Sorted by period2 they sit exactly 10 s apart from kStart,
    // so the two processes never took the same slot.
    ASSERT_EQ(requests.size(), 6u);
    std::vector<long long> starts;
    for (const auto& request : requests) starts.push_back(request.second);
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(starts[i], static_cast<long long>(kStart) + 10 * static_cast<long long>(i));
    // The last slot, at kStart + 50, booked the next one at kStart + 60.
    EXPECT_EQ(nextRequest(), kStart + 60);
    // Each process stored its three distinct assets.
    EXPECT_EQ(store.allMetadata().size(), 6u);
}

} // namespace
} // namespace quorla
