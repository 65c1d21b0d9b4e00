#include "Models/AppModel.hpp"
#include "Models/FileChooser.hpp"
#include "Models/FirstStart.hpp"
#include "Models/LegacyData.hpp"
#include "Models/WatchlistFile.hpp"
#include "ModelTestSupport.hpp"

#include "Store/SqliteConnection.hpp"
#include "Store/DataError.hpp"
#include "Store/ImportLease.hpp"
#include "Support/Json.hpp"
#include "support/LoopbackBackend.hpp"
#include "support/RunAsUser.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanel {
namespace {

using quorla::AssetClass;
using test::makeAsset;
using test::waitUntil;

std::unique_ptr<AppModel> startModel(AppModelEnvironment environment) {
    auto model = std::make_unique<AppModel>(std::move(environment));
    EXPECT_TRUE(waitUntil([&] { return model->startupFinished(); }));
    return model;
}

// An flock that another process could keep on `path` for as long as it likes; let go after `limit` at the
// latest, so that a wait without limit shows as a slow step rather than a test that never ends.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::filesystem::path& path, std::chrono::seconds limit = std::chrono::seconds(10))
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
        releaser_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, limit, [this] { return done_; });
            ::close(fd_);
        });
    }
    ~LockHeldElsewhere() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        released_.notify_one();
        releaser_.join();
    }

private:
    int fd_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    std::thread releaser_;
};

std::vector<std::string> ids(const std::vector<quorla::Asset>& assets) {
    std::vector<std::string> result;
    for (const auto& asset : assets) result.push_back(asset.id());
    return result;
}

TEST(AppModelStartup, FreshStartWithoutSeedRunsOnDemoHistories) {
    quorla::test::TempDir root;
    auto model = startModel(test::testEnvironment(root));
    EXPECT_TRUE(std::filesystem::exists(root / "data/history.sqlite"));
    EXPECT_TRUE(model->database());
    EXPECT_TRUE(model->demoMode());
    EXPECT_EQ(ids(model->assets()), std::vector<std::string>{"Stocks:DEMO"});
    EXPECT_FALSE(model->error());
    // The previous local importer is paused: settings written with the switch off.
    const auto settings = quorla::Json::parse(quorla::test::readFile(root / "data/daily-refresh-settings.json"));
    EXPECT_EQ(settings["enabled"], false);
    EXPECT_EQ(settings["timeZoneID"], "America/New_York");
    EXPECT_FALSE(model->dailyEnabled());
    EXPECT_EQ(model->dailyStatus().rfind("Daily history imports start overnight.", 0), 0u);
}

TEST(AppModelStartup, FreshStartInstallsTheSeedAndImportsTheLegacyHistoryFile) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    test::writeDatabase(root / "seed.sqlite", {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12})});
    environment.seedDatabase = root / "seed.sqlite";
    const quorla::Json legacy = std::vector<quorla::Asset>{makeAsset(AssetClass::stocks, "OLD", {5, 6}),
                                                           makeAsset(AssetClass::stocks, "DMO", {1, 1}, "2024-01-01", true)};
    quorla::test::writeFile(root / "data/history.json", legacy.dump());

    auto model = startModel(environment);
    EXPECT_FALSE(model->error()) << *model->error();
    EXPECT_FALSE(model->demoMode());
    EXPECT_EQ(ids(model->savedAssets()), (std::vector<std::string>{"Indexes:SPX", "Stocks:OLD"}));
    // The screened list is the saved one, not a second copy of every history.
    EXPECT_EQ(&model->assets(), &model->savedAssets());
    EXPECT_TRUE(std::filesystem::exists(root / "data/history.json")); // the original stays
}

TEST(AppModelStartup, ExistingDatabaseMergesTheSeedAndIgnoresHistoryJson) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    test::writeDatabase(root / "data/history.sqlite", {makeAsset(AssetClass::stocks, "MINE", {1, 2, 3})});
    test::writeDatabase(root / "seed.sqlite", {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12})});
    environment.seedDatabase = root / "seed.sqlite";
    quorla::test::writeFile(root / "data/history.json",
                            quorla::Json(std::vector<quorla::Asset>{makeAsset(AssetClass::stocks, "OLD", {5, 6})}).dump());

    auto model = startModel(environment);
    EXPECT_EQ(ids(model->savedAssets()), (std::vector<std::string>{"Indexes:SPX", "Stocks:MINE"}));
}

TEST(AppModelStartup, LegacyFolderIsCopiedWithoutOverwritingExistingFiles) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    test::writeDatabase(root / "legacy/history.sqlite", {makeAsset(AssetClass::stocks, "LEG", {1, 2, 3})});
    quorla::test::writeFile(root / "legacy/watchlist.json", R"(["Stocks:LEG"])");
    quorla::test::writeFile(root / "legacy/daily-helper-version.txt", "7");
    quorla::test::writeFile(root / "data/watchlist.json", R"(["Stocks:KEEP"])");

    auto model = startModel(environment);
    EXPECT_EQ(ids(model->savedAssets()), std::vector<std::string>{"Stocks:LEG"});
    EXPECT_EQ(quorla::test::readFile(root / "data/watchlist.json"), R"(["Stocks:KEEP"])");
    EXPECT_EQ(model->watchlist(), std::set<std::string>{"Stocks:KEEP"});
    EXPECT_EQ(quorla::test::readFile(root / "data/daily-helper-version.txt"), "7");
    EXPECT_TRUE(std::filesystem::exists(root / "legacy/history.sqlite"));
}

TEST(AppModelStartup, FailedLegacyImportLeavesNoHalfDatabase) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    // The second asset repeats a day, so the store refuses it after the first was written.
    auto bad = makeAsset(AssetClass::stocks, "BAD", {1, 2});
    bad.bars[1].date = bad.bars[0].date;
    const auto legacy = quorla::Json(std::vector<quorla::Asset>{makeAsset(AssetClass::stocks, "OK", {5, 6}), bad}).dump();
    quorla::test::writeFile(root / "data/history.json", legacy);

    auto model = startModel(environment);
    ASSERT_TRUE(model->error());
    EXPECT_EQ(model->error()->rfind("Could not read saved data: ", 0), 0u);
    EXPECT_NE(model->error()->find(". The original file has been preserved."), std::string::npos);
    EXPECT_FALSE(model->database());
    EXPECT_TRUE(model->demoMode());
    EXPECT_FALSE(std::filesystem::exists(root / "data/history.sqlite"));
    EXPECT_EQ(quorla::test::readFile(root / "data/history.json"), legacy);
}

// Files larger than `bytes` cannot be written while this lives: the state of a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &previous_); }

private:
    rlimit previous_{};
};

TEST(AppModelStartup, FirstStartThatCannotCopyTheSeedLeavesNoDatabaseAndRecoversNextTime) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    std::vector<double> closes(3000);
    for (std::size_t i = 0; i < closes.size(); ++i) closes[i] = 100 + static_cast<double>(i % 50);
    test::writeDatabase(root / "seed.sqlite", {makeAsset(AssetClass::indexes, "SPX", closes)});
    ASSERT_GT(std::filesystem::file_size(root / "seed.sqlite"), 64u * 1024);
    environment.seedDatabase = root / "seed.sqlite";
    {
        const FileSizeLimit full(64 * 1024);
        auto model = startModel(environment);
        ASSERT_TRUE(model->error());
        EXPECT_EQ(model->error()->rfind("Could not read saved data: ", 0), 0u) << *model->error();
        EXPECT_NE(model->error()->find("File too large"), std::string::npos) << *model->error();
        // There was no file of the user's to keep.
        EXPECT_EQ(model->error()->find("preserved"), std::string::npos) << *model->error();
        EXPECT_TRUE(model->error()->ends_with(".")) << *model->error();
        EXPECT_TRUE(model->demoMode());
    }
    // Neither a partial database nor a partial copy is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(root / "data"))
        EXPECT_EQ(entry.path().filename().string().find("history.sqlite"), std::string::npos) << entry.path();

    auto model = startModel(environment);
    EXPECT_FALSE(model->error()) << *model->error();
    EXPECT_EQ(ids(model->savedAssets()), std::vector<std::string>{"Indexes:SPX"});
}

