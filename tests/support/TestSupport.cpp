/*
 * Helpers for tests that work with the file system, child processes and a preloaded fault library.
 * TempDir and UnwritableFolder are scope guards: each destructor undoes what its constructor did.
 * spawnThisTest reruns only the current test in a new process, using an environment that
 * ChildEnvironment builds from this one, and exitStatus waits for that process. injectFaults
 * reaches the fault library through a symbol looked up in this process, so it works only in a
 * process started with faultInjectionEnvironment's entries.
 */
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorla::test {

TempDir::TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer that
    // ends in those six characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, error);
}

UnwritableFolder::UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    // Without root, permission bits are enough. The original mode is kept so the destructor can
    // restore it, and mode_ being set marks this case.
    if (::geteuid() != 0) {
        mode_ = std::filesystem::status(folder_).permissions();
        using std::filesystem::perms;
        // Only the write bits are cleared, so the folder can still be listed and read.
        std::filesystem::permissions(folder_, *mode_ & ~(perms::owner_write | perms::group_write | perms::others_write));
        applied_ = true;
        return;
    }
    // Root is not stopped by mode bits, so the immutable attribute is tried instead. applied_
    // stays false when chattr exits nonzero.
    applied_ = std::system(("chattr +i '" + folder_.string() + "' 2>/dev/null").c_str()) == 0;
}

UnwritableFolder::~UnwritableFolder() {
    // mode_ is set only by the non-root branch, so it selects which undo runs. Nothing is undone
    // when chattr did not succeed.
    if (mode_) {
        std::error_code ignored;
        std::filesystem::permissions(folder_, *mode_, ignored);
    } else if (applied_) {
        std::system(("chattr -i '" + folder_.string() + "'").c_str());
    }
}

// A folder's mode refuses changes with EACCES and the immutable attribute with EPERM, matching the
// branch the constructor took.
std::string UnwritableFolder::refusal() const { return std::strerror(mode_ ? EACCES : EPERM); }

std::filesystem::path fixturePath(std::string_view relative) {
    return std::filesystem::path(ORVANEL_TEST_FIXTURES) / std::string(relative);
}

std::filesystem::path buildDirectory() { return ORVANEL_BUILD_DIR; }

std::filesystem::path faultInjectionLibrary() { return buildDirectory() / "bin/libinject-faults.so"; }

std::vector<std::string> faultInjectionEnvironment(std::string_view rules) {
    return {"LD_PRELOAD=" + faultInjectionLibrary().string(), "ORVANEL_FAULTS=" + std::string(rules)};
}

void injectFaults(const char* rules) {
    // RTLD_DEFAULT searches objects that are already loaded, so the setter is found only when the
    // library was preloaded.
    const auto set = reinterpret_cast<void (*)(const char*)>(::dlsym(RTLD_DEFAULT, "orvanel_faults_set"));
    if (!set) throw std::runtime_error("The fault library is not loaded into this process");
    set(rules);
}

ChildEnvironment::ChildEnvironment(std::vector<std::string> added) : entries_(std::move(added)) {
    // nameOf keeps the '=', so "PATH=x" gives "PATH=" and never matches "PATHS=y". An entry
    // without '=' gives npos + 1, which wraps to 0, so its name is empty.
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=') + 1); };
    // The added entries come first and are the only ones compared against, so they replace
    // inherited entries of the same name.
    const auto ownEntries = entries_.size();
    for (char** variable = environ; *variable; ++variable)
        if (std::none_of(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(ownEntries),
                         [&](const std::string& entry) { return nameOf(entry) == nameOf(*variable); }))
            entries_.emplace_back(*variable);
    // The pointers are taken only after entries_ stops growing, since a reallocation would move
    // the strings' buffers. The closing null gives the terminated array posix_spawn expects.
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
}
std::filesystem::path sourceDirectory() { return ORVANEL_SOURCE_DIR; }

pid_t spawnThisTest(std::vector<std::string> added, const std::filesystem::path& output,
                    const std::filesystem::path& errors) {
    // Spawned, not forked, which the thread sanitizer follows.
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    // current_test_info is null outside a running test, so this must be called from inside a test
    // body.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // The filter is the only argument, so the child runs just this one test.
    char* arguments[] = {self.data(), filter.data(), nullptr};
    ChildEnvironment environment(std::move(added));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both files are opened and truncated in the child before the program starts.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    // posix_spawn returns an error number instead of setting errno, which is why strerror is given
    // failed.
    const int failed = ::posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("Cannot start " + self + ": " + std::strerror(failed));
    return child;
}

int exitStatus(pid_t child) {
    int status = 0;
    // This blocks until the child ends. A failed wait and a death by signal both give -1, which no
    // exit status (0 to 255) can equal.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

std::string databaseDump(const std::filesystem::path& database) {
    std::string out;
    const auto command = "sqlite3 '" + database.string() + "' .dump";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

void writeFile(const std::filesystem::path& file, std::string_view contents) {
    // Missing parent folders are created first, so a file can go into a new subtree of a TempDir.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // The stream state is checked after the write, so a failed open and a failed write both throw.
    if (!stream) throw std::runtime_error("cannot write " + file.string());
}

} // namespace quorla::test
