#include "CommandLine/OrvanelEntry.hpp"

#include "Store/DataError.hpp"

#include "support/TestSupport.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace orvanel {
namespace {

using OrvanelEntry::Arguments;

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
    std::string ran;
    std::optional<std::string> output;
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
    EXPECT_EQ(OrvanelEntry::run(both, modes, [] { return 7; }), 0);
    EXPECT_EQ(recorder.ran, "--render-content-card");
    EXPECT_EQ(recorder.output, "b.png");

    // A flag without its file still selects its mode, which reports the missing file itself.
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--dark", "--verify-shared-sync"}, modes, [] { return 7; }), 0);
    EXPECT_EQ(recorder.ran, "--verify-shared-sync");
    EXPECT_EQ(recorder.output, std::nullopt);

    // Options without a mode, and flags of modes this build lacks, start the application.
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--dark", "--database", "x"}, modes, [] { return 7; }), 7);
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--render-chart-preview", "c.png"}, modes, [] { return 7; }), 7);
    EXPECT_EQ(OrvanelEntry::selectedMode({"orvanel", "--verify-cache-startup"}, modes), std::nullopt);
}

TEST(Entry, AlertDiagnosticsComeFirstAndFailuresEndWithStatusOne) {
    Recorder recorder;
    auto modes = recorder.modes({"--render-content-card"});
    modes.alertDiagnostics = [](const Arguments& arguments) -> std::optional<int> {
        if (!OrvanelEntry::value(arguments, "--render-alerts-preview")) return std::nullopt;
        return arguments.back() == "fails" ? 1 : 0;
    };
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--render-alerts-preview", "a.png", "--render-content-card", "b.png"},
                                modes, [] { return 7; }),
              0);
    EXPECT_EQ(recorder.ran, "");
    // A silent failure keeps its status.
    testing::internal::CaptureStderr();
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--render-alerts-preview", "a.png", "fails"}, modes, [] { return 7; }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    modes.byFlag["--render-content-card"] = [](const Arguments&, const std::optional<std::string>&) {
        throw quorla::DataError::invalid("Missing arguments.");
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(OrvanelEntry::run({"orvanel", "--render-content-card"}, modes, [] { return 7; }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Missing arguments.\n");
}

TEST(Entry, IsolatedDataDirectory) {
    const struct {
        const char* value;
        bool accepted;
    } table[] = {
        {"/tmp/check", true},  {"/tmp/a/b", true},       {"/tmp/./", false},       {"/tmp/a/../b", false},       {"/tmp/", false},         {"/tmp", false},
        {"/tmpx/check", false}, {"/tmp/../home", false}, {"/private/tmp/x", false}, {"tmp/check", false},
        {nullptr, false},
    };
    for (const auto& row : table)
        EXPECT_EQ(OrvanelEntry::isIsolatedDataDirectory(row.value), row.accepted) << (row.value ? row.value : "unset");

    const std::string message = "Sync verification requires an isolated /tmp data directory.";
    setenv("ORVANEL_LUMET_DATA_DIR", "/tmp/check", 1);
    EXPECT_NO_THROW(OrvanelEntry::requireIsolatedDataDirectory({"o", "--verify-shared-sync", "r.json"},
                                                               "--verify-shared-sync", message));
    try {
        OrvanelEntry::requireIsolatedDataDirectory({"o", "--verify-shared-sync"}, "--verify-shared-sync", message);
        ADD_FAILURE() << "a missing report file must fail";
    } catch (const quorla::DataError& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
    unsetenv("ORVANEL_LUMET_DATA_DIR");
    EXPECT_THROW(OrvanelEntry::requireIsolatedDataDirectory({"o", "--verify-shared-sync", "r.json"},
                                                            "--verify-shared-sync", message),
                 quorla::DataError);
}

TEST(Entry, AnOutputIsCheckedAgainWhenItIsWritten) {
    quorla::test::TempDir folder;
    const auto sent = folder / "sent.json", database = folder / "history.sqlite";
    quorla::test::writeFile(database, "the saved history");
    // As `>sent.json 2>&1` gives them: two descriptors of one file, open before the mode starts.
    const int output = ::open(sent.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int alsoSent = ::dup(output);
    const auto named = "/dev/fd/" + std::to_string(output);
    const auto outputs = OrvanelEntry::requireOutputsApartFromInputs({"o", "--verify-pattern-coverage", named}, {named});
    outputs.write(named, "report");
    EXPECT_EQ(quorla::test::readFile(sent), "report");

    // The descriptor's number now stands for the database the mode has opened.
    const int opened = ::open(database.c_str(), O_RDWR | O_CLOEXEC);
    ::dup2(opened, output);
    ::close(opened);
    EXPECT_EQ(quorla::test::dataErrorOf([&] { outputs.write(named, "report"); }),
              "The output file \u201c" + named + "\u201d is the input file \u201c" + database.string() + "\u201d.");
    EXPECT_EQ(quorla::test::readFile(database), "the saved history");
    ::close(output);
    ::close(alsoSent);
}

TEST(Entry, WaitingRunsTheEventLoop) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    bool done = false;
    QTimer::singleShot(50, [&] { done = true; });
    EXPECT_TRUE(OrvanelEntry::waitUntil([&] { return done; }, std::chrono::milliseconds(20), std::chrono::seconds(5)));
    EXPECT_FALSE(OrvanelEntry::waitUntil([] { return false; }, std::chrono::milliseconds(20),
                                         std::chrono::milliseconds(100)));
}

} // namespace
} // namespace orvanel
