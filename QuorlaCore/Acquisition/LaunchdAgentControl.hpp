/*
 * Declares the launchd-backed LaunchAgentControl; the static helpers compute the plist path and
 * contents without running launchctl, while instances keep a home folder, a user id and a borrowed
 * runner.
 */
#pragma once

#include "Acquisition/CommandRunner.hpp"
#include "Acquisition/PropertyList.hpp"
#include "Acquisition/ScheduledJob.hpp"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace quorla {

// A launchd agent in the user's GUI domain, driven through launchctl.
class LaunchdAgentControl final : public LaunchAgentControl {
public:
    LaunchdAgentControl(std::filesystem::path home, uid_t user, CommandRunner& runner);

    static std::filesystem::path agentURL(const std::filesystem::path& home, const std::string& label);
    static PropertyList propertyList(const ScheduledJob& job);

    void writeDefinition(const ScheduledJob& job) override;
    void reload(const ScheduledJob& job) override;
    bool isLoaded(const std::string& label) override;

private:
    std::string domain() const;
    void launchctl(const std::vector<std::string>& arguments);

    std::filesystem::path home_;
    uid_t user_;
    // Only a reference: the runner must outlive this object.
    CommandRunner& runner_;
};

} // namespace quorla
