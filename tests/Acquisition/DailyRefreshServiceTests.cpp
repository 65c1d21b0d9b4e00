/*
 * Tests how the daily refresh is registered with the platform service manager. It compares the
 * generated launchd property list and systemd unit files with golden fixtures, and checks the
 * command sequence each control sends to reload the job. It also covers installing the helper and
 * its data files, and the default data directory chosen from environment variables. FakeRunner
 * stands in for the process runner: it returns scripted results keyed by the full command line and
 * records every call, so tests can assert the exact command order. ScopedEnvironment sets or
 * clears one variable and restores its earlier value on destruction, so environment tests do not
 * leak into each other.
 */
#include "Acquisition/DailyRefreshService.hpp"
#include "Acquisition/LaunchdAgentControl.hpp"
#include "Acquisition/SystemdTimerControl.hpp"
#include "Store/DataError.hpp"
#include "Store/ProductConfiguration.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sys/stat.h>

using namespace quorla;

namespace {

// The directory name holds a space, an ampersand and a percent sign, so the golden files fix how
// each output format writes them.
const std::filesystem::path kDirectory = "/srv/R&D Orvanel/100%data";

// Loads a golden fixture and replaces every placeholder with the real label; 7 is the
// placeholder's length. Each search restarts from the beginning, which works because the label
// does not contain the placeholder.
std::string golden(const char* name) {
    auto text = test::readFile(test::fixturePath(std::string("daily-refresh/") + name));
    for (auto at = text.find("@LABEL@"); at != std::string::npos; at = text.find("@LABEL@"))
        text.replace(at, 7, DailyRefreshService::label());
    return text;
}

// Answers service-manager commands from a script (exit status and error output per command line)
// and records what it was asked; unscripted commands succeed.
class FakeRunner final : public CommandRunner {
public:
    // The lookup key joins the program and its arguments with single spaces, so script keys must
    // be written in exactly that form.
    CommandResult run(const std::string& program, const std::vector<std::string>& arguments) override {
        std::string line = program;
        for (const auto& argument : arguments) line += " " + argument;
        calls.push_back(line);
        const auto scripted = script.find(line);
        return scripted == script.end() ? CommandResult{} : scripted->second;
    }
    std::map<std::string, CommandResult> script;
    std::vector<std::string> calls;
};

// Restores an environment variable when the test ends.
class ScopedEnvironment {
public:
    // The old value is copied before anything changes, and a null value unsets the variable. name_
    // keeps the caller's pointer, so the name must outlive the object, as string literals do.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

} // namespace

TEST(DailyRefreshService, DefinitionsMatchTheirGoldenFiles) {
    EXPECT_EQ(DailyRefreshService::label(), std::string(ProductConfiguration::bundleIdentifier) + ".daily-refresh");
    const auto agent = DailyRefreshService::launchAgent(kDirectory);
    EXPECT_EQ(agent.xml(), golden("launch-agent.plist"));
    // The top-level dictionary holds eight keys and the program arguments six entries. A
    // StartInterval of 60 asks launchd to start the helper every 60 seconds.
    EXPECT_EQ(std::get<PropertyList::Dictionary>(agent.value).size(), 8u);
    EXPECT_EQ(std::get<PropertyList::Array>(agent.find("ProgramArguments")->value).size(), 6u);
    EXPECT_EQ(*agent.find("StartInterval"), PropertyList(60));

    const auto job = DailyRefreshService::job(kDirectory);
    EXPECT_EQ(SystemdTimerControl::serviceUnit(job), golden("daily-refresh.service"));
    EXPECT_EQ(SystemdTimerControl::timerUnit(job), golden("daily-refresh.timer"));

    EXPECT_EQ(DailyRefreshService::agentURL("/home/ana"),
              "/home/ana/Library/LaunchAgents/" + DailyRefreshService::label() + ".plist");
}

TEST(DailyRefreshService, UnitFilesRefuseControlCharactersInNames) {
    // A newline in the data path would break the unit file's line structure, so serviceUnit must
    // throw a DataError instead.
    EXPECT_EQ(test::dataErrorOf([] { SystemdTimerControl::serviceUnit(DailyRefreshService::job("/srv/a\nExecStartPre=/x")); }),
              "The system could not register the background refresh: a file name contains a control character.");
}

TEST(DailyRefreshService, ReloadsThroughTheServiceManager) {
    const auto label = DailyRefreshService::label();
    const auto plist = "/home/ana/Library/LaunchAgents/" + label + ".plist";
    const std::string uid = std::to_string(::getuid());
    const std::string print = "/bin/launchctl print gui/" + uid + "/" + label;
    const std::string bootout = "/bin/launchctl bootout gui/" + uid + "/" + label;
    const std::string bootstrap = "/bin/launchctl bootstrap gui/" + uid + " " + plist;
    const std::string active = "/usr/bin/systemctl --user is-active --quiet " + label + ".timer";
    const std::string reload = "/usr/bin/systemctl --user daemon-reload";
    const std::string stop = "/usr/bin/systemctl --user stop " + label + ".timer";
    const std::string start = "/usr/bin/systemctl --user enable --now " + label + ".timer";
    const CommandResult notLoaded{3, "Could not find service"};
    // A scripted failure on the probe command makes the controls treat the job as not yet loaded;
    // refused is used to make a later step fail.
    const CommandResult refused{5, "Boot-out failed: 5: Input/output error\n"};

    struct Case {
        const char* name;
        bool systemd;
        std::map<std::string, CommandResult> script;
        std::vector<std::string> calls;
        std::string message;
    };
    // launchd probes with print and boots the job out only if it is loaded, then bootstraps it.
    // systemd reloads the unit files, probes is-active, and stops the timer only if it was active,
    // before enable --now. A failing step throws the shared prefix followed by that command's
    // standard error, and no later command runs.
    const std::vector<Case> cases = {
        {"launchd, first install", false, {{print, notLoaded}}, {print, bootstrap}, ""},
        {"launchd, reinstall", false, {}, {print, bootout, bootstrap}, ""},
        {"launchd, bootout fails", false, {{bootout, refused}}, {print, bootout},
         "The system could not register the background refresh: Boot-out failed: 5: Input/output error\n"},
        {"systemd, first install", true, {{active, notLoaded}}, {reload, active, start}, ""},
        {"systemd, reinstall", true, {}, {reload, active, stop, start}, ""},
        {"systemd, stop fails", true, {{stop, refused}}, {reload, active, stop},
         "The system could not register the background refresh: Boot-out failed: 5: Input/output error\n"},
        {"systemd, start fails", true, {{active, notLoaded}, {start, {1, "Failed to connect to bus"}}},
         {reload, active, start}, "The system could not register the background refresh: Failed to connect to bus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner runner;
        runner.script = c.script;
        LaunchdAgentControl launchd("/home/ana", ::getuid(), runner);
        SystemdTimerControl systemd("/home/ana/.config/systemd/user", runner);
        // Both controls are driven through the base interface so the same reload call is checked
        // for each.
        LaunchAgentControl& control = c.systemd ? static_cast<LaunchAgentControl&>(systemd) : launchd;
        const auto job = DailyRefreshService::job(kDirectory);
        if (c.message.empty()) {
            EXPECT_NO_THROW(control.reload(job));
        } else {
            EXPECT_EQ(test::dataErrorOf([&] { control.reload(job); }), c.message);
        }
        EXPECT_EQ(runner.calls, c.calls);
    }

    // isLoaded uses the same is-active probe: a scripted failure means not loaded, and the default
    // result means loaded.
    FakeRunner runner;
    runner.script = {{active, notLoaded}};
    SystemdTimerControl systemd("/unused", runner);
    EXPECT_FALSE(DailyRefreshService::isLoaded(systemd));
    runner.script.clear();
    EXPECT_TRUE(DailyRefreshService::isLoaded(systemd));
}

TEST(DailyRefreshService, InstallCopiesTheHelperAndRegistersTheJob) {
    test::TempDir temp;
    const auto data = temp / "data";
    const auto source = temp / "release";
    test::writeFile(source / "quorla-data", "#!/bin/sh\nexit 0\n");
    test::writeFile(source / "market-universe.json", R"({"symbols":[]})");
    FakeRunner runner;
    SystemdTimerControl control(temp / "units", runner);
    DailyRefreshSettings settings(true, "America/New_York");
    // A non-default hour checks that load reads back exactly what install saved.
    settings.hour = 6;

    // Without an expansion beside the universe only the universe is copied.
    DailyRefreshService::install(data, source / "quorla-data", source / "market-universe.json", settings, control);
    EXPECT_EQ(test::readFile(data / "bin" / "quorla-data"), "#!/bin/sh\nexit 0\n");
    // The copied helper must be executable with mode 0755, even though its source was written as a
    // plain file.
    EXPECT_EQ(std::filesystem::status(data / "bin" / "quorla-data").permissions(), std::filesystem::perms(0755));
    EXPECT_EQ(test::readFile(data / "bin" / "market-universe.json"), R"({"symbols":[]})");
    EXPECT_FALSE(std::filesystem::exists(data / "bin" / "market-universe-expansion.json"));
    EXPECT_EQ(DailyRefreshSettings::load(data), settings);
    const auto label = DailyRefreshService::label();
    EXPECT_EQ(test::readFile(temp / "units" / (label + ".service")),
              SystemdTimerControl::serviceUnit(DailyRefreshService::job(data)));
    EXPECT_TRUE(std::filesystem::exists(temp / "units" / (label + ".timer")));
    EXPECT_EQ(runner.calls.back(), "/usr/bin/systemctl --user enable --now " + label + ".timer");

    // Once an expansion file sits beside the universe, a second install over the existing one
    // copies it too.
    test::writeFile(source / "market-universe-expansion.json", R"({"symbols":[1]})");
    DailyRefreshService::install(data, source / "quorla-data", source / "market-universe.json", settings, control);
    EXPECT_EQ(test::readFile(data / "bin" / "market-universe-expansion.json"), R"({"symbols":[1]})");
}

TEST(DailyRefreshService, InvalidSettingsWriteNothing) {
    test::TempDir temp;
    FakeRunner runner;
    SystemdTimerControl control(temp / "units", runner);
    // An unknown time zone is rejected before anything is copied, written or run.
    DailyRefreshSettings settings(true, "Not/AZone");
    EXPECT_EQ(test::dataErrorOf([&] {
                  DailyRefreshService::install(temp / "data", temp / "missing", temp / "missing", settings, control);
              }),
              "The daily refresh time or time zone is invalid.");
    EXPECT_FALSE(std::filesystem::exists(temp / "data"));
    EXPECT_FALSE(std::filesystem::exists(temp / "units"));
    EXPECT_TRUE(runner.calls.empty());
}

TEST(DailyRefreshService, DefaultDirectoryFollowsTheEnvironment) {
    {
        // An explicit data directory variable wins and is used as it is, spaces included.
        ScopedEnvironment data("ORVANEL_LUMET_DATA_DIR", "/var/tmp/some where");
        EXPECT_EQ(DailyRefreshService::defaultDirectory(), "/var/tmp/some where");
    }
    // The scoped objects are destroyed in reverse order, so HOME and the other variables are
    // restored when the test ends.
    ScopedEnvironment data("ORVANEL_LUMET_DATA_DIR", nullptr);
    ScopedEnvironment home("HOME", "/home/ana");
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", "/home/ana/data");
        EXPECT_EQ(DailyRefreshService::defaultDirectory(), "/home/ana/data/OrvanelLumet");
    }
    ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(DailyRefreshService::defaultDirectory(), "/home/ana/.local/share/OrvanelLumet");
}

TEST(SystemCommandRunner, CapturesStandardErrorAndTheExitStatus) {
    SystemCommandRunner runner;
    // Text written to standard output is discarded; only standard error is returned.
    const auto result = runner.run("/bin/sh", {"-c", "echo ignored; echo 'went wrong' >&2; exit 3"});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardError, "went wrong\n");
    EXPECT_EQ(runner.run("/bin/sh", {"-c", "printf '\\377\\376' >&2; exit 1"}).standardError, "");
    // A program that cannot be started throws std::system_error instead of returning a status.
    EXPECT_THROW(runner.run("/nonexistent/launchctl", {"print"}), std::system_error);
}

TEST(DailyRefreshService, SystemdAcceptsTheUnits) {
    if (!std::filesystem::exists("/usr/bin/systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
    // Offline check by systemd's own parser; it needs the helper to exist, and talks to no service manager.
    test::TempDir temp;
    const auto data = temp / "R&D Orvanel" / "100%data";
    test::writeFile(data / "bin" / "quorla-data", "#!/bin/sh\n");
    std::filesystem::permissions(data / "bin" / "quorla-data", std::filesystem::perms(0755));
    FakeRunner runner;
    SystemdTimerControl control(temp / "units", runner);
    // Only the unit files are written; the fake runner keeps any service manager command from
    // actually running.
    control.writeDefinition(DailyRefreshService::job(data));
    const auto unit = (temp / "units" / DailyRefreshService::label()).string();
    const auto output = temp / "verify.txt";
    const auto command = "/usr/bin/systemd-analyze verify --man=no '" + unit + ".service' '" + unit + ".timer' >'" +
                         output.string() + "' 2>&1";
    // Verification output goes to the file, so status 0 together with an empty file means no
    // warnings either.
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test::readFile(output), "");
}
