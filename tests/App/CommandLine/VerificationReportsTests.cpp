// The report modes as a user scripts them: the built `orvanel` as a process over the built seed, and the
// shared-sync mode in this process against the loopback backend.
#include "CommandLine/VerificationReports.hpp"

#include "Store/DataError.hpp"
#include "Support/Json.hpp"
#include "Support/ResourceLocator.hpp"

#include "Store/ArchiveTestSupport.hpp"
#include "support/LoopbackBackend.hpp"
#include "support/TestSupport.hpp"

#include "App/CommandLine/ApplicationProcess.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace orvanel {
namespace {

using test::IsolatedFolder;
using test::orvanel;

using namespace std::chrono_literals;

// Collects the member names in the order items() yields them. The expected lists below are
// alphabetical, so the comparisons rely on that order.
std::vector<std::string> keys(const quorla::Json& object) {
    std::vector<std::string> names;
    for (const auto& [key, value] : object.items()) names.push_back(key);
    return names;
}

// Runs the built binary on a data folder inside the isolated folder, which the mode accepts. It
// exits 0 with nothing on stderr and prints to stdout exactly the JSON it wrote, plus one newline.
// It also writes a CSV beside the report whose header line matches the golden screen results.
TEST(CacheStartupReport, SeedIsLoadedScreenedAndTheImporterPaused) {
    IsolatedFolder folder;
    const auto report = folder / "report.json";
    const auto run = orvanel({"--verify-cache-startup", QString::fromStdString(report.string())}, folder / "home",
                             (folder / "data").string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto written = quorla::test::readFile(report);
    EXPECT_EQ(run.out, written + "\n");
    const auto json = quorla::Json::parse(written);
    // The report has exactly these members and no others; the counts below are those of the built
    // seed.
    EXPECT_EQ(keys(json), (std::vector<std::string>{"assets", "closest_five_forecasts", "daily_local_enabled",
                                                    "observations", "observed_charts", "shortened_lookbacks", "sources",
                                                    "status", "strict_abstentions", "strict_enabled",
                                                    "strict_forecasts", "valid_weighted_forecasts"}));
    EXPECT_EQ(json["assets"], 36);
    EXPECT_EQ(json["observations"], 116549);
    EXPECT_EQ(json["closest_five_forecasts"], 36);
    EXPECT_EQ(json["daily_local_enabled"], false);
    // The observation count must be stored as an integer, not as a floating-point number that
    // merely compares equal.
    EXPECT_TRUE(json["observations"].is_number_integer());
    const auto csv = quorla::test::readFile(report.string() + ".csv");
    const auto golden = quorla::test::readFile(quorla::test::fixturePath("csv/screen-results-golden.csv"));
    // Only the first lines are compared, so the rows may differ from the golden file while the
    // columns and their order may not.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), golden.substr(0, golden.find('\n')));
}

// Three data directories the check turns down: none set, a path that only contains tmp further in,
// and one that begins with /tmp/ but climbs out of it through "..". Each run exits 1 with the same
// message and leaves no report.
TEST(CacheStartupReport, RefusesADataDirectoryOutsideTmp) {
    IsolatedFolder folder;
    const std::optional<std::string> directories[] = {std::nullopt, "/private/tmp/x", "/tmp/../x"};
    for (const auto& directory : directories) {
        const auto report = folder / "report.json";
        const auto run = orvanel({"--verify-cache-startup", QString::fromStdString(report.string())}, folder / "home",
                                 directory);
        // value_or labels the unset case in the failure output.
        EXPECT_EQ(run.status, 1) << directory.value_or("unset");
        EXPECT_EQ(run.err, "Startup verification requires an isolated /tmp data directory.\n");
        EXPECT_FALSE(std::filesystem::exists(report));
    }
}

// A start-up that fails says why after the verification's own words, with the file and the system's error.
TEST(CacheStartupReport, AFailedStartSaysWhy) {
    IsolatedFolder folder;
    // The older folder, under the run's home folder, is where the start-up looks for an older
    // database to copy.
    const auto data = folder / "data", older = folder / "home/.local/share/Quorla";
    // Every expected message begins with this prefix and ends with the row's reason and a newline.
    const auto failed = std::string("Cache startup or scheduler pause verification failed. Could not read saved data: ");
    // Each row fails the start-up one way. A non-empty faults string becomes the child's
    // fault-injection environment: a call, a path pattern that may use *, and the error it
    // returns. A non-empty olderDatabase is written as the older history file. The third row has
    // no fault and relies on those bytes not being a database.
    const struct {
        const char* name;
        std::string faults;
        std::string olderDatabase; // contents, when the older folder has one
        std::string reason;
    } cases[] = {
        {"no room for the building folder", "mkdir:*/.first-start=ENOSPC", "",
         "The data folder \u201c" + data.string() + "\u201d cannot be set up: \u201c" + (data / ".first-start").string() +
             "\u201d cannot be created (No space left on device)."},
        {"a database file that cannot be opened", "open:" + (data / "history.sqlite").string() + "=ENOSPC", "",
         "unable to open database file (\u201c" + (data / "history.sqlite").string() +
             "\u201d: No space left on device). The original file has been preserved. The database file is \u201c" +
             (data / "history.sqlite").string() + "\u201d."},
        {"an older database that cannot be read", "", "not a database, but long enough to be looked at as one",
         "The older database \u201c" + (older / "history.sqlite").string() +
             "\u201d could not be copied (file is not a database). The original file has been preserved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are removed before each row, so nothing left by an earlier row changes the
        // path this one takes.
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(older);
        if (!c.olderDatabase.empty()) quorla::test::writeFile(older / "history.sqlite", c.olderDatabase);
        const auto report = folder / "report.json";
        test::Launch launch;
        // Rows without faults run with the default launch environment.
        if (!c.faults.empty()) launch.environment = quorla::test::faultInjectionEnvironment(c.faults);
        const auto run = orvanel({"--verify-cache-startup", QString::fromStdString(report.string())}, folder / "home",
                                 data.string(), launch);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, failed + c.reason + "\n");
        // A failed start writes no report.
        EXPECT_FALSE(std::filesystem::exists(report));
    }
}

// With --database naming the seed and no data directory, the mode prints one line per look-back.
// It exits 1 at the first asset that lacks a five-path chart, here Stocks:AA at 5Y → 3M, and
// writes no coverage file.
TEST(PatternCoverageReport, SeedStopsAtTheFirstAssetWithoutAFivePathChart) {
    IsolatedFolder folder;
    const auto coverage = folder / "coverage.json";
    const auto seed = std::filesystem::path(ORVANEL_BUILD_DIR) / "resources/app/seed-history.sqlite";
    const auto run = orvanel({"--verify-pattern-coverage", QString::fromStdString(coverage.string()), "--database",
                              QString::fromStdString(seed.string())},
                             folder / "home", std::nullopt);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Missing five-path chart: Stocks:AA, 5Y \u2192 3M\n");
    std::vector<std::string> pairs;
    std::istringstream lines(run.out);
    // Each line is cut before " five-path", leaving "pair: count/total". A line without that text
    // is kept whole, because find then returns npos.
    for (std::string line; std::getline(lines, line);) pairs.push_back(line.substr(0, line.find(" five-path")));
    EXPECT_EQ(pairs, (std::vector<std::string>{"3M \u2192 3M: 36/36", "6M \u2192 3M: 36/36", "1Y \u2192 3M: 36/36",
                                               "3Y \u2192 3M: 36/36"}));
    EXPECT_FALSE(std::filesystem::exists(coverage));

    // Without --database the mode refuses with its usage line.
    const auto unnamed = orvanel({"--verify-pattern-coverage", QString::fromStdString(coverage.string())},
                                 folder / "home", std::nullopt);
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_EQ(unnamed.err, "Specify coverage.json and --database history.sqlite\n");
}

// The sync mode in this process, against the loopback backend, with its data directory under /tmp/.
class SharedSyncReport : public ::testing::Test {
protected:
    // QCoreApplication is created once and left for the rest of the process, so later tests reuse
    // it. argc and argv are static because Qt requires them to stay valid for the application's
    // lifetime. The data directory points into this test's folder, and the scheduler is switched
    // off before sharedSync runs.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        setenv("ORVANEL_LUMET_DATA_DIR", (folder / "data").c_str(), 1);
        setenv("ORVANEL_LUMET_DISABLE_SCHEDULER", "1", 1);
    }
    void TearDown() override { unsetenv("ORVANEL_LUMET_DATA_DIR"); }

    // Returns the message of the DataError the sync throws, or an empty string when it completes;
    // limit bounds how long the sync may take.
    std::string run(std::chrono::milliseconds limit = 60s) {
        return quorla::test::dataErrorOf([&] {
            VerificationReports::sharedSync({"orvanel", "--verify-shared-sync", report.string()}, report.string(),
                                            backend.client(), limit);
        });
    }

    // Members are initialised in declaration order, so folder exists before report is built from
    // it.
    IsolatedFolder folder;
    quorla::test::LoopbackBackend backend;
    std::filesystem::path report = folder / "sync.json";
};

TEST_F(SharedSyncReport, CompletedSyncIsReported) {
    // One published asset with three daily bars from 2024-01-01 gives a last day of 2024-01-03.
    // With no provider notes, that member is an empty object.
    backend.publish(quorla::test::makeAsset(quorla::AssetClass::stocks, "PWR",
                                            quorla::test::dailyBars("2024-01-01", 3)));
    EXPECT_EQ(run(), "");
    const auto json = quorla::Json::parse(quorla::test::readFile(report));
    EXPECT_EQ(keys(json), (std::vector<std::string>{"PWR_last_day", "assets", "provider_notes", "stale_count", "status"}));
    EXPECT_EQ(json["PWR_last_day"], "2024-01-03");
    EXPECT_EQ(json["provider_notes"], quorla::Json::object());
}

TEST_F(SharedSyncReport, FailedSyncWritesItsReportAndFails) {
    // A manifest error makes the sync fail, yet the report is still written, with PWR marked
    // missing.
    backend.manifestError = "internal_error";
    const auto message = run();
    // rfind at position 0 checks that the message starts with the prefix.
    EXPECT_EQ(message.rfind("Shared sync did not complete: ", 0), 0u) << message;
    const auto json = quorla::Json::parse(quorla::test::readFile(report));
    EXPECT_EQ(json["PWR_last_day"], "missing");
}

TEST_F(SharedSyncReport, AReportOverWhatTheModelOpensIsRefused) {
    // The shipped seed from a copy, so that a run that writes over it spoils nothing of the build.
    const auto resources = folder / "resources";
    std::filesystem::create_directories(resources / "app");
    // The override holds until the test ends, so every row runs with it in place.
    const quorla::ResourceLocator::ScopedOverride shipped(resources / "app", quorla::ResourceLocator::coreDirectory());
    const auto saved = folder / "data/history.sqlite", seed = resources / "app/seed-history.sqlite";
    const auto inputFile = [](const std::filesystem::path& file) {
        return "The output file \u201c" + file.string() + "\u201d is the input file \u201c" + file.string() + "\u201d.";
    };
    // The number the model's first file would take.
    const int unused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(unused);
    const auto descriptor = "/dev/fd/" + std::to_string(unused);
    // Each row names an output, the database copied in for it, and the refusal expected. Two
    // outputs are the database itself, one is the closed descriptor, and one is a file inside the
    // data folder.
    const struct {
        std::filesystem::path output, database;
        std::string message;
    } rows[] = {
        {saved, saved, inputFile(saved)},
        {seed, seed, inputFile(seed)},
        {descriptor, saved,
         "The output file \u201c" + descriptor + "\u201d is descriptor " + std::to_string(unused) + ", which is not open."},
        {folder / "data/sync.json", saved, inputFile(folder / "data/sync.json")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output);
        // The test seed is copied into place before each row, over any earlier copy, and its bytes
        // are kept to show that the refusal left it untouched.
        std::filesystem::create_directories(row.database.parent_path());
        std::filesystem::copy_file(test::seedDatabase(), row.database, std::filesystem::copy_options::overwrite_existing);
        const auto bytes = quorla::test::readFile(row.database);
        const auto message = quorla::test::dataErrorOf([&] {
            VerificationReports::sharedSync({"orvanel", "--verify-shared-sync", row.output.string()}, row.output.string(),
                                            backend.client(), 60s);
        });
        EXPECT_EQ(message, row.message);
        EXPECT_TRUE(quorla::test::readFile(row.database) == bytes) << "written over";
        // A file exists at the output afterwards only when the output is the database, and then it
        // is the copy just placed; otherwise the refusal created nothing.
        EXPECT_EQ(std::filesystem::exists(row.output), row.output == row.database);
    }
}

} // namespace
} // namespace orvanel
