/*
 * Exercises the scheduled daily refresh in two ways: in process, through DailyRefreshRunner with a
 * fake clock and an HTTPS loopback server playing the chart endpoint, and as the separate helper
 * binary started through the shell. Each Fixture owns a temporary data directory, the history
 * store, the clock, the server and a runner wired to them, so tests share no state. The tests pin
 * down the order run follows. It reads settings before taking the import lock, and it returns
 * without writing state when the lock is busy. It then downloads the universe and stale saved
 * downloads, writes progress to the state file during the run, and closes the slot. A failed run
 * is recorded with a retry one hour later.
 */
#include "Acquisition/DailyRefreshRunner.hpp"
#include "Store/ImportLease.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string_view>
#include <sys/wait.h>

using namespace quorla;
using test::LoopbackServer;

namespace {

// 2016-06-22T12:00:00Z, the day after the recorded chart reply ends; its slot is midnight in New York.
const Date kNow = Date::fromUnixSeconds(1'466'596'800);
// Tests compare the state's slot fields with this value and place the saved downloads' fetch times
// before or after it.
const Date kSlot = Date::fromUnixSeconds(1'466'568'000);

// Time that passes only when the download queue sleeps.
class FakeClock final : public ImportClock {
public:
    Date now() override { return now_; }
    // Sleep checks the token first, so a stop requested before a wait surfaces as
    // CancellationError. Otherwise it advances the clock at once, which is why finishedAt ends up
    // later than kNow.
    void sleep(double seconds, CancellationToken token) override {
        if (token.stop_requested()) throw CancellationError();
        now_ = now_.addingSeconds(seconds);
    }
    Date now_ = kNow;
};

// Plays the Yahoo chart endpoint over HTTPS: the recorded stock reply for every symbol.
class YahooStandIn {
public:
    YahooStandIn() {
        // The route captures the symbol from the path. The handler runs on the server's thread, so
        // the list and hook are read under the mutex. The hook is called only after the lock is
        // released, because hooks in the tests call requests(), which takes the same non-recursive
        // mutex.
        server_.server().Get(R"(/v8/finance/chart/([^/]+))", [this](const httplib::Request& request,
                                                                     httplib::Response& response) {
            std::function<void()> hook;
            {
                std::lock_guard lock(mutex_);
                requested.push_back(request.matches[1]);
                hook = onRequest;
            }
            if (hook) hook();
            // Every symbol gets the same recorded reply, so the tests check only which symbols
            // were requested and in what order.
            response.set_content(reply_, "application/json");
        });
        server_.start();
    }
    std::string url() const { return server_.url(); }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requested;
    }

    // Set by a test to act while a download is in flight, and cleared by assigning nullptr before
    // a later run.
    std::function<void()> onRequest;

private:
    LoopbackServer server_{LoopbackServer::Scheme::https};
    std::string reply_ = test::readFile(test::fixturePath("yahoo/us-stock-MSFT.json"));
    std::mutex mutex_;
    std::vector<std::string> requested;
};

MarketSymbol stock(const std::string& symbol) { return MarketSymbol(symbol, symbol + " Corp.", AssetClass::stocks); }

MarketUniverse universeOf(std::vector<MarketSymbol> symbols) {
    MarketUniverse universe;
    universe.asOf = "2016-06-01";
    universe.symbols = std::move(symbols);
    return universe;
}

// A saved Yahoo download of `symbol` fetched at `fetchedAt`.
Asset savedDownload(const std::string& symbol, Date fetchedAt) {
    // Two bars one day apart form a minimal daily series. In the tests below, fetchedAt compared
    // with the slot decides whether the saved download is fetched again or counted as current.
    Asset asset(symbol, symbol + " Corp.", AssetClass::stocks, "USD",
                {PriceBar{Date::fromUnixSeconds(1'463'443'200), 10}, PriceBar{Date::fromUnixSeconds(1'463'529'600), 11}},
                "Yahoo Finance", "Split and dividend adjusted close", false);
    asset.providerSymbol = symbol;
    asset.fetchedAt = fetchedAt;
    return asset;
}

// Members are initialised in declaration order, so temp exists before the paths are built from it,
// the store opens from database, and the runner is built last from the store, client, clock and
// server URL.
struct Fixture {
    test::TempDir temp;
    std::filesystem::path database = temp / "data" / "history.sqlite";
    std::filesystem::path directory = temp / "data";
    HistoryStore store{database};
    FakeClock clock;
    YahooStandIn yahoo;
    CurlHttpClient client{CurlHttpClient::Options{LoopbackServer::certificateFile()}};
    DailyRefreshRunner runner{store, client, clock, yahoo.url()};

    // Writes the settings into the data directory where the runner reads them. enable(false) saves
    // them switched off instead of removing them.
    void enable(bool enabled = true) { DailyRefreshSettings(enabled, "America/New_York").save(directory); }
    // Returns the raw file text so a test can check that the state was left unchanged, or nullopt
    // when no state was ever written.
    std::optional<std::string> stateText() const {
        const auto file = DailyRefreshState::url(directory);
        if (!std::filesystem::exists(file)) return std::nullopt;
        return test::readFile(file);
    }
};

} // namespace

TEST(DailyRefreshRunner, ReadsTheSettingsBeforeTakingTheLock) {
    Fixture f;
    // With no settings file yet, run throws the read error.
    EXPECT_THROW(f.runner.run(universeOf({stock("AAPL")}), kNow), std::filesystem::filesystem_error);
    f.enable(false);
    EXPECT_FALSE(f.runner.run(universeOf({stock("AAPL")}), kNow));
    // Disabled settings end the run before any lock file exists; no state is written and nothing
    // is requested.
    EXPECT_FALSE(std::filesystem::exists(ImportLease::lockFilePath(f.database)));
    EXPECT_FALSE(f.stateText());
    EXPECT_TRUE(f.yahoo.requests().empty());
}

TEST(DailyRefreshRunner, SkipsSilentlyWhileAnotherImportHoldsTheLock) {
    Fixture f;
    f.enable();
    DailyRefreshState earlier;
    earlier.message = "earlier run";
    earlier.save(f.directory);
    const auto before = f.stateText();
    {
        // Holding a lease here plays another importer. The run returns false, and the earlier
        // state text stays exactly the same.
        const ImportLease other(f.database);
        EXPECT_FALSE(f.runner.run(universeOf({stock("AAPL")}), kNow));
    }
    EXPECT_EQ(f.stateText(), before);
    EXPECT_TRUE(f.yahoo.requests().empty());
}

TEST(DailyRefreshRunner, ImportsTheUniverseThenTheSavedDownloadsAndClosesTheSlot) {
    Fixture f;
    f.enable();
    // ZZZ was fetched a second before the slot, so it is due again, and YYY a minute after, so it
    // is current. The CSV asset is left out of the run: total is 5, the three universe symbols
    // plus these two saved downloads.
    f.store.replace(savedDownload("ZZZ", kSlot.addingSeconds(-1)), true);   // fetched before the slot
    f.store.replace(savedDownload("YYY", kSlot.addingSeconds(60)), true);   // already current
    Asset csv = savedDownload("CSV", kSlot.addingSeconds(-1));
    csv.source = "CSV import";
    f.store.replace(csv, true);

    // While the second download is under way the state file shows the run in progress.
    DailyRefreshState during;
    f.yahoo.onRequest = [&] {
        // At the second request the first symbol is done, so the state loaded here shows completed
        // 1 and a retryAfter already set one hour past kNow.
        if (f.yahoo.requests().size() == 2) during = DailyRefreshState::load(f.directory);
    };
    const auto summary = f.runner.run(universeOf({stock("AAPL"), stock("MSFT"), stock("IBM")}), kNow);
    ASSERT_TRUE(summary);
    // Four downloads are the three universe symbols plus ZZZ; the one cached asset is YYY.
    EXPECT_EQ(summary->downloaded, 4);
    EXPECT_EQ(summary->cached, 1);
    EXPECT_TRUE(summary->errors.empty());
    EXPECT_EQ(f.yahoo.requests(), (std::vector<std::string>{"AAPL", "MSFT", "IBM", "ZZZ"}));

    EXPECT_EQ(during.attempts, 1);
    EXPECT_EQ(during.attemptedSlot, kSlot);
    EXPECT_EQ(during.attemptedAt, kNow);
    EXPECT_FALSE(during.finishedAt);
    EXPECT_EQ(during.retryAfter, kNow.addingSeconds(3600));
    EXPECT_EQ(during.total, 5);
    EXPECT_EQ(during.completed, 1);
    EXPECT_EQ(during.message, "MSFT · Downloading MSFT · attempt 1");

    const auto after = DailyRefreshState::load(f.directory);
    EXPECT_EQ(after.lastCompletedSlot, kSlot);
    EXPECT_EQ(after.completed, 5);
    EXPECT_EQ(after.message, "4 downloaded · 1 current · 0 failed");
    EXPECT_FALSE(after.retryAfter);
    EXPECT_EQ(after.finishedAt, f.clock.now()) << "the clock is read again when the run ends";
    EXPECT_GT(*after.finishedAt, kNow);

    // The slot is done: nothing happens, and the lock is free again at once.
    EXPECT_FALSE(f.runner.run(universeOf({stock("AAPL")}), f.clock.now()));
    EXPECT_NO_THROW(ImportLease{f.database});
    EXPECT_EQ(f.yahoo.requests().size(), 4u);
}

TEST(DailyRefreshRunner, AFailedRunIsRecordedAndThrown) {
    Fixture f;
    f.enable();
    std::stop_source stop;
    // Stopping at the first request makes run throw. The state still records the error as its
    // message and as its last error, along with finishedAt and a retry an hour later, but no
    // completed slot.
    f.yahoo.onRequest = [&] { stop.request_stop(); };
    EXPECT_THROW(f.runner.run(universeOf({stock("AAPL"), stock("MSFT")}), kNow, stop.get_token()), CancellationError);
    const auto state = DailyRefreshState::load(f.directory);
    EXPECT_EQ(state.message, CancellationError().what());
    ASSERT_FALSE(state.errors.empty());
    EXPECT_EQ(state.errors.back(), state.message);
    EXPECT_EQ(state.finishedAt, kNow);
    EXPECT_EQ(state.retryAfter, kNow.addingSeconds(3600));
    EXPECT_FALSE(state.lastCompletedSlot);
    EXPECT_EQ(state.attempts, 1);

    // Within the hour nothing runs; after it, the second attempt of the same slot.
    EXPECT_FALSE(f.runner.run(universeOf({stock("AAPL")}), kNow.addingSeconds(3599)));
    f.yahoo.onRequest = nullptr;
    // At exactly 3600 seconds the retry time is reached, so the same slot is attempted again and
    // attempts becomes 2.
    ASSERT_TRUE(f.runner.run(universeOf({stock("AAPL")}), kNow.addingSeconds(3600)));
    EXPECT_EQ(DailyRefreshState::load(f.directory).attempts, 2);
}

namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

// Runs the helper; with `faults`, with the fault injection library preloaded and given those rules.
ToolRun runHelper(const test::TempDir& temp, const std::filesystem::path& directory, const std::string& yahoo,
                  const std::filesystem::path& universe, std::string_view faults = {}) {
    const auto tool = test::buildDirectory() / "bin" / "quorla-data";
    const auto out = temp / "helper-out.txt", err = temp / "helper-err.txt";
    std::string environment;
    // Fault rules come first as quoted env assignments; without them the command starts with the
    // tool path itself.
    if (!faults.empty()) {
        environment = "env ";
        for (const auto& entry : test::faultInjectionEnvironment(faults)) environment += "'" + entry + "' ";
    }
    const std::string command = environment + "'" + tool.string() + "' --database '" +
                                (directory / "history.sqlite").string() +
                                "' --universe '" + universe.string() + "' --scheduled --yahoo-url " + yahoo +
                                " --ca-file '" + LoopbackServer::certificateFile().string() + "' >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(out), test::readFile(err)};
}

} // namespace

