/*
 * Tests HistoryStore upkeep: the ingestion log, request pacing kept in provider_state, the data
 * version, and backups to a chosen path. Most tests share one store on a temporary history.sqlite
 * and inspect it through separate SQLite connections. Tests that need a preloaded fault library or
 * a file size limit rerun this test program as a child. The child is configured through
 * environment variables, and backUpAsAChild must be the first call in such a test. The parent
 * starts every child, waits for each, and compares its exit status, standard error and the folders
 * it leaves with the expected outcome.
 */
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
#include <iostream>
#include <limits>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace quorla {
namespace {

// Passed as a gap or deferral to see how the store handles a value with no finite size.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A fixed instant, so every expected slot below can be written as an exact offset from it.
const Date kT = Date::fromUnixSeconds(1'700'000'000);

// Each test gets a fresh folder and a store opened on history.sqlite inside it.
class MaintenanceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file = dir / "history.sqlite";
    HistoryStore store{file};

    // Reads the slot from its own read-only connection, bypassing the store's API; -1 means the
    // 'yahoo' row does not exist.
    double storedSlot() const {
        auto raw = SqliteConnection::open(file, SQLITE_OPEN_READONLY);
        auto row = raw.prepare("SELECT next_request FROM provider_state WHERE provider='yahoo'");
        return row.step() ? row.columnDouble(0) : -1;
    }
    // Writes the slot directly, so a test can plant a value that the store's own calls would never
    // store.
    void storeSlot(double value) const {
        SqliteConnection::open(file, SQLITE_OPEN_READWRITE)
            .execute("INSERT OR REPLACE INTO provider_state VALUES('yahoo'," + std::to_string(value) + ")");
    }
    // Stores assets S0 to S(count-1), each with the same number of daily bars from 2000-01-01. A
    // second call replaces the same ids rather than adding more.
    void addAssets(int count, int bars) {
        for (int i = 0; i < count; ++i)
            store.replace(test::makeAsset(AssetClass::stocks, "S" + std::to_string(i), test::dailyBars("2000-01-01", bars)),
                          false);
    }
};

// Two entries for Stocks:AAPL must leave one row with the later status and message, stamped
// between the start of the test and the check.
TEST_F(MaintenanceTest, IngestionLogKeepsTheLastStatusPerKey) {
    const double before = Date::now().unixSeconds();
    store.log("Stocks:AAPL", "running", "Downloading");
    store.log("Stocks:AAPL", "failed", "Yahoo HTTP 429");
    store.log("Crypto:BTC", "complete", "");
    auto raw = SqliteConnection::open(file, SQLITE_OPEN_READONLY);
    auto rows = raw.prepare("SELECT asset_id,status,message,updated_at FROM ingestion_log ORDER BY asset_id");
    // The rows are ordered by asset_id, so Crypto:BTC comes first.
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
    // One call, the wait it must return, and the slot it must leave stored.
    struct Step {
        const char* name;
        std::function<double()> call; // the returned wait, or -1 for a deferral
        double wait;
        double slot;
    };
    // Gaps below ten seconds count as ten. The first call waits 0 and books t+10. One second later
    // it waits 9 and books t+20. At t+100 the old slot is past, so the gap of 30 gives t+130.
    // Zero, NaN and infinite gaps all book ten seconds on. A deferral only ever moves the slot
    // later. The 600-second deferral leaves t+2600, so the next reservation waits 600 and books
    // t+2610.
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
    // The steps share one stored slot and must run in this order, each starting from what the one
    // before left.
    for (const auto& step : steps) {
        EXPECT_EQ(step.call(), step.wait) << step.name;
        EXPECT_EQ(storedSlot(), step.slot) << step.name;
    }
}

// A planted slot 1e9 seconds away makes the reservation wait a day. The slot is rewritten to
// exactly a day from now. A 600-second deferral then cannot pull a later slot of t+900 forward.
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

// Only a commit by another connection on the same file, here a second store, changes the value.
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
    // Several assets and a log row, so the compared dumps cover more than an empty schema.
    addAssets(3, 50);
    store.log("Stocks:S0", "complete", "done");
    const auto backup = dir / "out" / "quorla-history.sqlite";
    std::filesystem::create_directories(backup.parent_path());
    store.backup(backup);
    EXPECT_EQ(test::sqliteDump(backup), test::sqliteDump(file));
    // The backup must stand alone, with no write-ahead log, shared memory or journal file beside
    // it.
    for (const char* companion : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(backup.string() + companion)) << companion;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(backup.parent_path()), {}), 1) << "no temporary left";
    auto copy = SqliteConnection::open(backup, SQLITE_OPEN_READONLY);
    auto version = copy.prepare("PRAGMA user_version");
    ASSERT_TRUE(version.step());
    // The copy keeps the schema version the store writes. Its journal mode is delete, so opening
    // it needs no companion files.
    EXPECT_EQ(version.columnInt(0), 3);
    auto mode = copy.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.columnText(0), "delete");
}