TEST(AppModelStartup, CopiesThatAKilledFirstStartLeftAreRemoved) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    test::writeDatabase(root / "seed.sqlite", {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12})});
    environment.seedDatabase = root / "seed.sqlite";
    const auto partial = quorla::test::readFile(root / "seed.sqlite").substr(0, 1000);
    quorla::test::writeFile(root / "data/.history.sqlite.tmp-8034527781046172761", partial);
    quorla::test::writeFile(root / "data/.history.sqlite.tmp-12", partial);
    // One that a copy still at work holds, and names that are not ours, stay.
    quorla::test::writeFile(root / "data/.history.sqlite.tmp-77", partial);
    const int held = ::open((root / "data/.history.sqlite.tmp-77").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    quorla::test::writeFile(root / "data/.history.sqlite.tmp-notes", "mine");
    quorla::test::writeFile(root / "data/.watchlist.json.tmp-5", "{}");
    // So do the building folders of first starts of their own: a killed one's goes, a live one's stays.
    quorla::test::writeFile(root / "data/.first-start-K1lled/history.sqlite", partial);
    quorla::test::writeFile(root / "data/.first-start-L1ving/history.sqlite", partial);
    std::filesystem::create_directories(root / "data/.first-start-notes");
    const int living = ::open((root / "data/.first-start-L1ving").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(living, LOCK_EX | LOCK_NB), 0);

    auto model = startModel(environment);
    ::close(held);
    ::close(living);
    EXPECT_FALSE(model->error()) << *model->error();
    EXPECT_EQ(ids(model->savedAssets()), std::vector<std::string>{"Indexes:SPX"});
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root / "data"))
        if (const auto name = entry.path().filename().string();
            name.find(".tmp-") != std::string::npos || name.starts_with(".first-start"))
            names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{".history.sqlite.tmp-77", ".history.sqlite.tmp-notes",
                                            ".watchlist.json.tmp-5", ".first-start-L1ving", ".first-start-notes"}));
    EXPECT_EQ(quorla::test::readFile(root / "data/.first-start-L1ving/history.sqlite"), partial);
}

// ---- First starts in processes of their own (tests/App/Models/process) ----

// Each saved history as "<id> <bars>", in id order, as the start-up process prints them after "saved ".
std::vector<std::string> historiesOf(const std::vector<quorla::Asset>& assets) {
    std::vector<std::string> result;
    for (const auto& asset : assets) result.push_back(asset.id() + " " + std::to_string(asset.bars.size()));
    return result;
}

// Starts a start-up over root's "data" and "legacy" folders in a process of its own, printing to `output`, with
// `added` ("NAME=value") in its environment.
pid_t spawnStartUp(const std::filesystem::path& root, const std::filesystem::path& seed,
                   const std::filesystem::path& output, std::vector<std::string> added = {}) {
    std::string program = MODEL_START_UP, data = root / "data", legacy = root / "legacy", seedFile = seed;
    char* arguments[] = {program.data(), data.data(), legacy.data(), seedFile.data(), nullptr};
    quorla::test::ChildEnvironment environment(std::move(added));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("Cannot start " + program + ": " + std::strerror(failed));
    return pid;
}

// Whether the process ended by itself with status 0.
bool endsWell(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the process ended by itself with status 0 within `limit`; one still running then is killed.
bool endsWellWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a start leaves the user with: every saved history, the watchlist, the older folder's other files
// as they are after the start, what it reported, and the hidden files left in the data folder.
struct Holdings {
    std::vector<std::string> histories;
    std::set<std::string> watchlist;
    std::map<std::string, std::string> files;
    std::optional<std::string> error;
    std::set<std::string> hidden;
    friend bool operator==(const Holdings&, const Holdings&) = default;
};

void PrintTo(const Holdings& holdings, std::ostream* out) {
    *out << holdings.histories.size() << " histories, watchlist " << quorla::Json(holdings.watchlist).dump()
         << ", files " << quorla::Json(holdings.files).dump() << ", error " << holdings.error.value_or("none")
         << ", hidden " << quorla::Json(holdings.hidden).dump();
}

Holdings holdingsAfterStart(const std::filesystem::path& root, const std::filesystem::path& seed) {
    auto environment = test::testEnvironment(root);
    environment.seedDatabase = seed;
    const auto model = startModel(environment);
    Holdings holdings{historiesOf(model->savedAssets()), model->watchlist(), {}, model->error(), {}};
    for (const char* name : kOlderFolderFiles)
        if (std::filesystem::exists(root / "data" / name))
            holdings.files[name] = quorla::test::readFile(root / "data" / name);
    for (const auto& entry : std::filesystem::directory_iterator(root / "data"))
        if (entry.path().filename().string().starts_with(".")) holdings.hidden.insert(entry.path().filename());
    return holdings;
}

// Older histories of different lengths, so that a history cut short or mixed up shows.
std::vector<quorla::Asset> olderHistories(int count) {
    std::vector<quorla::Asset> assets;
    for (int i = 0; i < count; ++i)
        assets.push_back(makeAsset(AssetClass::stocks, "OLD" + std::to_string(i),
                                   std::vector<double>(static_cast<std::size_t>(20 + i % 17), 10.0 + i)));
    return assets;
}

// An older folder in root's "legacy" with the database `older` and every other file an older version kept.
void placeOlderFolder(const std::filesystem::path& root, const std::filesystem::path& older) {
    std::filesystem::create_directories(root / "legacy");
    std::filesystem::copy_file(older, root / "legacy/history.sqlite");
    quorla::test::writeFile(root / "legacy/watchlist.json", R"(["Stocks:OLD1","Stocks:OLD7"])");
    quorla::test::writeFile(root / "legacy/daily-refresh-settings.json",
                            R"({"enabled":true,"hour":5,"minute":30,"timeZoneID":"Europe/Berlin"})");
    quorla::test::writeFile(root / "legacy/daily-refresh-state.json", R"({"attempts":2})");
    quorla::test::writeFile(root / "legacy/daily-helper-version.txt", "7");
}

TEST(AppModelStartup, FirstStartKilledAtAnyMomentLosesNothing) {
    quorla::test::TempDir root;
    const auto seed = root / "seed.sqlite";
    test::writeDatabase(seed, {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12}),
                               makeAsset(AssetClass::indexes, "NDX", {20, 21, 22, 23})});
    const auto older = olderHistories(80);
    const auto historyFile = quorla::Json(older).dump();
    test::writeDatabase(root / "older.sqlite", older);
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
    } firstStarts[] = {
        {"older history file",
         [&](const std::filesystem::path& folder) { quorla::test::writeFile(folder / "data/history.json", historyFile); }},
        {"older folder", [&](const std::filesystem::path& folder) { placeOlderFolder(folder, root / "older.sqlite"); }},
    };
    constexpr int kKills = 5;
    for (const auto& firstStart : firstStarts) {
        SCOPED_TRACE(firstStart.name);
        const auto whole = root / firstStart.name / "whole";
        firstStart.prepare(whole);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(endsWell(spawnStartUp(whole, seed, root / "whole.out")));
        const auto duration = std::chrono::steady_clock::now() - started;
        const auto expected = holdingsAfterStart(whole, seed);
        ASSERT_EQ(expected.histories.size(), older.size() + 2);
        ASSERT_FALSE(expected.error) << *expected.error;

        // Moments spread over the whole start, most of which its database phase takes.
        int interrupted = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            const auto folder = root / firstStart.name / std::to_string(kill);
            firstStart.prepare(folder);
            const auto delay = duration * (kill + 0.5) / kKills;
            const pid_t pid = spawnStartUp(folder, seed, root / "killed.out");
            std::this_thread::sleep_for(delay);
            ::kill(pid, SIGKILL);
            interrupted += !endsWell(pid);
            EXPECT_EQ(holdingsAfterStart(folder, seed), expected)
                << "killed after " << std::chrono::duration_cast<std::chrono::milliseconds>(delay).count() << " ms";
        }
        // How many kills land inside the start depends on the machine's load; none at all shows nothing.
        EXPECT_GT(interrupted, 0);
    }
}

