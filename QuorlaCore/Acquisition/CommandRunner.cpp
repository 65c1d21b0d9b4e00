/*
 * Starts a program with posix_spawn, sends its standard output to the null device and its standard
 * error into a pipe, reads that pipe to the end and only then reaps the child. The parent must
 * close its copy of the write end before reading, or the read loop would never see end of file.
 * Death by a signal is folded into the shell-style exit status, and captured text that is not
 * well-formed UTF-8 is dropped.
 */
#include "Acquisition/CommandRunner.hpp"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unicode/utf8.h>
#include <unistd.h>

extern char** environ;

namespace quorla {

namespace {

// Walks the bytes with ICU's U8_NEXT, which yields a negative code point for an ill-formed
// sequence; empty text counts as valid.
bool isValidUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        if (c < 0) return false;
    }
    return true;
}

// Owns the spawn file-actions object, so it is destroyed on every path out of run, including the
// throw after a failed spawn.
class Actions {
public:
    Actions() { posix_spawn_file_actions_init(&actions_); }
    ~Actions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

} // namespace

CommandResult SystemCommandRunner::run(const std::string& program, const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of the child; the dup2 action below gives the child a
    // standard-error copy of the write end without that flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");

    Actions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], STDERR_FILENO);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawnError = ::posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    ::close(pipeEnds[1]);
    if (spawnError != 0) {
        ::close(pipeEnds[0]);
        throw std::system_error(spawnError, std::generic_category(), program);
    }

    CommandResult result;
    char buffer[4096];
    for (;;) {
        const auto count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        result.standardError.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    // A child killed by signal 9 reports 137; a normal exit reports its own code.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!isValidUtf8(result.standardError)) result.standardError.clear();
    return result;
}

} // namespace quorla