// Each destination reaches the store's own file or one of its companions, through "." or "..", a
// symbolic link, a hard link or a -wal or -shm name. Each one must be refused with the same
// message.
TEST_F(MaintenanceTest, BackupRefusesTheStoreAndItsCompanions) {
    addAssets(1, 5);
    std::filesystem::create_symlink(file, dir / "link.sqlite");
    std::filesystem::create_hard_link(file, dir / "hard.sqlite");
    const auto before = test::sqliteDump(file);
    for (const auto& destination : {file, dir / "." / "history.sqlite", dir / "sub" / ".." / "history.sqlite",
                                    dir / "link.sqlite", dir / "hard.sqlite", dir / "history.sqlite-wal",
                                    dir / "history.sqlite-shm"})
        EXPECT_EQ(test::dataErrorOf([&] { store.backup(destination); }), "Choose a different backup path.") << destination;
    // The ".." path must be refused without creating the sub folder it passes through.
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
    EXPECT_EQ(test::sqliteDump(file), before);
    EXPECT_EQ(store.asset("Stocks:S0")->bars.size(), 5u);
}

// The message names the folder that is missing, with the system's reason in curly quotes, and the
// backup does not create that folder.
TEST_F(MaintenanceTest, BackupIntoAMissingFolderFailsCleanly) {
    EXPECT_EQ(test::dataErrorOf([&] { store.backup(dir / "missing" / "backup.sqlite"); }),
              "Unable to open database backup. (\u201c" + (dir / "missing").string() + "\u201d: No such file or directory)");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// ---- backups in processes of their own ----

// For what reaches only another process (a preloaded fault library, a file size limit): this program again, run
// with the filter of the test that starts it, which calls backUpAsAChild() first. The child backs up the database
// through a read-only store, or with kFileVariable as the file itself, into the destination; a backup that fails
// ends it with status 1 and the failure on standard error.
constexpr const char* kDestinationVariable = "ORVANEL_BACKUP_TEST_DESTINATION";
// The database the child backs up.
constexpr const char* kDatabaseVariable = "ORVANEL_BACKUP_TEST_DATABASE";
// When set, the child backs up with the static HistoryStore::backup from the file, without opening
// a store.
constexpr const char* kFileVariable = "ORVANEL_BACKUP_TEST_FILE";
// A byte count that the child sets as its file size limit before backing up.
constexpr const char* kFileLimitVariable = "ORVANEL_BACKUP_TEST_FILE_LIMIT";

// Without the destination variable this returns at once, so the same test body runs normally in
// the parent. In a child it never returns: exit status 0 means success and 1 means a DataError.
void backUpAsAChild() {
    const char* destination = std::getenv(kDestinationVariable);
    if (!destination) return;
    if (const char* bytes = std::getenv(kFileLimitVariable)) {
        // Writing past RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default. Ignoring it
        // makes the write fail with EFBIG, reported as "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t size = std::strtoull(bytes, nullptr, 10);
        // Soft and hard limits are both set to the given size.
        const rlimit limit{size, size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    try {
        const std::filesystem::path database = std::getenv(kDatabaseVariable);
        if (std::getenv(kFileVariable))
            HistoryStore::backup(database, destination);
        else
            HistoryStore(database, true).backup(destination);
    } catch (const DataError& error) {
        // Only the error text goes to standard error, because the parent compares that file word
        // for word.
        std::cerr << error.what();
        std::exit(1);
    }
    std::exit(0);
}

// The database and destination reach the child as environment variables, and its standard error
// goes to the errors file.
struct BackupChild {
    std::filesystem::path database;
    std::filesystem::path destination;
    std::vector<std::string> environment; // "NAME=value"
    std::filesystem::path errors;         // its standard error
};

// Takes the child by value so it can append the two variables to the caller's environment.
// Standard output is discarded.
pid_t spawnBackup(BackupChild child) {
    child.environment.push_back(std::string(kDestinationVariable) + "=" + child.destination.string());
    child.environment.push_back(std::string(kDatabaseVariable) + "=" + child.database.string());
    return test::spawnThisTest(std::move(child.environment), "/dev/null", child.errors);
}

using test::exitStatus;

// Used to prove that no hidden temporary copy remains beside a backup.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// A backup that the system fails says why after its own sentence, naming the backup the user chose (or its folder,
// where the copy could not even begin) with the system's reason, and leaves only the earlier backup, intact.
TEST_F(MaintenanceTest, FailedBackupSaysWhyAndLeavesTheEarlierBackupIntact) {
    // In a spawned child this call backs up and exits, so nothing below runs there.
    backUpAsAChild();
    // The earlier backup must exceed 64 KiB so that the 16384-byte file limit stops the copy
    // part-way. The assets added afterwards make a new backup differ from it.
    addAssets(4, 2000);
    const auto earlierStore = dir / "earlier.sqlite";
    store.backup(earlierStore);
    ASSERT_GT(std::filesystem::file_size(earlierStore), 64u * 1024);
    const auto earlier = test::sqliteDump(earlierStore);
    addAssets(5, 2000);

    const struct {
        std::string name;
        std::string faults;
        std::string sentence;
        bool namesTheFolder = false;
        std::string reason;
        const char* fileLimit = nullptr;
    } rows[] = {
        // The copy stops part-way where the file size limit stops its writes.
        {"a file size limit", "", "Database backup failed.", false, "disk I/O error: File too large", "16384"},
        {"a full disk", "write:*/.quorla-history.sqlite.\?\?\?\?\?\?=ENOSPC", "Database backup failed.", false,
         "database or disk is full"},
        {"a disk that fills part-way", "write:*/.quorla-history.sqlite.\?\?\?\?\?\?#3+=ENOSPC",
         "Database backup failed.", false, "database or disk is full"},
        {"a disk that fails the flush", "fsync:*/.quorla-history.sqlite.\?\?\?\?\?\?=EIO", "Database backup failed.",
         false, "disk I/O error: Input/output error"},
        {"a read-only file system", "mkstemp:*/.quorla-history.sqlite.*=EROFS", "Unable to open database backup.",
         true, "Read-only file system"},
        {"a folder removed before the copy", "open-w:*/.quorla-history.sqlite.*=ENOENT",
         "Unable to open database backup.", true, "No such file or directory"},
        {"a folder removed before the copy takes its name", "rename:*/.quorla-history.sqlite.*=ENOENT",
         "Database backup failed.", false, "No such file or directory"},
        {"an earlier backup that cannot be replaced", "rename:*/.quorla-history.sqlite.*=EPERM",
         "Database backup failed.", false, "Operation not permitted"},
    };
    // Every child is started before any is waited for, so the backups run side by side, each in
    // its own folder.
    std::vector<pid_t> children;
    for (const auto& row : rows) {
        const auto folder = dir / row.name;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(earlierStore, folder / "quorla-history.sqlite");
        // A row without faults runs the child with no fault environment at all.
        auto environment = row.faults.empty() ? std::vector<std::string>{} : test::faultInjectionEnvironment(row.faults);
        if (row.fileLimit) environment.push_back(std::string(kFileLimitVariable) + "=" + row.fileLimit);
        children.push_back(spawnBackup({file, folder / "quorla-history.sqlite", environment, dir / (row.name + ".err")}));
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto folder = dir / row.name;
        EXPECT_EQ(exitStatus(children[i]), 1);
        // Failures at mkstemp or at opening the temporary name the folder; later failures name the
        // backup file itself.
        const auto named = row.namesTheFolder ? folder : folder / "quorla-history.sqlite";
        EXPECT_EQ(test::readFile(dir / (row.name + ".err")),
                  row.sentence + " (\u201c" + named.string() + "\u201d: " + row.reason + ")");
        // Each failed backup must leave only the earlier backup there, unchanged.
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"quorla-history.sqlite"}) << "no temporary left";
        EXPECT_EQ(test::sqliteDump(folder / "quorla-history.sqlite"), earlier);
    }

    // After the file-limit failure, a plain backup to the same path must still replace the earlier
    // file.
    const auto backup = dir / rows[0].name / "quorla-history.sqlite";
    store.backup(backup);
    EXPECT_EQ(test::sqliteDump(backup), test::sqliteDump(file)) << "a later backup replaces it";
}

// Where the file system refuses locks, a backup cannot tell another backup at work from a killed one: it keeps
// every hidden copy beside its destination rather than remove one that is still being written.
TEST_F(MaintenanceTest, ABackupWhereLocksAreRefusedKeepsAnotherBackupsCopy) {
    // Called first so that the spawned child backs up and exits here.
    backUpAsAChild();
    addAssets(2, 500);
    const auto backup = dir / "quorla-history.sqlite";
    // The two names follow the backup's hidden temporaries. Each gets a journal, and only the
    // first is held under an exclusive lock, like a backup still at work.
    const auto atWork = dir / ".quorla-history.sqlite.AbC123", killed = dir / ".quorla-history.sqlite.XyZ789";
    for (const auto& copy : {atWork, killed}) {
        test::writeFile(copy, "part of a copy");
        test::writeFile(copy.string() + "-journal", "its journal");
    }
    const int held = ::open(atWork.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    // Every flock refused.
    const pid_t child = spawnBackup({file, backup, test::faultInjectionEnvironment("flock=ENOLCK"), dir / "child.err"});
    // The lock stays held until the child has finished, so the copy at work looks busy for the
    // whole backup.
    const int status = exitStatus(child);
    ::close(held);
    // The backup must still succeed and produce a full copy while leaving both copies and their
    // journals as they were.
    EXPECT_EQ(status, 0) << test::readFile(dir / "child.err");
    EXPECT_EQ(test::sqliteDump(backup), test::sqliteDump(file));
    for (const auto& copy : {atWork, killed}) {
        EXPECT_EQ(test::readFile(copy), "part of a copy");
        EXPECT_EQ(test::readFile(copy.string() + "-journal"), "its journal");
    }
}

// A database that no store could open is backed up from its file, read without being opened for writing, also
// where its folder takes no new file (the log of the write-ahead-log database and its index among them), and the
// file is left as it was. One written while it is copied that way gives no backup.
TEST_F(MaintenanceTest, BackupOfADatabaseFileReadsItAsItIs) {
    // Called first so that each spawned child backs up from the file and exits.
    backUpAsAChild();
    const struct {
        std::string name;
        std::string faults; // "<folder>" stands for the database's folder
        bool logLeftOpen = false;      // the files as a process ended with its connection open leaves them
        bool writtenMeanwhile = false; // another process writes the database once it has been copied
    } rows[] = {
        {"a folder that can be written", ""},
        {"a folder that cannot be written", "open-w:<folder>/*=EACCES"},
        {"a read-only file system", "open-w:<folder>/*=EROFS"},
        {"a read-only file system under a log not checkpointed", "open-w:<folder>/*=EROFS", true},
        {"a database written while it is copied",
         "open-w:<folder>/*=EACCES;fsync:*/.quorla-history.sqlite.\?\?\?\?\?\?=hold", false, true},
    };
    std::vector<pid_t> children;
    std::vector<std::string> expected;
    std::vector<std::set<std::string>> files;
    for (const auto& row : rows) {
        const auto folder = dir / row.name;
        // The database lives in data/, so faults aimed at that folder leave the backups folder
        // writable.
        const auto database = folder / "data/history.sqlite";
        std::filesystem::create_directories(folder / "backups");
        {
            HistoryStore own(database);
            own.replace(test::makeAsset(AssetClass::stocks, "OWN", test::dailyBars("2001-01-01", 300)), false);
            // Dumped while the store is open: the reader's log and index go with the store's connection.
            expected.push_back(test::sqliteDump(database));
            // Copying the three files while the connection is open gives the database with its
            // -wal and -shm, as a process ended mid-connection leaves them.
            if (row.logLeftOpen) {
                std::filesystem::create_directories(folder / "left");
                for (const char* suffix : {"", "-wal", "-shm"})
                    std::filesystem::copy_file(database.string() + suffix, (folder / "left/history.sqlite").string() + suffix);
            }
        }
        // The saved copies replace what the closed store left, so the child meets the
        // uncheckpointed log.
        if (row.logLeftOpen) {
            std::filesystem::remove_all(folder / "data");
            std::filesystem::rename(folder / "left", folder / "data");
        }
        files.push_back(namesIn(folder / "data"));
        // One file means the closed store left only the database; three means the left-open set is
        // in place.
        ASSERT_EQ(files.back().size(), row.logLeftOpen ? 3u : 1u);
        auto faults = row.faults;
        // 8 is the length of "<folder>", which is replaced by the real data folder in every
        // occurrence.
        for (std::size_t at; (at = faults.find("<folder>")) != std::string::npos;)
            faults.replace(at, 8, (folder / "data").string());
        auto environment = faults.empty() ? std::vector<std::string>{} : test::faultInjectionEnvironment(faults);
        environment.push_back(std::string(kFileVariable) + "=1");
        // The fault library traces calls to the trace file and holds the temporary's fsync until
        // the release file exists. This gives the test a window to write the database after every
        // page has been read.
        if (row.writtenMeanwhile) {
            environment.push_back("ORVANEL_FAULTS_RELEASE=" + (folder / "release").string());
            environment.push_back("ORVANEL_FAULTS_TRACE=" + (folder / "trace").string());
        }
        children.push_back(
            spawnBackup({database, folder / "backups/quorla-history.sqlite", environment, folder / "child.err"}));
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto folder = dir / row.name;
        const auto database = folder / "data/history.sqlite";
        if (row.writtenMeanwhile) {
            // The copy is flushed, so every page has been read.
            const auto flush = "fsync " + (folder / "backups/.quorla-history.sqlite.").string();
            // Polls every 10 ms, up to 3000 times (about 30 seconds), for the held fsync to appear
            // in the trace.
            for (int waited = 0; waited < 3000 && !(std::filesystem::exists(folder / "trace") &&
                                                    test::readFile(folder / "trace").find(flush) != std::string::npos);
                 ++waited)
                ::usleep(10'000);
            // The write happens while the child is held, and only then is it let go.
            HistoryStore(database).replace(test::makeAsset(AssetClass::stocks, "LATE", test::dailyBars("2003-01-01", 5)),
                                           false);
            test::writeFile(folder / "release", "");
            EXPECT_EQ(exitStatus(children[i]), 1);
            EXPECT_EQ(test::readFile(folder / "child.err"),
                      "Database backup failed. (\u201c" + database.string() + "\u201d: it was written while it was copied)");
            // A backup that detects the write leaves neither a backup nor a temporary.
            EXPECT_EQ(namesIn(folder / "backups"), std::set<std::string>{}) << "no temporary left";
            continue;
        }
        EXPECT_EQ(exitStatus(children[i]), 0) << test::readFile(folder / "child.err");
        const auto backup = folder / "backups/quorla-history.sqlite";
        // Each backup matches the dump taken while the store was open, including rows that are
        // still only in an uncheckpointed log.
        EXPECT_EQ(test::sqliteDump(backup), expected[i]);
        auto copy = SqliteConnection::open(backup, SQLITE_OPEN_READONLY);
        auto check = copy.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.columnText(0), "ok");
        EXPECT_EQ(namesIn(folder / "backups"), std::set<std::string>{"quorla-history.sqlite"});
        // The data folder must hold exactly the files it had before, so reading from the file
        // created and removed nothing there.
        EXPECT_EQ(namesIn(folder / "data"), files[i]);
    }
}

} // namespace
} // namespace quorla