// The names in a data folder, but for the import lock, which only a start that merges the seed makes, and the
// database's log and shared memory, which SQLite keeps when the last connections close at once.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    const std::set<std::string> skipped = {quorla::ImportLease::lockFilePath(folder / "history.sqlite").filename(),
                                           "history.sqlite-wal", "history.sqlite-shm"};
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!skipped.contains(entry.path().filename())) names.insert(entry.path().filename());
    return names;
}

// First starts of one data folder at once, also where the file system refuses locks so that none can wait for
// another: each shows all that the database holds and the older folder's stars, and the data folder ends as one
// start alone leaves it, with the older folder's settings and other files and without any building folder of the
// starts.
TEST(AppModelStartup, FirstStartsAtOnceMakeOneWholeDatabase) {
    quorla::test::TempDir root;
    const auto seed = root / "seed.sqlite";
    test::writeDatabase(seed, {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12})});
    const auto historyFile = quorla::Json(olderHistories(40)).dump();
    test::writeDatabase(root / "older.sqlite", olderHistories(30));
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        int starts;
        const char* faults;
        int rounds;
    } rows[] = {
        {"two over an older history file",
         [&](const std::filesystem::path& folder) {
             quorla::test::writeFile(folder / "data/history.json", historyFile);
         },
         2, "", 8},
        // With the building folder of a start killed there, which cannot be told from a live one's and stays.
        {"three over an older folder where locks are refused",
         [&](const std::filesystem::path& folder) {
             placeOlderFolder(folder, root / "older.sqlite");
             quorla::test::writeFile(folder / "data/.first-start-K1lled/history.sqlite", "half a database");
         },
         3, "flock=ENOLCK", 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto faults =
            *row.faults ? quorla::test::faultInjectionEnvironment(row.faults) : std::vector<std::string>{};
        // What one start alone leaves.
        const auto whole = root / row.name / "whole";
        row.prepare(whole);
        ASSERT_TRUE(endsWell(spawnStartUp(whole, seed, root / "whole.out", faults)));
        const auto names = namesIn(whole / "data");
        const auto expected = holdingsAfterStart(whole, seed);
        ASSERT_FALSE(expected.error) << *expected.error;
        // Each start-up shows what the file holds, nothing more and nothing less.
        std::string shown;
        for (const auto& history : expected.histories) shown += "saved " + history + "\n";
        for (const auto& id : expected.watchlist) shown += "watchlist " + id + "\n";
        for (int round = 0; round < row.rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const auto folder = root / row.name / std::to_string(round);
            row.prepare(folder);
            std::vector<pid_t> starts;
            for (int start = 0; start < row.starts; ++start)
                starts.push_back(spawnStartUp(folder, seed, folder / (std::to_string(start) + ".out"), faults));
            for (int start = 0; start < row.starts; ++start) {
                EXPECT_TRUE(endsWellWithin(starts[static_cast<std::size_t>(start)], std::chrono::seconds(30)));
                const auto output = folder / (std::to_string(start) + ".out");
                EXPECT_EQ(quorla::test::readFile(output), shown) << "start " << start;
            }
            EXPECT_EQ(namesIn(folder / "data"), names);
            ASSERT_TRUE(std::filesystem::exists(folder / "data/history.sqlite"));
            {
                auto connection = quorla::SqliteConnection::open(folder / "data/history.sqlite", SQLITE_OPEN_READONLY);
                auto check = connection.prepare("PRAGMA integrity_check");
                ASSERT_TRUE(check.step());
                EXPECT_EQ(check.columnText(0), "ok");
            }
            EXPECT_EQ(holdingsAfterStart(folder, seed), expected);
        }
    }
}

// A first start held up by one that never finishes (a stopped process) gives up and leaves the folder as it is.
TEST(AppModelStartup, AFirstStartHeldUpElsewhereGivesUpWithinItsWait) {
    quorla::test::TempDir root;
    DataLocations locations{root / "data", root / "older"};
    std::filesystem::create_directories(locations.storage / ".first-start");
    {
        const LockHeldElsewhere held(locations.storage / ".first-start");
        const auto started = std::chrono::steady_clock::now();
        try {
            FirstStart::ensureDatabase(locations, std::nullopt, std::chrono::milliseconds(300));
            ADD_FAILURE() << "the first start did not give up";
        } catch (const quorla::DataError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Another start-up is still setting up the data folder \u201c" + locations.storage.string() + "\u201d");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_FALSE(std::filesystem::exists(locations.database()));
    }
    // Once the other start-up has gone, the next one puts the database in place.
    EXPECT_EQ(FirstStart::ensureDatabase(locations, std::nullopt), FirstStart::Database::builtFromSeed);
    EXPECT_TRUE(std::filesystem::exists(locations.database()));
}

// The folders' files whose names hold "history.sqlite", with their contents.
std::map<std::string, std::string> databaseFiles(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().find("history.sqlite") == std::string::npos)
            continue;
        // A file kept from its owner, who runs the tests, is let read for the moment: root reads it anyway.
        const auto mode = entry.status().permissions();
        if ((mode & fs::perms::owner_read) == fs::perms::none) fs::permissions(entry.path(), mode | fs::perms::owner_read);
        files[entry.path().filename().string()] = quorla::test::readFile(entry.path());
        fs::permissions(entry.path(), mode);
    }
    return files;
}