TEST(QuorlaDataHelper, RunsTheScheduledImportAgainstALocalYahoo) {
    test::TempDir temp;
    const auto directory = temp / "data";
    const auto universe = temp / "release" / "market-universe.json";
    // A universe of two stocks. MSFT is saved below as fetched now, so only AAPL should be
    // downloaded.
    test::writeFile(universe, R"({"asOf":"2016-06-01","stockDefinition":"Two stocks","cryptoDefinition":"None",)"
                              R"("commodityDefinition":"None","sources":["test"],"symbols":[)"
                              R"({"symbol":"AAPL","name":"Apple","category":"Stocks","yahoo":"AAPL"},)"
                              R"({"symbol":"MSFT","name":"Microsoft","category":"Stocks","yahoo":"MSFT"}]})");
    DailyRefreshSettings(true, "America/New_York").save(directory);
    YahooStandIn yahoo;

    // Before the application's first start has put the database in place there is nothing to refresh, and
    // no database is made that would keep that start from building it from the bundled and older histories.
    const auto early = runHelper(temp, directory, yahoo.url(), universe);
    EXPECT_EQ(early.status, 0);
    EXPECT_EQ(early.out + early.err, "");
    EXPECT_FALSE(std::filesystem::exists(directory / "history.sqlite"));
    EXPECT_TRUE(yahoo.requests().empty());

    {
        HistoryStore store(directory / "history.sqlite");
        store.replace(savedDownload("MSFT", Date::now()), true); // current: kept, not downloaded
    }

    // Another process importing into the same database: the helper leaves without a trace.
    {
        const ImportLease other(directory / "history.sqlite");
        const auto busy = runHelper(temp, directory, yahoo.url(), universe);
        EXPECT_EQ(busy.status, 0);
        EXPECT_EQ(busy.out + busy.err, "");
        EXPECT_FALSE(std::filesystem::exists(DailyRefreshState::url(directory)));
        EXPECT_TRUE(yahoo.requests().empty());
    }

    const auto first = runHelper(temp, directory, yahoo.url(), universe);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    // The summary is searched as a substring because other text precedes it on standard output.
    EXPECT_NE(first.out.find(" 1 downloaded · 1 current · 0 failed\n"), std::string::npos) << first.out;
    EXPECT_EQ(yahoo.requests(), std::vector<std::string>{"AAPL"});
    const auto state = DailyRefreshState::load(directory);
    EXPECT_EQ(state.attempts, 1);
    EXPECT_EQ(state.total, 2);
    EXPECT_EQ(state.completed, 2);
    EXPECT_EQ(state.message, "1 downloaded · 1 current · 0 failed");
    EXPECT_TRUE(state.lastCompletedSlot && state.lastCompletedSlot == state.attemptedSlot);
    EXPECT_TRUE(state.finishedAt);
    EXPECT_FALSE(state.retryAfter);
    // The attempted slot equals the slot that default settings compute for the recorded attempt
    // time.
    EXPECT_EQ(*state.attemptedSlot, DailyRefreshSettings().slot(*state.attemptedAt));
    {
        const HistoryStore store(directory / "history.sqlite", true);
        // Assets are looked up by an id that joins category and symbol.
        const auto aapl = store.asset("Stocks:AAPL");
        ASSERT_TRUE(aapl);
        EXPECT_EQ(aapl->source, "Yahoo Finance");
        EXPECT_GT(aapl->bars.size(), 20u);
    }

    // The next start a minute later finds the slot done.
    const auto second = runHelper(temp, directory, yahoo.url(), universe);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_EQ(yahoo.requests().size(), 1u);

    // Where the file system refuses locks, or a signal interrupts the import lock's, the helper imports as the only
    // importer there can be.
    for (const char* faults : {"flock=ENOLCK", "flock:*.import-lock#1=EINTR"}) {
        // Removing the state file drops the completed slot, so each fault case runs a full refresh
        // again.
        std::filesystem::remove(DailyRefreshState::url(directory));
        const auto unguarded = runHelper(temp, directory, yahoo.url(), universe, faults);
        EXPECT_EQ(unguarded.status, 0) << faults;
        EXPECT_EQ(unguarded.err, "") << faults;
        EXPECT_EQ(DailyRefreshState::load(directory).completed, 2) << faults;
    }

    // Without settings every start fails with the read error on standard error.
    std::filesystem::remove(DailyRefreshSettings::url(directory));
    const auto unset = runHelper(temp, directory, yahoo.url(), universe);
    EXPECT_EQ(unset.status, 1);
    EXPECT_NE(unset.err.find("daily-refresh-settings.json"), std::string::npos) << unset.err;
}
