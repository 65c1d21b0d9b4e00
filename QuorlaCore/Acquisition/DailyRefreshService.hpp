#pragma once

#include "Acquisition/CommandRunner.hpp"
#include "Acquisition/DailyRefreshSettings.hpp"
#include "Acquisition/PropertyList.hpp"
#include "Acquisition/ScheduledJob.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace quorla::DailyRefreshService {

// The bundle identifier followed by ".daily-refresh".
std::string label();

// $ORVANEL_LUMET_DATA_DIR when set, else "OrvanelLumet" in the user's data folder; read on every call.
std::filesystem::path defaultDirectory();

// The launchd agent's property list under a home folder.
std::filesystem::path agentURL(const std::filesystem::path& home);

// The helper started every 60 s on the data directory's database and installed universe.
ScheduledJob job(const std::filesystem::path& directory);

// The launch agent's property list for a data directory.
PropertyList launchAgent(const std::filesystem::path& directory);

// Copies the helper and the universe files into <directory>/bin, writes the job's definition,
// saves the settings and (re)loads the job. The first failure is thrown; earlier steps stay done.
void install(const std::filesystem::path& directory, const std::filesystem::path& executable,
             const std::filesystem::path& universe, const DailyRefreshSettings& settings,
             LaunchAgentControl& control);

bool isLoaded(LaunchAgentControl& control);

// This platform's service manager: a systemd user timer on Linux, a launchd agent on macOS.
std::unique_ptr<LaunchAgentControl> platformControl(CommandRunner& runner);

} // namespace quorla::DailyRefreshService