// A first start over an older folder while the system refuses one kind of call: it ends within seconds, holding
// all the older folder held or saying why with nothing named, and only the older folder's files take names in the
// data folder; the next start holds it all.
TEST(AppModelStartup, FirstStartThatTheSystemFailsHoldsEverythingOrNamesNothing) {
    enum class Outcome { holdsAll, fails, either };
    const struct {
        const char* name;
        const char* faults;
        Outcome outcome;
        std::string reason; // in the error, after the row's folder
        bool olderDatabaseLocked = false;
        bool buildingFolderHeld = false; // by another start-up, for as long as this one runs
    } rows[] = {
        {"no room for the building folder", "mkdir:*/.first-start=ENOSPC", Outcome::fails,
         "/data/.first-start\u201d cannot be created (No space left on device)"},
        // No other start-up can hold it there either: this one goes on as the only one.
        {"a building folder that locks refuse", "flock:*/.first-start=ENOLCK", Outcome::holdsAll, ""},
        {"an interrupted open of the building folder", "open:*/.first-start#1=EINTR", Outcome::holdsAll, ""},
        // A lock refused once where locks work: this start builds on its own rather than wait without a bound.
        {"a building folder held elsewhere whose lock is refused once", "flock:*/.first-start#1=ENOLCK",
         Outcome::holdsAll, "", false, true},
        {"an older version holding its database", "", Outcome::fails,
         "/legacy/history.sqlite\u201d could not be copied (database is locked: another process holds a lock on it)",
         true},
        {"a copy that cannot be made", "open-w:*/.first-start/history.sqlite=EDQUOT", Outcome::fails,
         "/legacy/history.sqlite\u201d could not be copied: unable to open database file"},
        {"a full disk under the copy", "write:*/.first-start/history.sqlite=ENOSPC", Outcome::fails,
         "/legacy/history.sqlite\u201d could not be copied (database or disk is full)"},
        {"a copy's journal that fails", "fsync:*/.first-start/history.sqlite-journal=EIO", Outcome::fails,
         "/legacy/history.sqlite\u201d could not be copied (disk I/O error: Input/output error)"},
        {"a copy that locks refuse", "fcntl-lock:*/.first-start/history.sqlite=ENOLCK", Outcome::fails,
         "/legacy/history.sqlite\u201d could not be copied (database is locked: No locks available)"},
        {"a watchlist that cannot be copied", "write:*/.first-start/.watchlist.json.tmp-*=EDQUOT", Outcome::fails,
         "/legacy/watchlist.json\u201d could not be copied (Disk quota exceeded)"},
        {"settings that cannot take their name", "rename:*/.first-start/daily-refresh-settings.json=EIO",
         Outcome::fails, "/data\u201d (Input/output error)"},
        {"an interrupted flush of the watchlist", "fsync:*/.first-start/watchlist.json#1=EINTR", Outcome::holdsAll, ""},
        {"a journal that cannot be removed", "unlink:*/.first-start/history.sqlite-journal=EIO", Outcome::either, ""},
        {"shared memory that cannot be removed", "unlink:*/.first-start/history.sqlite-shm=EIO", Outcome::either, ""},
        {"no rename flags", "renameat2=ENOSYS", Outcome::holdsAll, ""},
        {"no rename flags nor hard links", "renameat2=EINVAL;link=EPERM", Outcome::holdsAll, ""},
        {"no renameat2 nor hard links", "renameat2=ENOSYS;link=EPERM", Outcome::holdsAll, ""},
    };
    quorla::test::TempDir root;
    const auto seed = root / "seed.sqlite";
    test::writeDatabase(seed, {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12})});
    test::writeDatabase(root / "older.sqlite", olderHistories(30));
    placeOlderFolder(root / "whole", root / "older.sqlite");
    ASSERT_TRUE(endsWell(spawnStartUp(root / "whole", seed, root / "whole.out")));
    const auto expected = holdingsAfterStart(root / "whole", seed);
    ASSERT_EQ(expected.histories.size(), 31u);
    ASSERT_EQ(expected.files.size(), kOlderFolderFiles.size());

    // Every row at once: the older database's lock is held for as long as the start that waits for it runs.
    std::vector<pid_t> starts;
    std::vector<std::optional<quorla::SqliteConnection>> holders;
    std::vector<std::optional<LockHeldElsewhere>> buildingFolderHolders(std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        const auto folder = root / row.name;
        placeOlderFolder(folder, root / "older.sqlite");
        auto& holder = holders.emplace_back();
        if (row.olderDatabaseLocked) {
            // Readers are kept out only without a write-ahead log.
            holder = quorla::SqliteConnection::open(folder / "legacy/history.sqlite", SQLITE_OPEN_READWRITE);
            holder->execute("PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE");
        }
        if (row.buildingFolderHeld) {
            std::filesystem::create_directories(folder / "data/.first-start");
            // Longer than the start is waited for, which is what a start that waits for it shows.
            buildingFolderHolders[i].emplace(folder / "data/.first-start", std::chrono::seconds(60));
        }
        starts.push_back(spawnStartUp(folder, seed, folder / "start.out",
                                      quorla::test::faultInjectionEnvironment(row.faults)));
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto folder = root / row.name;
        EXPECT_TRUE(endsWellWithin(starts[i], std::chrono::seconds(30)));
        holders[i].reset();
        buildingFolderHolders[i].reset();
        const auto output = quorla::test::readFile(folder / "start.out");
        const auto error = output.find("\nerror ") != std::string::npos || output.starts_with("error ");
        if (row.outcome == Outcome::holdsAll) {
            EXPECT_FALSE(error) << output;
        }
        if (row.outcome == Outcome::fails) {
            EXPECT_TRUE(error);
            EXPECT_NE(output.find("error Could not read saved data: "), std::string::npos) << output;
            EXPECT_NE(output.find(folder.string() + row.reason), std::string::npos) << output;
        }
        if (error) {
            EXPECT_EQ(databaseFiles(folder / "data"), (std::map<std::string, std::string>{}));
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder / "data")) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name == "history.sqlite" || name == ".first-start" ||
                        name == quorla::ImportLease::lockFilePath(folder / "data/history.sqlite").filename() ||
                        std::find(kOlderFolderFiles.begin(), kOlderFolderFiles.end(), name) != kOlderFolderFiles.end())
                << name;
        }
        EXPECT_EQ(holdingsAfterStart(folder, seed), expected);
    }
}

TEST(AppModelStartup, SeedMergeProblemsReachTheUser) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    test::writeDatabase(root / "seed.sqlite", {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12})});
    const auto command = "sqlite3 '" + (root / "seed.sqlite").string() +
                         "' \"INSERT INTO assets VALUES('Stocks:BAD', '{\\\"symbol\\\":\\\"BAD\\\"}');\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    environment.seedDatabase = root / "seed.sqlite";

    // A database file of zero bytes is filled from the seed, and the user is told.
    quorla::test::writeFile(root / "data/history.sqlite", "");
    auto model = startModel(environment);
    EXPECT_EQ(ids(model->savedAssets()), std::vector<std::string>{"Indexes:SPX"});
    ASSERT_TRUE(model->error());
    const auto& message = *model->error();
    EXPECT_NE(message.find("The saved database \u201c" + (root / "data/history.sqlite").string() +
                           "\u201d was empty; the bundled market history was installed in it."),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Could not save the bundled history of Stocks:BAD: "), std::string::npos) << message;
    EXPECT_EQ(message.find(".."), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(".")) << message;
}

TEST(AppModelStartup, ImportLockThatCannotBeOpenedLeavesTheDataReadable) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    test::writeDatabase(root / "data/history.sqlite", {makeAsset(AssetClass::stocks, "MINE", {1, 2, 3})});
    test::writeDatabase(root / "seed.sqlite", {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12})});
    environment.seedDatabase = root / "seed.sqlite";
    // A folder where the lock file belongs cannot be opened as one, whoever runs the test.
    std::filesystem::create_directory(root / "data/history.sqlite.import-lock");

    auto model = startModel(environment);
    ASSERT_TRUE(model->database());
    EXPECT_FALSE(model->demoMode());
    EXPECT_EQ(ids(model->savedAssets()), std::vector<std::string>{"Stocks:MINE"});
    ASSERT_TRUE(model->error());
    EXPECT_EQ(*model->error(), "Imports are unavailable because the import lock \u201c" +
                                   (root / "data/history.sqlite.import-lock").string() +
                                   "\u201d cannot be opened (Is a directory). Saved data are open read-only.");
}

TEST(AppModelStartup, DamagedDatabaseIsNamedAndNeverTouched) {
    quorla::test::TempDir scratch;
    std::vector<double> closes(4000);
    for (std::size_t i = 0; i < closes.size(); ++i) closes[i] = 100 + static_cast<double>(i % 70);
    test::writeDatabase(scratch / "whole.sqlite", {makeAsset(AssetClass::stocks, "MINE", closes),
                                                   makeAsset(AssetClass::stocks, "MORE", closes)});
    const auto whole = quorla::test::readFile(scratch / "whole.sqlite");
    ASSERT_GT(whole.size(), 16u * 4096);
    std::string garbage;
    for (std::size_t i = 0; garbage.size() < 20'000; ++i) garbage += static_cast<char>((i * 2654435761u) >> 13);
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"garbage", garbage},
        {"text", "date,close\n2024-01-02,1\n"},
        {"truncated to its header page", whole.substr(0, 4096)},
        {"truncated in the middle", whole.substr(0, whole.size() / 2)},
        {"header only", whole.substr(0, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quorla::test::TempDir root;
        auto environment = test::testEnvironment(root);
        test::writeDatabase(root / "seed.sqlite", {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12})});
        environment.seedDatabase = root / "seed.sqlite";
        const auto database = root / "data/history.sqlite";
        quorla::test::writeFile(database, c.contents);

        // A second start finds it the same: it is never replaced by the seed nor moved aside.
        for (int start = 0; start < 2; ++start) {
            auto model = startModel(environment);
            ASSERT_TRUE(model->error());
            EXPECT_NE(model->error()->find("\u201c" + database.string() + "\u201d"), std::string::npos) << *model->error();
            EXPECT_TRUE(model->demoMode());
            EXPECT_EQ(model->dailyStatus().rfind("Daily refresh is not prepared: ", 0), 0u) << model->dailyStatus();
            EXPECT_NE(model->dailyStatus().find("\u201c" + database.string() + "\u201d"), std::string::npos)
                << model->dailyStatus();
            EXPECT_EQ(quorla::test::readFile(database), c.contents);
            const auto files = databaseFiles(root / "data");
            EXPECT_EQ(files.size(), 1u) << files.rbegin()->first;
        }
    }
}

