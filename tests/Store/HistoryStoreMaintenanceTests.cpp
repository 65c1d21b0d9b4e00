#include "ArchiveTestSupport.hpp"

#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/SqliteConnection.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorla {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const Date kT = Date::fromUnixSeconds(1'700'000'000);

class MaintenanceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file = dir / "history.sqlite";
    HistoryStore store{file};

    double storedSlot() const {
        auto raw = SqliteConnection::open(file, SQLITE_OPEN_READONLY);
        auto row = raw.prepare("SELECT next_request FROM provider_state WHERE provider='yahoo'");
        return row.step() ? row.columnDouble(0) : -1;
    }
    void storeSlot(double value) const {
        SqliteConnection::open(file, SQLITE_OPEN_READWRITE)
            .execute("INSERT OR REPLACE INTO provider_state VALUES('yahoo'," + std::to_string(value) + ")");
    }
    void addAssets(int count, int bars) {
        for (int i = 0; i < count; ++i)
            store.replace(test::makeAsset(AssetClass::stocks, "S" + std::to_string(i), test::dailyBars("2000-01-01", bars)),
                          false);
    }
};

TEST_F(MaintenanceTest, IngestionLogKeepsTheLastStatusPerKey) {
    const double before = Date::now().unixSeconds();
    store.log("Stocks:AAPL", "running", "Downloading");
    store.log("Stocks:AAPL", "failed", "Yahoo HTTP 429");
    store.log("Crypto:BTC", "complete", "");
    auto raw = SqliteConnection::open(file, SQLITE_OPEN_READONLY);
    auto rows = raw.prepare("SELECT asset_id,status,message,updated_at FROM ingestion_log ORDER BY asset_id");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnText(0), "Crypto:BTC");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnText(1), "failed");
    EXPECT_EQ(rows.columnText(2), "Yahoo HTTP 429");
    EXPECT_GE(rows.columnDouble(3), before);
    EXPECT_LE(rows.columnDouble(3), Date::now().unixSeconds());
    EXPECT_FALSE(rows.step());
}

TEST_F(MaintenanceTest, PacingSequence) {
    const double t = kT.unixSeconds();
    struct Step {
        const char* name;
        std::function<double()> call; // the returned wait, or -1 for a deferral
        double wait;
        double slot;
    };
    const Step steps[] = {
        {"first reservation", [&] { return store.reserveRequest(2, kT); }, 0, t + 10},
        {"one second later", [&] { return store.reserveRequest(2, kT.addingSeconds(1)); }, 9, t + 20},
        {"long gap after a pause", [&] { return store.reserveRequest(30, kT.addingSeconds(100)); }, 0, t + 130},
        {"slot in the past", [&] { return store.reserveRequest(0, kT.addingSeconds(500)); }, 0, t + 510},
        {"gap not a number", [&] { return store.reserveRequest(std::nan(""), kT.addingSeconds(1000)); }, 0, t + 1010},
        {"infinite gap", [&] { return store.reserveRequest(kInfinity, kT.addingSeconds(2000)); }, 0, t + 2010},
        {"deferral past the slot",
         [&] { store.deferRequests(600, kT.addingSeconds(2000)); return -1.0; }, -1, t + 2600},
        {"deferral before the slot keeps it",
         [&] { store.deferRequests(300, kT.addingSeconds(2000)); return -1.0; }, -1, t + 2600},
        {"reservation after a deferral", [&] { return store.reserveRequest(2, kT.addingSeconds(2000)); }, 600, t + 2610},
        {"infinite deferral counts as the minimum spacing",
         [&] { store.deferRequests(kInfinity, kT.addingSeconds(5000)); return -1.0; }, -1, t + 5010},
        {"huge deferral is capped at a day",
         [&] { store.deferRequests(1e12, kT.addingSeconds(6000)); return -1.0; }, -1, t + 6000 + 86400},
        {"a day's wait at the most", [&] { return store.reserveRequest(2, kT.addingSeconds(6000)); }, 86400,
         t + 6000 + 86400},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.call(), step.wait) << step.name;
        EXPECT_EQ(storedSlot(), step.slot) << step.name;
    }
}

TEST_F(MaintenanceTest, AStoredSlotFarAwayIsCappedAtADay) {
    const double t = kT.unixSeconds();
    storeSlot(t + 1e9);
    EXPECT_EQ(store.reserveRequest(2, kT), 86400);
    EXPECT_EQ(storedSlot(), t + 86400);
    storeSlot(t + 900);
    store.deferRequests(600, kT);
    EXPECT_EQ(storedSlot(), t + 900);
    EXPECT_EQ(store.reserveRequest(2, kT), 900);
}

TEST_F(MaintenanceTest, DataVersionChangesOnlyWithOtherConnectionsCommits) {
    const auto start = store.dataVersion();
    EXPECT_EQ(store.dataVersion(), start);
    store.log("Stocks:A", "running", "");
    EXPECT_EQ(store.dataVersion(), start) << "own commits do not count";
    HistoryStore other(file);
    other.log("Stocks:A", "complete", "");
    EXPECT_NE(store.dataVersion(), start);
}

