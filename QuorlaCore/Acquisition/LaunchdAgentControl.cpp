/*
 * Manages a per-user launchd agent: propertyList turns a ScheduledJob into the agent dictionary,
 * writeDefinition stores it as XML under Library/LaunchAgents, and reload and isLoaded run
 * /bin/launchctl in the gui/<uid> domain through the injected runner. reload bootstraps from the
 * file at agentURL, so writeDefinition must come first.
 */
#include "Acquisition/LaunchdAgentControl.hpp"

#include "Support/AtomicFile.hpp"

namespace quorla {

namespace {
constexpr const char* kLaunchctl = "/bin/launchctl";
}

LaunchdAgentControl::LaunchdAgentControl(std::filesystem::path home, uid_t user, CommandRunner& runner)
    : home_(std::move(home)), user_(user), runner_(runner) {}

std::filesystem::path LaunchdAgentControl::agentURL(const std::filesystem::path& home, const std::string& label) {
    return home / "Library" / "LaunchAgents" / (label + ".plist");
}

// RunAtLoad starts the job once when it is loaded; launchd then repeats it every StartInterval
// seconds.
PropertyList LaunchdAgentControl::propertyList(const ScheduledJob& job) {
    PropertyList::Array arguments(job.programArguments.begin(), job.programArguments.end());
    return PropertyList::Dictionary{
        {"Label", job.label},
        {"ProgramArguments", std::move(arguments)},
        {"StartInterval", job.startInterval},
        {"RunAtLoad", true},
        {"ProcessType", "Background"},
        {"LowPriorityIO", true},
        {"StandardOutPath", job.standardOutPath.string()},
        {"StandardErrorPath", job.standardErrorPath.string()},
    };
}

void LaunchdAgentControl::writeDefinition(const ScheduledJob& job) {
    const auto file = agentURL(home_, job.label);
    std::filesystem::create_directories(file.parent_path());
    writeFileAtomically(file, propertyList(job).xml());
}

std::string LaunchdAgentControl::domain() const { return "gui/" + std::to_string(user_); }

void LaunchdAgentControl::launchctl(const std::vector<std::string>& arguments) {
    runRegistrationCommand(runner_, kLaunchctl, arguments);
}

void LaunchdAgentControl::reload(const ScheduledJob& job) {
    // The old instance is booted out first so that bootstrap loads the newly written definition.
    if (isLoaded(job.label)) launchctl({"bootout", domain() + "/" + job.label});
    launchctl({"bootstrap", domain(), agentURL(home_, job.label).string()});
}

bool LaunchdAgentControl::isLoaded(const std::string& label) {
    try {
        // Any exception from print, including a launchctl that cannot run, counts as not loaded.
        launchctl({"print", domain() + "/" + label});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace quorla