TEST(AppModelStartup, DataFolderThatCannotBeWrittenIsReported) {
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "with a saved database" : "first start");
        quorla::test::TempDir root;
        auto environment = test::testEnvironment(root);
        test::writeDatabase(root / "seed.sqlite", {makeAsset(AssetClass::indexes, "SPX", {10, 11, 12})});
        environment.seedDatabase = root / "seed.sqlite";
        std::filesystem::create_directories(root / "data");
        if (saved) test::writeDatabase(root / "data/history.sqlite", {makeAsset(AssetClass::stocks, "MINE", {1, 2, 3})});
        const auto before = databaseFiles(root / "data");
        std::unique_ptr<AppModel> model;
        std::string refusal;
        {
            const quorla::test::UnwritableFolder locked(root / "data");
            if (!locked.applied()) GTEST_SKIP() << "this file system cannot make a folder immutable";
            refusal = locked.refusal();
            model = startModel(environment);
        }
        ASSERT_TRUE(model->error());
        EXPECT_EQ(*model->error(),
                  "Could not read saved data: The data folder \u201c" + (root / "data").string() +
                      "\u201d cannot be written (" + refusal + ")." +
                      (saved ? " The original file has been preserved. The database file is \u201c" +
                                   (root / "data/history.sqlite").string() + "\u201d."
                             : ""));
        EXPECT_TRUE(model->demoMode());
        EXPECT_EQ(databaseFiles(root / "data"), before);
    }
}

TEST(AppModelStartup, FileWhereTheDataFolderBelongsIsReported) {
    quorla::test::TempDir root;
    quorla::test::writeFile(root / "data", "not a folder");
    auto model = startModel(test::testEnvironment(root));
    ASSERT_TRUE(model->error());
    EXPECT_EQ(*model->error(), "Could not read saved data: The data folder \u201c" + (root / "data").string() +
                                   "\u201d cannot be created (Not a directory). The original file has been preserved.");
    EXPECT_TRUE(model->demoMode());
    EXPECT_EQ(quorla::test::readFile(root / "data"), "not a folder");
}

TEST(AppModelStartup, UnreadableWatchlistIsReportedAndMovedAsideBeforeTheFirstSave) {
    quorla::test::TempDir root;
    quorla::test::writeFile(root / "data/watchlist.json", "{not json");
    auto model = startModel(test::testEnvironment(root));
    ASSERT_TRUE(model->error());
    EXPECT_EQ(model->error()->rfind("Could not read saved data: ", 0), 0u);
    EXPECT_TRUE(model->watchlist().empty());
    EXPECT_EQ(quorla::test::readFile(root / "data/watchlist.json"), "{not json");

    model->toggleStar("Stocks:AAPL");
    EXPECT_EQ(quorla::test::readFile(root / "data/watchlist.json"), R"(["Stocks:AAPL"])");
    // More set aside within the same second keep names of their own.
    for (const auto& [damaged, star] :
         {std::pair{"[\"Stocks:A\",", "Stocks:MSFT"}, {"{\"not\": \"a list\"}", "Stocks:IBM"}}) {
        quorla::test::writeFile(root / "data/watchlist.json", damaged);
        model->toggleStar(star);
    }
    EXPECT_EQ(quorla::test::readFile(root / "data/watchlist.json"), R"(["Stocks:AAPL","Stocks:IBM","Stocks:MSFT"])");
    std::multiset<std::string> preserved;
    for (const auto& entry : std::filesystem::directory_iterator(root / "data"))
        if (entry.path().filename().string().rfind("watchlist.unreadable-", 0) == 0)
            preserved.insert(quorla::test::readFile(entry.path()));
    EXPECT_EQ(preserved, (std::multiset<std::string>{"{not json", "[\"Stocks:A\",", "{\"not\": \"a list\"}"}));
}

TEST(AppModelStartup, WatchlistTogglesWriteTheWholeSet) {
    quorla::test::TempDir root;
    auto model = startModel(test::testEnvironment(root));
    model->toggleStar("Stocks:B");
    model->toggleStar("Crypto:A");
    EXPECT_EQ(quorla::test::readFile(root / "data/watchlist.json"), R"(["Crypto:A","Stocks:B"])");
    model->toggleStar("Crypto:A");
    EXPECT_EQ(quorla::test::readFile(root / "data/watchlist.json"), R"(["Stocks:B"])");
}

TEST(AppModelStartup, WindowsOnOneDataFolderKeepEachOthersStars) {
    quorla::test::TempDir root;
    auto first = startModel(test::testEnvironment(root));
    auto second = startModel(test::testEnvironment(root));
    first->toggleStar("Stocks:X");
    second->toggleStar("Stocks:Y");
    first->toggleStar("Stocks:Z");
    EXPECT_EQ(quorla::test::readFile(root / "data/watchlist.json"), R"(["Stocks:X","Stocks:Y","Stocks:Z"])");
    EXPECT_EQ(first->watchlist(), (std::set<std::string>{"Stocks:X", "Stocks:Y", "Stocks:Z"}));
    // A star taken away in one window stays away when the other stars a row.
    second->toggleStar("Stocks:X");
    first->toggleStar("Stocks:W");
    EXPECT_EQ(quorla::test::readFile(root / "data/watchlist.json"), R"(["Stocks:W","Stocks:Y","Stocks:Z"])");
    EXPECT_EQ(first->watchlist(), (std::set<std::string>{"Stocks:W", "Stocks:Y", "Stocks:Z"}));
    // The other window shows it at its next look for changes made elsewhere, without a change of its own.
    EXPECT_TRUE(waitUntil([&] { return second->watchlist() == first->watchlist(); }));
}

// A lock on the watchlist that is never let go fails the star's save within seconds instead of freezing the
// window; the file stays as it was and the window shows what it holds, as other windows and the next start do.
TEST(AppModelStartup, AWatchlistLockedElsewhereFailsTheSaveWithinSeconds) {
    quorla::test::TempDir root;
    auto model = startModel(test::testEnvironment(root));
    model->toggleStar("Stocks:X");
    {
        const LockHeldElsewhere held(root / "data/watchlist.json.lock");
        const auto started = std::chrono::steady_clock::now();
        model->toggleStar("Stocks:Y");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
    EXPECT_EQ(model->error(), std::optional<std::string>("Could not save watchlist: another process keeps the watchlist locked"));
    EXPECT_EQ(quorla::test::readFile(root / "data/watchlist.json"), R"(["Stocks:X"])");
    EXPECT_EQ(model->watchlist(), (std::set<std::string>{"Stocks:X"}));
}

// Star saves in a process of their own, for what reaches only another process (its locks, a preloaded fault
// library, a user of its own): this program again, run with the filter of the test that starts it, which calls
// saveStarsAsAChild() first. The child stars "<prefix>0" to "<prefix><count - 1>" in the folder's watchlist, as the
// user whose id kUserVariable holds when it is set; a save that fails ends it with status 1 and the failure on
// standard error.
constexpr const char* kStarsVariable = "ORVANEL_STARS_TEST_PREFIX";
constexpr const char* kStarCountVariable = "ORVANEL_STARS_TEST_COUNT";
constexpr const char* kFolderVariable = "ORVANEL_STARS_TEST_FOLDER";
constexpr const char* kUserVariable = "ORVANEL_STARS_TEST_USER";

using quorla::test::kAnotherUser;

void saveStarsAsAChild() {
    const char* prefix = std::getenv(kStarsVariable);
    if (!prefix) return;
    if (const char* user = std::getenv(kUserVariable)) {
        if (!quorla::test::runAsUser(user)) {
            std::cerr << "Cannot become user " << user << ": " << std::strerror(errno);
            std::exit(2);
        }
    }
    try {
        for (int i = 0; i < std::atoi(std::getenv(kStarCountVariable)); ++i)
            saveStarChange(std::getenv(kFolderVariable), prefix + std::to_string(i), true, {});
    } catch (const std::exception& error) {
        std::cerr << error.what();
        std::exit(1);
    }
    std::exit(0);
}

// Starts a star saver over `folder` with `added` in its environment, its standard error sent to `errors`.
// Spawned, not forked by Qt, which the thread sanitizer follows.
pid_t spawnStarSaver(const std::filesystem::path& folder, const std::string& prefix, int count,
                     std::vector<std::string> added, const std::filesystem::path& errors) {
    added.insert(added.end(), {std::string(kStarsVariable) + "=" + prefix,
                               std::string(kStarCountVariable) + "=" + std::to_string(count),
                               std::string(kFolderVariable) + "=" + folder.string()});
    return quorla::test::spawnThisTest(std::move(added), "/dev/null", errors);
}

using quorla::test::exitStatus;

// Two processes star rows at the same moment, each through its own read, change and write of the file.
TEST(AppModelStartup, StarsSavedByTwoProcessesAtOnceAreAllKept) {
    saveStarsAsAChild();
    constexpr int kStarsEach = 100;
    quorla::test::TempDir root;
    std::vector<pid_t> children;
    for (const char* prefix : {"Stocks:A", "Crypto:B"})
        children.push_back(
            spawnStarSaver(root / "data", prefix, kStarsEach, {}, root / (std::string(prefix) + ".err")));
    for (const pid_t child : children) EXPECT_EQ(exitStatus(child), 0);
    const auto saved = readWatchlistFile(root / "data");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 2u * kStarsEach);
}

