#pragma once

#include "Acquisition/CommandRunner.hpp"
#include "Acquisition/ScheduledJob.hpp"

#include <filesystem>
#include <string>

namespace quorla {

// A systemd user service started by a timer of its own, driven through `systemctl --user`.
class SystemdTimerControl final : public LaunchAgentControl {
public:
    SystemdTimerControl(std::filesystem::path unitDirectory, CommandRunner& runner);

    // $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user.
    static std::filesystem::path defaultUnitDirectory();

    // Throw DataError for a job whose file names cannot be written into a unit file safely.
    static std::string serviceUnit(const ScheduledJob& job);
    static std::string timerUnit(const ScheduledJob& job);

    void writeDefinition(const ScheduledJob& job) override;
    void reload(const ScheduledJob& job) override;
    bool isLoaded(const std::string& label) override;

private:
    void systemctl(const std::vector<std::string>& arguments);

    std::filesystem::path unitDirectory_;
    CommandRunner& runner_;
};

} // namespace quorla
