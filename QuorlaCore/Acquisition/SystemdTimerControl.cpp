/*
 * Writes a systemd user service and a matching timer for a scheduled job into the unit directory,
 * then registers them through `systemctl --user` using the shared command runner. serviceUnit and
 * timerUnit only build text: every job value placed in a unit is checked for control characters
 * and has "%" doubled, and program arguments are also quoted for ExecStart. Callers write the
 * definition first and then call reload, which makes systemd reread the files and start the timer
 * again.
 */
#include "Acquisition/SystemdTimerControl.hpp"

#include "Acquisition/UserDirectories.hpp"
#include "Store/DataError.hpp"
#include "Support/AtomicFile.hpp"


namespace quorla {

namespace {

constexpr const char* kSystemctl = "/usr/bin/systemctl";

// A line break would let a folder name add directives of its own to the unit.
void requirePlainText(const std::string& text) {
    // Bytes are compared as unsigned, so UTF-8 bytes above 0x7f pass and only ASCII control
    // characters and DEL are refused.
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f)
            throw DataError::invalid(
                "The system could not register the background refresh: a file name contains a control character.");
    }
}

// systemd expands "%" specifiers in every value it reads.
std::string escapedSpecifiers(const std::string& text) {
    requirePlainText(text);
    std::string result;
    for (const char c : text) {
        result += c;
        // Doubling keeps a literal percent sign, so "50%" is written as "50%%".
        if (c == '%') result += '%';
    }
    return result;
}

// One ExecStart word: quoted, with backslashes, quotes and variable references kept literal.
std::string commandWord(const std::string& text) {
    std::string result = "\"";
    // Specifiers are escaped first and quoting is applied to that result, so a"b$c becomes
    // "a\"b$$c". The "$" is doubled so that systemd does not substitute an environment variable.
    for (const char c : escapedSpecifiers(text)) {
        if (c == '\\' || c == '"') result += '\\';
        if (c == '$') result += '$';
        result += c;
    }
    return result + "\"";
}

} // namespace

SystemdTimerControl::SystemdTimerControl(std::filesystem::path unitDirectory, CommandRunner& runner)
    : unitDirectory_(std::move(unitDirectory)), runner_(runner) {}

std::filesystem::path SystemdTimerControl::defaultUnitDirectory() {
    return UserDirectories::configHome() / "systemd" / "user";
}

std::string SystemdTimerControl::serviceUnit(const ScheduledJob& job) {
    std::string command;
    for (const auto& argument : job.programArguments) {
        if (!command.empty()) command += ' ';
        command += commandWord(argument);
    }
    // Output is appended to the job's log files across runs, and the last three lines run the job
    // at the lowest CPU and I/O priority.
    return "[Unit]\n"
           "Description=" + escapedSpecifiers(job.label) + "\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" + command + "\n"
           "StandardOutput=append:" + escapedSpecifiers(job.standardOutPath.string()) + "\n"
           "StandardError=append:" + escapedSpecifiers(job.standardErrorPath.string()) + "\n"
           "Nice=19\n"
           "CPUSchedulingPolicy=batch\n"
           "IOSchedulingClass=idle\n";
}

std::string SystemdTimerControl::timerUnit(const ScheduledJob& job) {
    const auto interval = std::to_string(job.startInterval);
    return "[Unit]\n"
           "Description=" + escapedSpecifiers(job.label) + " every " + interval + " s\n"
           "\n"
           "[Timer]\n"
           "OnActiveSec=0\n"
           "OnUnitActiveSec=" + interval + "s\n"
           "AccuracySec=1s\n"
           "Unit=" + job.label + ".service\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

void SystemdTimerControl::writeDefinition(const ScheduledJob& job) {
    const auto service = serviceUnit(job);
    const auto timer = timerUnit(job);
    // Both unit texts are built before the directory or any file is touched, so a rejected name
    // throws without leaving a partial definition.
    std::filesystem::create_directories(unitDirectory_);
    writeFileAtomically(unitDirectory_ / (job.label + ".service"), service);
    writeFileAtomically(unitDirectory_ / (job.label + ".timer"), timer);
}

void SystemdTimerControl::systemctl(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"--user"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    runRegistrationCommand(runner_, kSystemctl, words);
}

void SystemdTimerControl::reload(const ScheduledJob& job) {
    const auto timer = job.label + ".timer";
    // daemon-reload must come first so that systemd reads the files writeDefinition just replaced.
    systemctl({"daemon-reload"});
    // Starting an already active timer does nothing, so an active one is stopped first. The fresh
    // start then applies the new interval, and OnActiveSec=0 triggers an immediate run.
    if (isLoaded(job.label)) systemctl({"stop", timer});
    systemctl({"enable", "--now", timer});
}

bool SystemdTimerControl::isLoaded(const std::string& label) {
    try {
        // The check succeeds only when the command runs without throwing; any exception, whatever
        // its cause, is reported as not loaded.
        systemctl({"is-active", "--quiet", label + ".timer"});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace quorla
