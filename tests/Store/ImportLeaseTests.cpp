/*
 * Tests ImportLease, a per-database exclusive lock held while the object lives, kept in a lock
 * file beside the database named with an .import-lock suffix. tryLease turns one
 * construct-and-destroy attempt into a string, so each test can assert that the lease is free,
 * busy or cannot be opened without writing its own try blocks. The multi-process tests fork
 * children that hold the lease. Pipes make the parent wait until the child holds the lease before
 * it probes.
 */
#include "Store/DataError.hpp"
#include "Store/ImportLease.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Supplies the current environment to posix_spawnp in the inheritance test.
extern char** environ;

namespace quorla {
namespace {

constexpr const char* kBusy = "Another import is already running for this database. Its progress is saved automatically.";

// The message of the refusal, or "" when the lease was taken (and released again).
std::string tryLease(const std::filesystem::path& database) {
    try {
        ImportLease lease(database);
        return "";
    } catch (const ImportLeaseError& error) {
        return error.what();
    } catch (const DataError& error) {
        return std::string("DataError: ") + error.what();
    }
}

// Owns both ends of an anonymous pipe and closes them on destruction. After fork each process has
// its own copies, so one side can block on a one-byte read until the other side writes.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    int readEnd() const { return fds[0]; }
    int writeEnd() const { return fds[1]; }
};

TEST(ImportLease, CreatesAnOwnerOnlyLockFileBesideTheDatabase) {
    test::TempDir dir;
    const auto database = dir / "history.sqlite";
    {
        ImportLease lease(database);
        struct stat info {};
        ASSERT_EQ(::stat((dir / "history.sqlite.import-lock").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // A second lease in the same process is refused while the first lives, so the lock also
        // excludes holders within one process.
        EXPECT_EQ(tryLease(database), kBusy);
        EXPECT_EQ(tryLease(dir / "other.sqlite"), "") << "another database has its own lease";
    }
    EXPECT_EQ(tryLease(database), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "history.sqlite.import-lock")) << "the lock file is never deleted";
}

TEST(ImportLease, LockFileThatCannotBeCreated) {
    test::TempDir dir;
    // The parent directory does not exist, so the lock file cannot be created and the failure
    // comes as a DataError, not as the busy message.
    EXPECT_EQ(tryLease(dir / "missing" / "history.sqlite"), "DataError: Cannot open the import lock.");
}

TEST(ImportLease, AnotherProcessHoldingTheLeaseMakesItBusy) {
    test::TempDir dir;
    const auto database = dir / "history.sqlite";
    Pipe ready, release;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so no destructors or test teardown run in it, and its lease
    // ends only when the process exits.
    if (child == 0) {
        ImportLease lease(database);
        char byte = 'r';
        (void)!::write(ready.writeEnd(), &byte, 1);
        (void)!::read(release.readEnd(), &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child reports that it holds the lease, so the probe below cannot run before
    // the child's constructor.
    ASSERT_EQ(::read(ready.readEnd(), &byte, 1), 1);
    EXPECT_EQ(tryLease(database), kBusy);
    ASSERT_EQ(::write(release.writeEnd(), &byte, 1), 1);
    int status = 0;
    // Reaping the child makes sure its process has ended before the final probe expects a free
    // lease.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(tryLease(database), "");
}

// A program started while a lease is held must not inherit the lock: when the holder dies
// (here without running its destructor), the lease is free although the program still runs.
TEST(ImportLease, StartedProgramsDoNotInheritTheLock) {
    test::TempDir dir;
    const auto database = dir / "history.sqlite";
    Pipe spawned;
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ImportLease lease(database);
        pid_t sleeper = -1;
        char sleep[] = "sleep", seconds[] = "30";
        char* argv[] = {sleep, seconds, nullptr};
        // The sleeper starts while the lease is held. On spawn failure -1 is sent, so the parent's
        // ASSERT_GT fails instead of probing a process that does not exist.
        if (::posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ) != 0) sleeper = -1;
        (void)!::write(spawned.writeEnd(), &sleeper, sizeof sleeper);
        ::_exit(0);
    }
    pid_t sleeper = -1;
    ASSERT_EQ(::read(spawned.readEnd(), &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_GT(sleeper, 0);
    EXPECT_EQ(::kill(sleeper, 0), 0) << "the started program is still running";
    // The holder left without running the lease destructor, yet the sleeper still runs. A free
    // lease here shows the sleeper did not inherit the lock. The sleeper is then killed so it does
    // not outlive the test.
    EXPECT_EQ(tryLease(database), "");
    ::kill(sleeper, SIGKILL);
}

} // namespace
} // namespace quorla