// Where the file system refuses locks, or the lock file belongs to another user, a star is saved; a watchlist
// that is there but cannot be read is never written over, and the save says why. A lock file that the saver may
// not even read (as earlier versions made it, for its owner alone) is named in the failure.
TEST(AppModelStartup, AStarIsSavedWithoutALockButNeverOverAWatchlistThatCannotBeRead) {
    saveStarsAsAChild();
    quorla::test::TempDir root;
    // Another user reaches the rows' folders.
    std::filesystem::permissions(root.path(), std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const std::string earlier = R"(["Stocks:EARLIER"])", saved = R"(["Stocks:EARLIER","Stocks:NEW0"])";
    using Error = std::function<std::string(const std::filesystem::path& folder)>;
    const auto unreadable = [](int error) -> Error {
        return [error](const std::filesystem::path& folder) {
            return "filesystem error: Cannot read file: " + std::generic_category().message(error) + " [" +
                   (folder / "watchlist.json").string() + "]";
        };
    };
    const Error lockUnopened = [](const std::filesystem::path& folder) {
        return "The lock file \u201c" + (folder / "watchlist.json.lock").string() +
               "\u201d cannot be opened (Permission denied)";
    };
    // Who made the lock file beside the watchlist. Another user's is root's where the tests run as root, the saver
    // then being another user; for an ordinary account, whom permission bits hold, its own with the other's mode.
    enum class Lock { anEarlierSave, anotherUsersSave, anotherUserAlone };
    const struct {
        std::string name;
        std::string faults;
        std::string after;
        Error error; // what the save fails with
        Lock lock = Lock::anEarlierSave;
    } rows[] = {
        {"every lock refused", "flock=ENOLCK", saved},
        {"a lock file that cannot be opened for writing", "open-w:*/watchlist.json.lock=EACCES", saved},
        {"a watchlist that cannot be opened", "open-r:*/watchlist.json=EACCES", earlier, unreadable(EACCES)},
        {"a watchlist that cannot be read", "read:*/watchlist.json=EIO", earlier, unreadable(EIO)},
        {"a lock file that another user's save made", "", saved, {}, Lock::anotherUsersSave},
        {"a lock file that another user alone may read", "", earlier, lockUnopened, Lock::anotherUserAlone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto folder = root / row.name;
        quorla::test::writeFile(folder / "watchlist.json", earlier);
        std::vector<std::string> environment = quorla::test::faultInjectionEnvironment(row.faults);
        switch (row.lock) {
        case Lock::anEarlierSave:
            quorla::test::writeFile(folder / "watchlist.json.lock", "");
            break;
        case Lock::anotherUsersSave:
            saveStarChange(folder, "Stocks:EARLIER", true, {});
            break;
        case Lock::anotherUserAlone:
            ASSERT_EQ(::close(::open((folder / "watchlist.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)), 0);
            break;
        }
        if (row.lock != Lock::anEarlierSave && ::geteuid() == 0) {
            ASSERT_EQ(::chown(folder.c_str(), kAnotherUser, kAnotherUser), 0);
            environment.push_back(std::string(kUserVariable) + "=" + std::to_string(kAnotherUser));
        } else if (row.lock == Lock::anotherUsersSave) {
            using std::filesystem::perms;
            std::filesystem::permissions(folder / "watchlist.json.lock",
                                         perms::owner_read | perms::group_read | perms::others_read);
        } else if (row.lock == Lock::anotherUserAlone) {
            std::filesystem::permissions(folder / "watchlist.json.lock", std::filesystem::perms::none);
        }
        const auto errors = root / (row.name + ".err");
        EXPECT_EQ(exitStatus(spawnStarSaver(folder, "Stocks:NEW", 1, environment, errors)), row.error ? 1 : 0);
        EXPECT_EQ(quorla::test::readFile(folder / "watchlist.json"), row.after);
        EXPECT_EQ(quorla::test::readFile(errors), row.error ? row.error(folder) : "");
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_FALSE(entry.path().filename().string().starts_with("watchlist.unreadable-")) << entry.path();
    }
}

// ---- Saves that the system fails ----

// A save of the window over what an earlier one left, with one call under it failed by the system: the earlier file
// keeps its contents, the window names the file it could not write and says why, and a star it could not save gives
// way to the stars the file holds. Each row runs in a process of its own, which fails the calls during the save alone.
TEST(AppModelStartup, ASaveThatTheSystemFailsKeepsTheEarlierFileAndSaysWhy) {
    enum class Save { star, csv, sharedHistory };
    const struct {
        const char* name;
        Save save;
        const char* faults;
        std::string file; // in the row's folder: the file named, or the beginning of a temporary's name
        std::string reason;
    } rows[] = {
        {"a star on a full disk", Save::star, "write:*/data/*=ENOSPC", "data/watchlist.json", "No space left on device"},
        {"a star whose flush fails", Save::star, "fsync:*/data/*=EIO", "data/watchlist.json", "Input/output error"},
        {"a star that cannot take its name", Save::star, "rename:*/data/*=EIO", "data/watchlist.json",
         "Input/output error"},
        {"an export on a full disk", Save::csv, "write:*/export/*=ENOSPC", "export/screen.csv", "No space left on device"},
        {"an export whose flush fails", Save::csv, "fsync:*/export/*=EIO", "export/screen.csv", "Input/output error"},
        {"an export that cannot take its name", Save::csv, "rename:*/export/*=EIO", "export/screen.csv",
         "Input/output error"},
        {"shared history on a full disk", Save::sharedHistory, "write:*/zerv-sync-*/*=ENOSPC", "tmp/zerv-sync-",
         "No space left on device"},
        {"shared history whose flush fails", Save::sharedHistory, "fsync:*/zerv-sync-*/*=EIO", "tmp/zerv-sync-",
         "Input/output error"},
        {"shared history that cannot take its name", Save::sharedHistory, "rename:*/zerv-sync-*/*=EIO",
         "tmp/zerv-sync-", "Input/output error"},
        {"a shared download on a full disk", Save::sharedHistory, "write:*/zerv-object-*=ENOSPC", "tmp/zerv-object-",
         "No space left on device"},
    };
    constexpr const char* kSaveRowVariable = "ORVANEL_SAVE_TEST_ROW";
    constexpr const char* kSaveFolderVariable = "ORVANEL_SAVE_TEST_FOLDER";
    const std::set<std::string> earlierStars = {"Stocks:EARLIER"};
    const std::string earlierCsv = "an earlier export\n";

    if (const char* index = std::getenv(kSaveRowVariable)) {
        // The child: a window over the row's folder makes the row's save while the system fails its call.
        const auto& row = rows[std::atoi(index)];
        const std::filesystem::path folder = std::getenv(kSaveFolderVariable);
        std::optional<quorla::test::LoopbackBackend> backend;
        if (row.save == Save::sharedHistory) backend.emplace().publish(makeAsset(AssetClass::stocks, "SHARED", {1, 2}));
        auto environment = test::testEnvironment(folder);
        environment.schedulerDisabled = true;
        test::FakeChooser chooser;
        chooser.next = folder / "export/screen.csv";
        environment.fileChooser = &chooser;
        const auto model = startModel(environment);
        EXPECT_TRUE(waitUntil([&] { return !model->busy(); }));
        quorla::test::injectFaults(row.faults);
        switch (row.save) {
        case Save::star:
            model->toggleStar("Stocks:NEW");
            break;
        case Save::csv:
            model->exportResults();
            break;
        case Save::sharedHistory:
            model->syncSharedData(backend->client(), AppModel::SharedSyncRequest::user);
            EXPECT_TRUE(waitUntil([&] { return !model->sharedSyncing(); }));
            break;
        }
        quorla::test::injectFaults("");
        // The last line, after what the test framework prints.
        std::cout << "\n"
                  << quorla::Json{{"error", model->error().value_or("")},
                                  {"status", model->status()},
                                  {"watchlist", model->watchlist()}}
                         .dump()
                  << std::flush;
        // What the model runs in the background has no part in the row.
        std::_Exit(HasFailure() ? 1 : 0);
    }

    quorla::test::TempDir root;
    std::vector<pid_t> children;
    std::vector<std::string> databases;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto folder = root / rows[i].name;
        test::writeDatabase(folder / "data/history.sqlite", {makeAsset(AssetClass::stocks, "MINE", {1, 2, 3})});
        databases.push_back(quorla::test::databaseDump(folder / "data/history.sqlite"));
        quorla::test::writeFile(folder / "data/watchlist.json", quorla::Json(earlierStars).dump());
        quorla::test::writeFile(folder / "export/screen.csv", earlierCsv);
        std::filesystem::create_directories(folder / "tmp");
        auto environment = quorla::test::faultInjectionEnvironment("");
        environment.insert(environment.end(), {std::string(kSaveRowVariable) + "=" + std::to_string(i),
                                               std::string(kSaveFolderVariable) + "=" + folder.string(),
                                               "TMPDIR=" + (folder / "tmp").string()});
        children.push_back(quorla::test::spawnThisTest(environment, folder / "saved.out", folder / "saved.err"));
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto folder = root / row.name;
        ASSERT_EQ(exitStatus(children[i]), 0)
            << quorla::test::readFile(folder / "saved.out") << quorla::test::readFile(folder / "saved.err");
        const auto output = quorla::test::readFile(folder / "saved.out");
        const auto shown = quorla::Json::parse(output.substr(output.rfind('\n') + 1));
        // A failed shared update shows in the status line; the others alert.
        const auto said = shown[row.save == Save::sharedHistory ? "status" : "error"].get<std::string>();
        EXPECT_NE(said.find("\u201c" + (folder / row.file).string()), std::string::npos) << said;
        EXPECT_NE(said.find("\u201d cannot be written (" + row.reason + ")"), std::string::npos) << said;
        if (row.save == Save::star) {
            EXPECT_TRUE(said.starts_with("Could not save watchlist: ")) << said;
        }
        EXPECT_FALSE(shown["status"].get<std::string>().starts_with("Exported")) << shown["status"];
        EXPECT_EQ(shown["watchlist"].get<std::set<std::string>>(), earlierStars);
        EXPECT_EQ(quorla::test::readFile(folder / "data/watchlist.json"), quorla::Json(earlierStars).dump());
        EXPECT_EQ(quorla::test::readFile(folder / "export/screen.csv"), earlierCsv);
        EXPECT_EQ(quorla::test::databaseDump(folder / "data/history.sqlite"), databases[i]);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name.find(".tmp-") == std::string::npos && !name.starts_with("zerv-")) << entry.path();
        }
    }
}

TEST(AppModelStartup, SchedulerSwitchLeavesSettingsUntouched) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    environment.schedulerDisabled = true;
    auto model = startModel(environment);
    EXPECT_FALSE(std::filesystem::exists(root / "data/daily-refresh-settings.json"));
    EXPECT_EQ(model->dailyStatus(), "Daily scheduling disabled for this test session.");
}

TEST(AppModelStartup, WatcherReloadsAfterAnotherProcessCommits) {
    quorla::test::TempDir root;
    test::writeDatabase(root / "data/history.sqlite", {makeAsset(AssetClass::stocks, "MINE", {1, 2, 3})});
    auto model = startModel(test::testEnvironment(root));
    ASSERT_FALSE(model->demoMode());
    const auto revision = model->assetRevision();

    // Another process renames the asset through the sqlite3 command line.
    const auto command = "sqlite3 '" + (root / "data/history.sqlite").string() +
                         "' \"UPDATE assets SET metadata = json_set(metadata, '$.name', 'Renamed') WHERE id = 'Stocks:MINE';\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(waitUntil([&] { return model->assetRevision() != revision; }));
    EXPECT_EQ(model->assets().front().name, "Renamed");
}

TEST(AppModelStartup, SavedDataCounters) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    environment.loadUniverse = [] {
        quorla::MarketUniverse universe;
        universe.symbols = {quorla::MarketSymbol("AAPL", "Apple", AssetClass::stocks),
                            quorla::MarketSymbol("AAPL", "Apple again", AssetClass::stocks),
                            quorla::MarketSymbol("SPX", "S&P 500", AssetClass::indexes, "^GSPC")};
        return universe;
    };
    test::writeDatabase(root / "data/history.sqlite", {makeAsset(AssetClass::stocks, "AAPL", {1, 2, 3}),
                                                       makeAsset(AssetClass::stocks, "ZZZ", {1, 2})});
    auto model = startModel(environment);
    EXPECT_EQ(model->universeLoaded(), 2); // a symbol listed twice counts twice
    EXPECT_EQ(model->observationCount(), 5);
    EXPECT_NE(model->localDatabaseSize(), "Zero KB");
}

TEST(AppModelPreview, AssetsWithoutStablecoins) {
    quorla::test::TempDir root;
    test::application();
    AppModel model(test::testEnvironment(root),
                   {makeAsset(AssetClass::crypto, "USDT-USD", {1, 1}), makeAsset(AssetClass::stocks, "A", {1, 2}),
                    makeAsset(AssetClass::stocks, "D", {1, 2}, "2024-01-01", true)});
    EXPECT_EQ(ids(model.assets()), (std::vector<std::string>{"Stocks:A", "Stocks:D"}));
    EXPECT_FALSE(model.demoMode());
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.status(), "2 assets \u00b7 preview");
    EXPECT_FALSE(std::filesystem::exists(root / "data"));
}

