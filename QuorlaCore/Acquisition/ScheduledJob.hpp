#pragma once

#include "Acquisition/CommandRunner.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace quorla {

// A background job the user's service manager starts at load and then every `startInterval`
// seconds, at low CPU and I/O priority, with its output appended to two log files.
struct ScheduledJob {
    std::string label;
    std::vector<std::string> programArguments;
    int startInterval = 60;
    std::filesystem::path standardOutPath;
    std::filesystem::path standardErrorPath;
};

// Registers a ScheduledJob with the platform's per-user service manager.
class LaunchAgentControl {
public:
    virtual ~LaunchAgentControl() = default;
    // Writes the job's definition files, replacing older ones.
    virtual void writeDefinition(const ScheduledJob& job) = 0;
    // Loads the written definition, unloading a loaded copy first.
    virtual void reload(const ScheduledJob& job) = 0;
    virtual bool isLoaded(const std::string& label) = 0;
};

// Runs a service-manager command; a non-zero exit throws DataError with its error output.
void runRegistrationCommand(CommandRunner& runner, const std::string& program,
                            const std::vector<std::string>& arguments);

} // namespace quorla
