// What scripts and scheduled jobs may rely on when they run a mode in a shared folder: a link in an output's
// place is replaced and its target kept, an input is never written over, the data folder stays inside
// /tmp, an endless or oversized input is refused at its limit, and a successful run is silent on standard
// error even without a session's runtime folder.
#include "Acquisition/ZervClient.hpp"
#include "Store/SharedAssetRevision.hpp"

#include "support/TestSupport.hpp"

#include "App/CommandLine/ApplicationProcess.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <map>

namespace orvanel {
namespace {

namespace fs = std::filesystem;
using test::IsolatedFolder;
using test::Launch;

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// `contents` followed by spaces up to one byte more than `limit`: still a valid document, only too long.
std::string paddedPast(std::string contents, std::size_t limit) {
    contents.resize(limit + 1, ' ');
    return contents;
}

std::string sameFile(const fs::path& output, const fs::path& input) {
    return "The output file \u201c" + output.string() + "\u201d is the input file \u201c" + input.string() + "\u201d.\n";
}

// A folder outside /tmp, for a link that leads out of it.
class OutsideFolder {
public:
    OutsideFolder() {
        char name[] = "/var/tmp/orvanel-outside-XXXXXX";
        if (::mkdtemp(name)) path_ = name;
    }
    ~OutsideFolder() {
        if (!path_.empty()) fs::remove_all(path_);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Case {
    std::string name;
    QStringList arguments;
    int status = 0;
    std::string err;
    // Outputs that are links to a file of their own before the run: that file keeps its bytes.
    std::vector<fs::path> linked = {};
    // Files that must keep their bytes.
    std::vector<fs::path> kept = {};
    // Files that must not exist afterwards.
    std::vector<fs::path> absent = {};
    std::optional<std::string> dataDir = std::nullopt;
    std::optional<rlim_t> addressSpace = std::nullopt;
};

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(test::seedDatabase(), database);
        fs::copy_file(test::seedDatabase(), databaseNamedAsSibling);
        quorla::HistoryStore(empty, false);
        const auto formation = test::seedFormation().dump();
        quorla::test::writeFile(content, formation);
        quorla::test::writeFile(longContent,
                                paddedPast(formation, quorla::SharedAssetRevision::kMaximumSnapshotBytes));
        const std::string quoteReport = R"({"quotes": [{"asset_id": "Stocks:MSFT", "price": 412.5, "currency": "USD",
            "quoted_at": "2026-12-14T15:00:00Z", "source": "Yahoo Finance"}]})";
        quorla::test::writeFile(quotes, quoteReport);
        quorla::test::writeFile(longQuotes, paddedPast(quoteReport, quorla::ZervClient::kReplyLimit));
        const auto onchainReport = quorla::test::readFile(quorla::test::fixturePath("onchain/report.json"));
        quorla::test::writeFile(onchain, onchainReport);
        quorla::test::writeFile(longOnchain, paddedPast(onchainReport, quorla::ZervClient::kLargeReplyLimit));
        fs::create_directories(temporary);
    }

    // Runs each case as cron would, without a runtime folder and with TMPDIR a folder of its own.
    void check(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::map<fs::path, std::string> before;
            for (const auto& output : c.linked) {
                const auto target = fs::path(output.string() + ".target");
                quorla::test::writeFile(target, "the target of " + output.filename().string());
                fs::create_symlink(target, output);
                before[target] = quorla::test::readFile(target);
            }
            for (const auto& file : c.kept) before[file] = quorla::test::readFile(file);

            const auto run = test::orvanel(c.arguments, folder / "home", c.dataDir,
                                           Launch{false, temporary, c.addressSpace});
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.err, c.err);
            for (const auto& [file, bytes] : before)
                EXPECT_TRUE(quorla::test::readFile(file) == bytes) << file << " was written over";
            for (const auto& output : c.linked)
                EXPECT_EQ(fs::is_symlink(output), c.status != 0) << output << ": replaced only when written";
            for (const auto& file : c.absent) EXPECT_FALSE(fs::exists(file)) << file;
            EXPECT_TRUE(fs::is_empty(temporary)) << "what the run left in its temporary folder";
        }
    }

    IsolatedFolder folder;
    fs::path database = folder / "history.sqlite";
    fs::path databaseNamedAsSibling = folder / "sibling.png.csv";
    fs::path empty = folder / "empty.sqlite";
    fs::path content = folder / "input.json";
    fs::path longContent = folder / "long-input.json";
    fs::path quotes = folder / "quotes.json";
    fs::path longQuotes = folder / "long-quotes.json";
    fs::path onchain = folder / "onchain.json";
    fs::path longOnchain = folder / "long-onchain.json";
    fs::path temporary = folder / "tmp";
};

