#pragma once

#include <string>
#include <vector>

namespace quorla {

struct CommandResult {
    int exitStatus = 0;
    // What the command wrote to standard error, as UTF-8; empty when it was not valid UTF-8.
    std::string standardError;
};

// Runs a system command once and waits for it; the scheduler controls talk to the service manager
// through this, so tests can stand in for it.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Throws std::system_error when the program cannot be started.
    virtual CommandResult run(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// Starts the program directly (no shell), standard output to the null device, standard error captured.
class SystemCommandRunner final : public CommandRunner {
public:
    CommandResult run(const std::string& program, const std::vector<std::string>& arguments) override;
};

} // namespace quorla