// ---- backup ----

TEST_F(MaintenanceTest, BackupIsAStandaloneCopy) {
    addAssets(3, 50);
    store.log("Stocks:S0", "complete", "done");
    const auto backup = dir / "out" / "quorla-history.sqlite";
    std::filesystem::create_directories(backup.parent_path());
    store.backup(backup);
    EXPECT_EQ(test::sqliteDump(backup), test::sqliteDump(file));
    for (const char* companion : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(backup.string() + companion)) << companion;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(backup.parent_path()), {}), 1) << "no temporary left";
    auto copy = SqliteConnection::open(backup, SQLITE_OPEN_READONLY);
    auto version = copy.prepare("PRAGMA user_version");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.columnInt(0), 3);
    auto mode = copy.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.columnText(0), "delete");
}

TEST_F(MaintenanceTest, BackupRefusesTheStoreAndItsCompanions) {
    addAssets(1, 5);
    std::filesystem::create_symlink(file, dir / "link.sqlite");
    std::filesystem::create_hard_link(file, dir / "hard.sqlite");
    const auto before = test::sqliteDump(file);
    for (const auto& destination : {file, dir / "." / "history.sqlite", dir / "sub" / ".." / "history.sqlite",
                                    dir / "link.sqlite", dir / "hard.sqlite", dir / "history.sqlite-wal",
                                    dir / "history.sqlite-shm"})
        EXPECT_EQ(test::dataErrorOf([&] { store.backup(destination); }), "Choose a different backup path.") << destination;
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
    EXPECT_EQ(test::sqliteDump(file), before);
    EXPECT_EQ(store.asset("Stocks:S0")->bars.size(), 5u);
}

TEST_F(MaintenanceTest, BackupIntoAMissingFolderFailsCleanly) {
    EXPECT_EQ(test::dataErrorOf([&] { store.backup(dir / "missing" / "backup.sqlite"); }), "Unable to open database backup.");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// The copy fails part-way (the file size limit stops its writes): the earlier backup stays whole
// and no temporary file remains.
TEST_F(MaintenanceTest, FailedBackupLeavesTheEarlierBackupIntact) {
    addAssets(4, 2000);
    const auto folder = dir / "backups";
    std::filesystem::create_directories(folder);
    const auto backup = folder / "quorla-history.sqlite";
    store.backup(backup);
    const auto earlier = test::sqliteDump(backup);
    ASSERT_GT(std::filesystem::file_size(backup), 64u * 1024);
    addAssets(5, 2000);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 3;
        try {
            HistoryStore(file, true).backup(backup);
            code = 0;
        } catch (const DataError& error) {
            code = std::string(error.what()) == "Database backup failed." ? 1 : 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "1: the copy failed with \"Database backup failed.\"";
    EXPECT_EQ(test::sqliteDump(backup), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary left";

    store.backup(backup);
    EXPECT_EQ(test::sqliteDump(backup), test::sqliteDump(file)) << "a later backup replaces it";
}

// Where the file system refuses locks, a backup cannot tell another backup at work from a killed one: it keeps
// every hidden copy beside its destination rather than remove one that is still being written.
TEST_F(MaintenanceTest, ABackupWhereLocksAreRefusedKeepsAnotherBackupsCopy) {
    constexpr const char* kBackupVariable = "ORVANEL_BACKUP_TEST_DESTINATION";
    if (const char* destination = std::getenv(kBackupVariable)) {
        HistoryStore(std::filesystem::path(destination).parent_path() / "history.sqlite", true).backup(destination);
        std::exit(0);
    }
    addAssets(2, 500);
    const auto backup = dir / "quorla-history.sqlite";
    const auto atWork = dir / ".quorla-history.sqlite.AbC123", killed = dir / ".quorla-history.sqlite.XyZ789";
    for (const auto& copy : {atWork, killed}) {
        test::writeFile(copy, "part of a copy");
        test::writeFile(copy.string() + "-journal", "its journal");
    }
    const int held = ::open(atWork.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    // This program again, taking the backup's part, with every flock refused.
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto filter = std::string("--gtest_filter=MaintenanceTest.ABackupWhereLocksAreRefusedKeepsAnotherBackupsCopy");
    char* arguments[] = {self.data(), filter.data(), nullptr};
    auto added = test::faultInjectionEnvironment("flock=ENOLCK");
    added.push_back(std::string(kBackupVariable) + "=" + backup.string());
    test::ChildEnvironment environment(std::move(added));
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(held);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(test::sqliteDump(backup), test::sqliteDump(file));
    for (const auto& copy : {atWork, killed}) {
        EXPECT_EQ(test::readFile(copy), "part of a copy");
        EXPECT_EQ(test::readFile(copy.string() + "-journal"), "its journal");
    }
}

} // namespace
} // namespace quorla