TEST_F(FileSafety, LinkedOutputsAreReplacedAndTheirTargetsKept) {
    const auto f = [this](const char* name) { return folder / name; };
    check({
        {"alerts preview", {"--render-alerts-preview", text(f("alerts.png"))}, 0, "", {f("alerts.png")}},
        {"content card",
         {"--render-content-card", text(f("card.png")), "--content-input", text(content)}, 0, "", {f("card.png")}},
        {"chart preview",
         {"--render-chart-preview", text(f("chart.png")), "--database", text(database)}, 0, "", {f("chart.png")}},
        {"screen preview and its CSV",
         {"--render-screen-preview", text(f("shot.png")), "--database", text(database), "--onchain-report", text(onchain)},
         0, "", {f("shot.png"), f("shot.png.csv")}},
        {"pattern coverage",
         {"--verify-pattern-coverage", text(f("coverage.json")), "--database", text(empty)}, 0, "", {f("coverage.json")}},
        {"cache start-up report and its CSV", {"--verify-cache-startup", text(f("startup.json"))}, 0, "",
         {f("startup.json"), f("startup.json.csv")}, {}, {}, (folder / "data").string()},
    });
}

TEST_F(FileSafety, AnOutputThatIsAnInputIsRefused) {
    const auto hardLink = folder / "hard.png";
    fs::create_hard_link(database, hardLink);
    const auto linkToDatabase = folder / "database-link.png";
    fs::create_symlink(database, linkToDatabase);
    const auto sibling = folder / "sibling.png";
    const auto onchainScreen = QStringList{"--onchain-report", text(onchain)};
    check({
        {"chart preview over its database",
         {"--render-chart-preview", text(database), "--database", text(database)}, 1, sameFile(database, database),
         {}, {database}},
        {"chart preview through a link to its database",
         {"--render-chart-preview", text(linkToDatabase), "--database", text(database)}, 1,
         sameFile(linkToDatabase, database), {}, {database}},
        {"screen preview over a hard link of its database",
         QStringList{"--render-screen-preview", text(hardLink), "--database", text(database)} + onchainScreen, 1,
         sameFile(hardLink, database), {}, {database}},
        {"screen preview whose CSV is its database",
         QStringList{"--render-screen-preview", text(sibling), "--database", text(databaseNamedAsSibling)} +
             onchainScreen,
         1, sameFile(databaseNamedAsSibling, databaseNamedAsSibling), {}, {databaseNamedAsSibling}, {sibling}},
        {"screen preview over its quote report",
         QStringList{"--render-screen-preview", text(quotes), "--database", text(database), "--quote-report",
                     text(quotes)} +
             onchainScreen,
         1, sameFile(quotes, quotes), {}, {quotes, database}, {quotes.string() + ".csv"}},
        {"screen preview over its onchain report",
         QStringList{"--render-screen-preview", text(onchain), "--database", text(database)} + onchainScreen, 1,
         sameFile(onchain, onchain), {}, {onchain}, {onchain.string() + ".csv"}},
        {"pattern coverage over its database",
         {"--verify-pattern-coverage", text(empty), "--database", text(empty)}, 1, sameFile(empty, empty), {}, {empty}},
        {"content card over its input",
         {"--render-content-card", text(content), "--content-input", text(content)}, 1,
         "Content chart rendering failed.\n", {}, {content}},
    });
}

