/*
 * Describes and installs the periodic helper job for a data directory. job builds the command line
 * and log paths from an absolute root, with the logs in the data directory itself and the helper
 * and universe in its bin folder. install copies those files into bin, then writes the definition,
 * saves the settings and reloads the job through a LaunchAgentControl, and platformControl picks
 * that control at compile time.
 */
#include "Acquisition/DailyRefreshService.hpp"

#include "Acquisition/LaunchdAgentControl.hpp"
#include "Acquisition/SystemdTimerControl.hpp"
#include "Acquisition/UserDirectories.hpp"
#include "Store/ProductConfiguration.hpp"
#include "Support/AtomicFile.hpp"

#include <cstdlib>
#include <unistd.h>

namespace quorla::DailyRefreshService {

namespace {

void copyAtomically(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::optional<std::filesystem::perms> permissions = std::nullopt) {
    writeFileAtomically(to, readWholeFile(from), permissions);
}

} // namespace

std::string label() { return std::string(ProductConfiguration::bundleIdentifier) + ".daily-refresh"; }

std::filesystem::path defaultDirectory() {
    // An environment value, even an empty one, wins over the per-user default.
    if (const char* value = std::getenv("ORVANEL_LUMET_DATA_DIR")) return value;
    return UserDirectories::dataHome() / "OrvanelLumet";
}

std::filesystem::path agentURL(const std::filesystem::path& home) { return LaunchdAgentControl::agentURL(home, label()); }

ScheduledJob job(const std::filesystem::path& directory) {
    // The service manager starts jobs from another working directory.
    const auto root = std::filesystem::absolute(directory);
    ScheduledJob result;
    result.label = label();
    result.programArguments = {(root / "bin" / "quorla-data").string(),
                               "--database",
                               (root / "history.sqlite").string(),
                               "--universe",
                               (root / "bin" / "market-universe.json").string(),
                               "--scheduled"};
    result.startInterval = 60;
    result.standardOutPath = root / "daily-refresh.log";
    result.standardErrorPath = root / "daily-refresh-errors.log";
    return result;
}

PropertyList launchAgent(const std::filesystem::path& directory) {
    return LaunchdAgentControl::propertyList(job(directory));
}

void install(const std::filesystem::path& directory, const std::filesystem::path& executable,
             const std::filesystem::path& universe, const DailyRefreshSettings& settings,
             LaunchAgentControl& control) {
    // Validation comes first, so invalid settings leave the directory and the job untouched.
    settings.validate();
    const auto bin = directory / "bin";
    std::filesystem::create_directories(bin);
    // 0755 lets the service manager execute the copied helper.
    copyAtomically(executable, bin / "quorla-data", std::filesystem::perms(0755));
    copyAtomically(universe, bin / "market-universe.json");
    const auto expansion = universe.parent_path() / "market-universe-expansion.json";
    // The expansion file is optional and is looked for only beside the source universe file.
    if (std::filesystem::exists(expansion)) copyAtomically(expansion, bin / "market-universe-expansion.json");
    const auto definition = job(directory);
    control.writeDefinition(definition);
    // The settings are written before the reload, so a job started by the reload finds the
    // settings file that DailyRefreshSettings::load requires.
    settings.save(directory);
    control.reload(definition);
}

bool isLoaded(LaunchAgentControl& control) { return control.isLoaded(label()); }

std::unique_ptr<LaunchAgentControl> platformControl(CommandRunner& runner) {
#if defined(__APPLE__)
    return std::make_unique<LaunchdAgentControl>(UserDirectories::home(), ::getuid(), runner);
#else
    // Any non-Apple build gets the systemd timer control.
    return std::make_unique<SystemdTimerControl>(SystemdTimerControl::defaultUnitDirectory(), runner);
#endif
}

} // namespace quorla::DailyRefreshService