TEST(FileSize, DecimalUnits) {
    EXPECT_EQ(formatFileSize(0), "Zero KB");
    EXPECT_EQ(formatFileSize(999), "999 bytes");
    EXPECT_EQ(formatFileSize(12'345), "12 KB");
    EXPECT_EQ(formatFileSize(3'456'789), "3.5 MB");
}

} // namespace
} // namespace orvanel

namespace orvanel {
namespace {

TEST(AppModelImport, StoreMakesTheSavedHistoriesTheWorkspace) {
    quorla::test::TempDir root;
    test::writeDatabase(root / "data/history.sqlite", {makeAsset(AssetClass::stocks, "A", {1, 2}),
                                                       makeAsset(AssetClass::stocks, "B", {1, 2})});
    auto model = startModel(test::testEnvironment(root));
    model->switchData(true);
    ASSERT_TRUE(model->demoMode());

    std::optional<std::optional<std::string>> outcome;
    model->store(makeAsset(AssetClass::stocks, "A", {3, 4, 5}), [&](std::optional<std::string> failure) { outcome = failure; });
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    EXPECT_FALSE(model->demoMode());
    EXPECT_EQ(ids(model->assets()), (std::vector<std::string>{"Stocks:B", "Stocks:A"}));
    EXPECT_EQ(model->selectedID(), std::optional<std::string>("Stocks:A"));
    EXPECT_EQ(model->assets().back().bars.size(), 3u);

    outcome.reset();
    model->store(makeAsset(AssetClass::crypto, "USDC-USD", {1, 1}), [&](std::optional<std::string> failure) { outcome = failure; });
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ(**outcome, "Stablecoins are excluded from the screener and projection match pool.");

    // A symbol of white space alone, trimmed away by the sheets, is refused before the database.
    outcome.reset();
    model->store(makeAsset(AssetClass::stocks, "", {1, 2}), [&](std::optional<std::string> failure) { outcome = failure; });
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ(**outcome, "Enter a symbol for this history.");
    EXPECT_EQ(ids(model->database()->allAssets()), (std::vector<std::string>{"Stocks:A", "Stocks:B"}));
}

TEST(AppModelImport, ChooseCsvHandsTheTextToTheImportSheet) {
    quorla::test::TempDir root;
    test::FakeChooser chooser;
    auto environment = test::testEnvironment(root);
    environment.fileChooser = &chooser;
    auto model = startModel(environment);

    quorla::test::writeFile(root / "prices.v2.csv", "date,close\n2024-01-02,5\n");
    chooser.next = root / "prices.v2.csv";
    model->chooseCSV();
    EXPECT_EQ(chooser.lastMessage, "Choose one asset's daily price history (date, close or adjusted_close).");
    ASSERT_TRUE(model->importedCSV());
    EXPECT_EQ(*model->importedCSV(), "date,close\n2024-01-02,5\n");
    EXPECT_EQ(model->importedFilename(), "prices.v2");
    EXPECT_TRUE(model->showImport());

    model->setShowImport(false);
    quorla::test::writeFile(root / "bad.csv", std::string("date,close\n\xff\xfe", 13));
    chooser.next = root / "bad.csv";
    model->chooseCSV();
    EXPECT_TRUE(model->error());
    EXPECT_FALSE(model->showImport());
    EXPECT_EQ(model->importedFilename(), "prices.v2");

    // The byte order mark is dropped; the text is otherwise handed on as it is in the file.
    quorla::test::writeFile(root / "marked.csv", "\xEF\xBB\xBF" "date,close\n2024-01-02,\xC3\xA9\n");
    chooser.next = root / "marked.csv";
    model->chooseCSV();
    ASSERT_TRUE(model->importedCSV());
    EXPECT_EQ(*model->importedCSV(), "date,close\n2024-01-02,\xC3\xA9\n");
}

} // namespace
} // namespace orvanel

