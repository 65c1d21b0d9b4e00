/*
 * Tests the command-line entry point. They cover how an option's value is looked up, which mode
 * runs when several flags are given, and that alert diagnostics run before any other mode. Errors
 * must end as status one with their message alone on standard error, the data directory must be
 * one under /tmp, and outputs are checked again at write time against what was actually opened or
 * the folder it lands in. A Recorder builds mode tables whose handlers note which flag ran and
 * with which file. The last test builds a QCoreApplication, since waiting must run its event loop.
 */
#include "CommandLine/OrvanelEntry.hpp"

#include "Store/DataError.hpp"

#include "support/LinkSwitcher.hpp"
#include "support/TestSupport.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace orvanel {
namespace {

using OrvanelEntry::Arguments;
using OrvanelEntry::Outputs;

// value returns the argument right after the first exact, case-sensitive match of the flag. It
// gives nullopt when the flag is absent or is the last argument. Element 0 is searched like any
// other, so the program name is not skipped.
TEST(Entry, OptionValues) {
    const Arguments symbols{"orvanel", "--symbol", "AAPL", "--symbol", "MSFT"};
    EXPECT_EQ(OrvanelEntry::value(symbols, "--symbol"), "AAPL");
    EXPECT_EQ(OrvanelEntry::value({"orvanel", "--width", "800", "--symbol"}, "--symbol"), std::nullopt);
    EXPECT_EQ(OrvanelEntry::value({"orvanel"}, "--symbol"), std::nullopt);
    EXPECT_EQ(OrvanelEntry::value({"orvanel", "--Symbol", "x"}, "--symbol"), std::nullopt);
    EXPECT_EQ(OrvanelEntry::value({"--symbol", "orvanel"}, "--symbol"), "orvanel") << "element 0 counts too";
}

// Records which mode ran with which output.
struct Recorder {
    // The flag of the handler that ran last; it stays empty while no handler has run.
    std::string ran;
    // The file that handler was given, or nullopt when its flag was the last argument.
    std::optional<std::string> output;
    // Each handler captures `this`, so the Recorder must outlive the Modes it returns.
    OrvanelEntry::Modes modes(std::initializer_list<std::string_view> flags) {
        OrvanelEntry::Modes modes;
        for (const auto flag : flags)
            modes.byFlag[flag] = [this, flag](const Arguments&, const std::optional<std::string>& file) {
                ran = flag;
                output = file;
            };
        return modes;
    }
};

TEST(Entry, TheFirstModeInOrderWins) {
    Recorder recorder;
    const auto modes = recorder.modes({"--render-content-card", "--render-screen-preview", "--verify-shared-sync"});
    const Arguments both{"orvanel", "--render-screen-preview", "a.png", "--render-content-card", "b.png",
                         "--content-input", "in.json"};
    // The fallback lambda stands for starting the application. A 0 here means a mode handler ran
    // and returned, while 7 would mean no mode was chosen.
    EXPECT_EQ(OrvanelEntry::run(both, modes, [] { return 7; }), 0);
    EXPECT_EQ(recorder.ran, "--render-content-card");
    // The content card wins although the screen-preview flag comes first in the arguments, and its
    // output is the argument after its own flag.
    EXPECT_EQ(recorder.output, "b.png");

    // A flag without its file still selects its mode, which reports the missing file itself.
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--dark", "--verify-shared-sync"}, modes, [] { return 7; }), 0);
    // The flag is the last argument here, so the mode is chosen with a nullopt file.
    EXPECT_EQ(recorder.ran, "--verify-shared-sync");
    EXPECT_EQ(recorder.output, std::nullopt);

    // Options without a mode, and flags of modes this build lacks, start the application.
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--dark", "--database", "x"}, modes, [] { return 7; }), 7);
    // `--render-chart-preview` has no handler in this table, so it falls through to the
    // application just like an unknown option.
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--render-chart-preview", "c.png"}, modes, [] { return 7; }), 7);
    // selectedMode answers the same question as run without calling any handler.
    EXPECT_EQ(OrvanelEntry::selectedMode({"orvanel", "--verify-cache-startup"}, modes), std::nullopt);
}

TEST(Entry, AlertDiagnosticsComeFirstAndFailuresEndWithStatusOne) {
    Recorder recorder;
    auto modes = recorder.modes({"--render-content-card"});
    // Returning nullopt lets run go on to the other modes; any returned status ends run with that
    // status.
    modes.alertDiagnostics = [](const Arguments& arguments) -> std::optional<int> {
        if (!OrvanelEntry::value(arguments, "--render-alerts-preview")) return std::nullopt;
        // The last argument picks the status: "fails" gives 1 and anything else gives 0.
        return arguments.back() == "fails" ? 1 : 0;
    };
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--render-alerts-preview", "a.png", "--render-content-card", "b.png"},
                                modes, [] { return 7; }),
              0);
    // The content-card handler never ran, although its flag and file were given, because
    // diagnostics took the run first.
    EXPECT_EQ(recorder.ran, "");
    // A silent failure keeps its status.
    testing::internal::CaptureStderr();
    // run adds no message of its own when diagnostics return a failing status.
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--render-alerts-preview", "a.png", "fails"}, modes, [] { return 7; }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // This replacement handler makes the mode throw instead of returning.
    modes.byFlag["--render-content-card"] = [](const Arguments&, const std::optional<std::string>&) {
        throw quorla::DataError::invalid("Missing arguments.");
    };
    testing::internal::CaptureStderr();
    // A thrown DataError becomes status 1, with its text and a newline on standard error.
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--render-content-card"}, modes, [] { return 7; }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Missing arguments.\n");
}

