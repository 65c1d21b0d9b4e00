#pragma once

#include "Store/DataError.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::test {

// A fresh directory under the system temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

private:
    std::filesystem::path path_;
};

// A file under tests/fixtures.
std::filesystem::path fixturePath(std::string_view relative);

// The build tree (for running the project's own executables from tests).
std::filesystem::path buildDirectory();
std::filesystem::path sourceDirectory();

// The library that makes chosen system calls fail in a process it is preloaded into (tests/faults): the
// environment entries "LD_PRELOAD=<library>" and "ORVANEL_FAULTS=<rules>" for such a process.
std::filesystem::path faultInjectionLibrary();
std::vector<std::string> faultInjectionEnvironment(std::string_view rules);
// Gives the fault library preloaded into this process `rules` from now on, so that a child fails only the calls
// of the step it is testing; throws where the library is not preloaded.
void injectFaults(const char* rules);

// The environment of a process the test starts, as posix_spawn takes it: this process's, with `added`
// ("NAME=value") in place of any entries of the same names.
class ChildEnvironment {
public:
    explicit ChildEnvironment(std::vector<std::string> added);
    char** data() { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// Runs the current test again in a process of its own, for what reaches only another process (a preloaded fault
// library, a user of its own): this program with the test's filter and `added` ("NAME=value") in its environment,
// its standard output and error sent to the files `output` and `errors`. The test tells that it is the child by a
// variable of `added`, does its part there and exits.
pid_t spawnThisTest(std::vector<std::string> added, const std::filesystem::path& output,
                    const std::filesystem::path& errors);

// The status a child process ended with; -1 when it did not end by itself.
int exitStatus(pid_t child);

// A folder that this process may not add entries to or remove them from while this lives. Root, whom permission
// bits do not stop, is kept out by the immutable attribute; an ordinary account by the folder's mode.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::filesystem::path folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    // False where root runs the tests on a file system without that attribute; the folder is then as it was.
    bool applied() const { return applied_; }
    // The system's words for a change refused there: "Operation not permitted" or "Permission denied".
    std::string refusal() const;

private:
    std::filesystem::path folder_;
    std::optional<std::filesystem::perms> mode_; // the folder's own, where its mode keeps the account out
    bool applied_ = false;
};

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, std::string_view contents);
// The SQL text of a whole database, as the sqlite3 shell dumps it.
std::string databaseDump(const std::filesystem::path& database);

// The message of the DataError the action throws; empty when it throws none.
inline std::string dataErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DataError& error) {
        return error.what();
    }
    return "";
}

} // namespace quorla::test