namespace orvanel {
namespace {

TEST(AppModelBackup, CopiesALiveDatabase) {
    quorla::test::TempDir root;
    test::writeDatabase(root / "data/history.sqlite", {makeAsset(AssetClass::stocks, "LIVE", {1, 2, 3})});
    test::FakeChooser chooser;
    auto environment = test::testEnvironment(root);
    environment.fileChooser = &chooser;
    auto model = startModel(environment);
    // Another connection keeps writing while the copy is made.
    quorla::HistoryStore other(root / "data/history.sqlite", false);
    other.replace(makeAsset(AssetClass::stocks, "MORE", {4, 5}), false);

    chooser.next = root / "backup/quorla-history.sqlite";
    std::filesystem::create_directories(root / "backup");
    // The other connection's write can reload and rescreen the model, whose status then moves on: watch
    // for the backup's own word as it is said.
    bool saved = false;
    QObject::connect(model.get(), &AppModel::changed, [&](AppModel::Property property) {
        if (property == AppModel::Property::status && model->status() == "Database backup saved as \u201cquorla-history.sqlite\u201d")
            saved = true;
    });
    model->exportDatabase();
    ASSERT_TRUE(waitUntil([&] { return saved || model->error(); }));
    ASSERT_FALSE(model->error()) << *model->error();
    const auto command = "sqlite3 '" + chooser.next->string() + "' 'PRAGMA integrity_check; SELECT count(*) FROM assets;'";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256] = {};
    const auto read = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(buffer, read), "ok\n2\n");
}

// Started as a user who cannot write the data folder, the model falls back to demo data; "Back up database" still
// copies the saved database, whole, reading it without writing anything beside it, and says why where there is none
// it can read. The daily refresh says that it is not prepared and why.
TEST(AppModelBackup, ADataFolderThatCannotBeWrittenIsStillBackedUp) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::optional<fs::perms> database; // the saved database's permissions; none: no saved database
        std::string backup;                // what the backup prints after "backup "
    } rows[] = {
        {"a saved database", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
         "Database backup saved as \u201cquorla-history.sqlite\u201d"},
        {"a saved database that cannot be read", fs::perms::none,
         "error Could not back up the saved database: \u201c<data>/history.sqlite\u201d cannot be read (Permission "
         "denied)."},
        {"no saved database", std::nullopt,
         "error Could not back up the saved database: \u201c<data>/history.sqlite\u201d cannot be read (No such file "
         "or directory)."},
    };
    quorla::test::TempDir root;
    std::vector<quorla::Asset> saved;
    for (int i = 0; i < 12; ++i)
        saved.push_back(makeAsset(AssetClass::stocks, std::string("MINE") + static_cast<char>('A' + i),
                                  std::vector<double>(static_cast<std::size_t>(40 + i), 10.0 + i)));
    // Root is kept out by nothing: where root runs the tests, the start-up runs as nobody.
    std::vector<std::string> asNobody;
    if (::geteuid() == 0) asNobody.push_back("ORVANEL_START_UP_USER=" + std::to_string(kAnotherUser));
    const auto readOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    std::vector<pid_t> starts;
    std::vector<std::map<std::string, std::string>> before;
    for (const auto& row : rows) {
        const auto folder = root / row.name;
        if (row.database) test::writeDatabase(folder / "data/history.sqlite", saved);
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "backups");
        fs::permissions(folder, readOnlyFolder);
        fs::permissions(folder / "backups", fs::perms::all);
        if (row.database) fs::permissions(folder / "data/history.sqlite", *row.database);
        fs::permissions(folder / "data", readOnlyFolder);
        before.push_back(databaseFiles(folder / "data"));
        auto added = asNobody;
        added.push_back("ORVANEL_START_UP_BACKUP=" + (folder / "backups/quorla-history.sqlite").string());
        starts.push_back(spawnStartUp(folder, root / "no seed", root / (std::string(row.name) + ".out"), added));
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto folder = root / row.name, data = folder / "data";
        EXPECT_TRUE(endsWellWithin(starts[i], std::chrono::seconds(60)));
        const auto cannotBeWritten = "The data folder \u201c" + data.string() + "\u201d cannot be written (Permission denied)";
        auto backup = row.backup;
        if (const auto at = backup.find("<data>"); at != std::string::npos) backup.replace(at, 6, data.string());
        EXPECT_EQ(quorla::test::readFile(root / (std::string(row.name) + ".out")),
                  "error Could not read saved data: " + cannotBeWritten + "." +
                      (row.database ? " The original file has been preserved. The database file is \u201c" +
                                          (data / "history.sqlite").string() + "\u201d."
                                    : "") +
                      "\ndaily Daily refresh is not prepared: " + cannotBeWritten + ".\nbackup " + backup + "\n");
        EXPECT_EQ(databaseFiles(data), before[i]);
        if (row.backup.starts_with("error")) {
            EXPECT_TRUE(fs::is_empty(folder / "backups"));
            continue;
        }
        const auto copy = folder / "backups/quorla-history.sqlite";
        EXPECT_EQ(databaseFiles(folder / "backups").size(), 1u);
        auto connection = quorla::SqliteConnection::open(copy, SQLITE_OPEN_READONLY);
        auto check = connection.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.columnText(0), "ok");
        EXPECT_EQ(historiesOf(quorla::HistoryStore(copy, true).allAssets()), historiesOf(saved));
    }
    // The folders are the test's again, to be removed.
    for (const auto& row : rows)
        for (const auto& folder : {root / row.name, root / row.name / "data"}) fs::permissions(folder, fs::perms::owner_all);
}

} // namespace
} // namespace orvanel