// The table expects acceptance only for paths strictly below /tmp that have a name and no `.` or
// `..` component. It expects refusal for /tmp itself, look-alike prefixes, other roots, relative
// paths, and an unset value (nullptr).
TEST(Entry, IsolatedDataDirectory) {
    const struct {
        const char* value;
        bool accepted;
    } table[] = {
        {"/tmp/check", true},  {"/tmp/a/b", true},       {"/tmp/./", false},       {"/tmp/a/../b", false},       {"/tmp/", false},         {"/tmp", false},
        {"/tmpx/check", false}, {"/tmp/../home", false}, {"/private/tmp/x", false}, {"tmp/check", false},
        {nullptr, false},
    };
    // A failing row is reported with its value, or "unset" for the null row.
    for (const auto& row : table)
        EXPECT_EQ(OrvanelEntry::isIsolatedDataDirectory(row.value), row.accepted) << (row.value ? row.value : "unset");

    const std::string message = "Sync verification requires an isolated /tmp data directory.";
    // The final argument 1 overwrites any value already in the environment.
    setenv("ORVANEL_LUMET_DATA_DIR", "/tmp/check", 1);
    // The directory is accepted and the flag has its report file after it, so nothing is thrown.
    EXPECT_NO_THROW(OrvanelEntry::requireIsolatedDataDirectory({"o", "--verify-shared-sync", "r.json"},
                                                               "--verify-shared-sync", message));
    try {
        // The same accepted directory still fails when no file follows the flag, and the error
        // carries the caller's message unchanged.
        OrvanelEntry::requireIsolatedDataDirectory({"o", "--verify-shared-sync"}, "--verify-shared-sync", message);
        ADD_FAILURE() << "a missing report file must fail";
    } catch (const quorla::DataError& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
    // With the variable unset, the directory check itself refuses.
    unsetenv("ORVANEL_LUMET_DATA_DIR");
    EXPECT_THROW(OrvanelEntry::requireIsolatedDataDirectory({"o", "--verify-shared-sync", "r.json"},
                                                            "--verify-shared-sync", message),
                 quorla::DataError);
}

// The check made when outputs are required is not enough. Each write checks again what the
// descriptor or name refers to at that moment.
TEST(Entry, AnOutputIsCheckedAgainWhenItIsWritten) {
    quorla::test::TempDir folder;
    const auto sent = folder / "sent.json", database = folder / "history.sqlite";
    quorla::test::writeFile(database, "the saved history");
    // As `>sent.json 2>&1` gives them: two descriptors of one file, open before the mode starts.
    const int output = ::open(sent.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The second descriptor keeps sent.json open after `output`'s number is later pointed at the
    // database.
    const int alsoSent = ::dup(output);
    // The output is named through /dev/fd, so writing it means writing whatever that descriptor
    // number refers to.
    const auto named = "/dev/fd/" + std::to_string(output);
    // The second argument lists the output names that are checked now and may be written later.
    const auto outputs = OrvanelEntry::requireOutputsApartFromInputs({"o", "--verify-pattern-coverage", named}, {named});
    // This name does not exist yet when it is checked; the switcher below makes it lead elsewhere
    // afterwards.
    const auto switched = (folder / "switched.png").string();
    const auto switchedOutputs =
        OrvanelEntry::requireOutputsApartFromInputs({"o", "--verify-pattern-coverage", switched}, {switched});
    // The first write goes through the descriptor into sent.json.
    outputs.write(named, "report");
    EXPECT_EQ(quorla::test::readFile(sent), "report");

    // The descriptor's number now stands for the database the mode has opened.
    const int opened = ::open(database.c_str(), O_RDWR | O_CLOEXEC);
    ::dup2(opened, output);
    ::close(opened);
    // dataErrorOf yields the DataError message, and an empty string when nothing is thrown. The
    // same name is now refused because its descriptor refers to the database.
    EXPECT_EQ(quorla::test::dataErrorOf([&] { outputs.write(named, "report"); }),
              "The output file \u201c" + named + "\u201d is the input file \u201c" + database.string() + "\u201d.");
    // The refusal comes before any byte is written.
    EXPECT_EQ(quorla::test::readFile(database), "the saved history");

    // A name that leads to that descriptor only once the name has been checked: what is opened counts. The name
    // is switched back and forth for at most two seconds.
    {
        // The switcher repeatedly points `switched` at /dev/null and then at the descriptor's
        // name, so a check of the name and the later open can disagree.
        const quorla::test::LinkSwitcher switcher(switched, {"/dev/null", named});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The loop stops early as soon as the database changes, so a write that gets through is
        // caught at once by the check below.
        while (std::chrono::steady_clock::now() < deadline && quorla::test::readFile(database) == "the saved history") {
            try {
                // Refusals are expected and swallowed, and writes that land in /dev/null do no
                // harm; only a change to the database fails the test.
                switchedOutputs.write(switched, "report");
            } catch (const std::exception&) {
                // Refused, by name or by what was opened.
            }
        }
    }
    // Whichever way the name was switched, no write reached the database.
    EXPECT_EQ(quorla::test::readFile(database), "the saved history");
    ::close(output);
    ::close(alsoSent);
}

// Which folder a name leads to may change after the mode has started: the start-up makes the data folder, a
// link is put in place. Files land in a folder judged as they are written, whatever name leads there.
TEST(Entry, AnOutputIsKeptOutOfTheDataFoldersByTheFolderItLandsIn) {
    namespace fs = std::filesystem;
    quorla::test::TempDir folder;
    // The storage folder does not exist yet; only the older folder does, so the start-time check
    // cannot tell where the links will lead.
    const DataLocations locations{folder / "data", folder / "older"};
    fs::create_directories(locations.legacy);
    fs::create_directories(folder / "elsewhere");
    // refusedIn is the data folder whose refusal is expected, or nullopt when the write must
    // succeed.
    const struct {
        const char* output;
        const char* link; // made after the start, leading to `target`
        fs::path target;
        std::optional<fs::path> refusedIn;
    } cases[] = {
        {"to-data/report.json", "to-data", locations.storage, locations.storage},
        {"to-data-too/sub/report.json", "to-data-too", locations.storage, locations.storage},
        {"to-older/report.json", "to-older", locations.legacy, locations.legacy},
        {"to-elsewhere/report.json", "to-elsewhere", folder / "elsewhere", std::nullopt},
    };
    std::vector<Outputs> started;
    for (const auto& c : cases) {
        const auto output = (folder / c.output).string();
        // Each output is checked with its CSV while its link is missing, as when a mode starts
        // before a folder or link exists.
        started.push_back(OrvanelEntry::requireOutputsApartFromInputs({"o", "--verify-cache-startup", output},
                                                                      {output, output + ".csv"}, &locations));
    }
    // As the start-up does.
    fs::create_directories(locations.storage / "sub");
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        SCOPED_TRACE(c.output);
        // The link appears only after the check at start.
        fs::create_directory_symlink(c.target, folder / c.link);
        const auto output = (folder / c.output).string();
        const auto error = quorla::test::dataErrorOf(
            [&] { started[index].writeTogether({{output, "report"}, {output + ".csv", "table"}}); });
        // The message names the output as given and the data folder it actually lands in, not the
        // link's name.
        EXPECT_EQ(error, c.refusedIn ? "The output file \u201c" + output + "\u201d is inside the data folder \u201c" +
                                           c.refusedIn->string() + "\u201d."
                                     : "");
        EXPECT_EQ(fs::exists(output), !c.refusedIn);
        EXPECT_EQ(fs::exists(output + ".csv"), !c.refusedIn);
    }
}

// The 50 ms timer can fire only if waitUntil runs the event loop while it waits; otherwise `done`
// stays false.
TEST(Entry, WaitingRunsTheEventLoop) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // A QCoreApplication must exist for QTimer and the event loop used by waitUntil.
    QCoreApplication application(argc, argv);
    bool done = false;
    QTimer::singleShot(50, [&] { done = true; });
    EXPECT_TRUE(OrvanelEntry::waitUntil([&] { return done; }, std::chrono::milliseconds(20), std::chrono::seconds(5)));
    // A condition that never holds makes waitUntil return false once the 100 ms limit has passed.
    EXPECT_FALSE(OrvanelEntry::waitUntil([] { return false; }, std::chrono::milliseconds(20),
                                         std::chrono::milliseconds(100)));
}

} // namespace
} // namespace orvanel