TEST_F(FileSafety, TheDataFolderMustBeInsideTmp) {
    OutsideFolder outside;
    ASSERT_FALSE(outside.path().empty());
    fs::create_directories(folder / "x");
    fs::create_directory_symlink(outside.path(), folder / "x/iso");
    const bool sharedHadADatabase = fs::exists("/tmp/history.sqlite");
    const auto report = folder / "startup.json";
    const std::string refused = "Startup verification requires an isolated /tmp data directory.\n";
    check({
        {"a link under /tmp to a folder elsewhere", {"--verify-cache-startup", text(report)}, 1, refused, {}, {},
         {report, outside.path() / "history.sqlite"}, (folder / "x/iso").string()},
        {"/tmp itself", {"--verify-cache-startup", text(report)}, 1, refused, {}, {}, {report}, "/tmp/"},
    });
    EXPECT_EQ(fs::exists("/tmp/history.sqlite"), sharedHadADatabase);
}

TEST_F(FileSafety, EndlessAndOversizedInputsAreRefused) {
    const auto card = [this](const char* name) {
        return QStringList{"--render-content-card", text(folder / name), "--content-input"};
    };
    const auto screen = [this](const char* name) {
        return QStringList{"--render-screen-preview", text(folder / name), "--database", text(database)};
    };
    const auto withQuotes = [this](const fs::path& file) {
        return QStringList{"--onchain-report", text(onchain), "--quote-report", text(file)};
    };
    const auto tooLarge = [](const fs::path& file) {
        return "filesystem error: Cannot read file: File too large [" + file.string() + "]\n";
    };
    const auto f = [this](const char* name) { return folder / name; };
    // Reading an endless file whole would end only at the memory limit. AddressSanitizer reserves terabytes
    // of address space, so its builds run without the cap.
#if defined(__SANITIZE_ADDRESS__)
    const std::optional<rlim_t> cap = std::nullopt;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    const std::optional<rlim_t> cap = std::nullopt;
#else
    const std::optional<rlim_t> cap = rlim_t(3) << 30;
#endif
#else
    const std::optional<rlim_t> cap = rlim_t(3) << 30;
#endif
    check({
        {"endless content input", card("a.png") << "/dev/zero", 1, "Content chart rendering failed.\n", {}, {},
         {f("a.png")}, {}, cap},
        {"oversized content input", card("b.png") << text(longContent), 1, "Content chart rendering failed.\n", {}, {},
         {f("b.png")}},
        {"endless onchain report", screen("c.png") << "--onchain-report" << "/dev/zero", 1, tooLarge("/dev/zero"), {},
         {}, {f("c.png")}, {}, cap},
        {"oversized onchain report", screen("d.png") << "--onchain-report" << text(longOnchain), 1,
         tooLarge(longOnchain), {}, {}, {f("d.png")}},
        {"endless quote report", screen("e.png") + withQuotes("/dev/zero"), 1, tooLarge("/dev/zero"), {}, {},
         {f("e.png")}, {}, cap},
        {"oversized quote report", screen("g.png") + withQuotes(longQuotes), 1, tooLarge(longQuotes), {}, {},
         {f("g.png")}},
    });
}

TEST_F(FileSafety, AnAlertsFlagWithoutItsFileLeavesTheOtherModes) {
    const auto alerts = folder / "alerts.png";
    const auto chart = folder / "chart.png";
    check({
        {"verification flag last: the preview runs",
         {"--render-alerts-preview", text(alerts), "--verify-native-alerts"}, 0, ""},
        {"preview flag last: the chart preview runs",
         {"--render-chart-preview", text(chart), "--database", text(database), "--render-alerts-preview"}, 0, ""},
    });
    EXPECT_EQ(QImage(text(alerts)).size(), QSize(650, 750));
    EXPECT_FALSE(QImage(text(chart)).isNull());
}

} // namespace
} // namespace orvanel
