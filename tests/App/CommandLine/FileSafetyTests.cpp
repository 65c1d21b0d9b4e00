// What scripts and scheduled jobs may rely on when they run a mode in a shared folder: a link in an output's
// place is replaced and its target kept, a device or FIFO is written into, a longer file behind a descriptor
// is left holding the output alone, an input (a database's journal and the data folder's files included, also
// reached through a link made before the folder was) is never written over, also through a descriptor named
// as the output, the data folder and what it holds stay inside /tmp, an output with a CSV beside it is a file,
// an endless or oversized input is refused at its limit, a folder another process keeps locked fails a pair
// within seconds, what killed runs left is cleared, and a successful run is silent on standard error even
// without a session's runtime folder, and goes on as the only one where the file system refuses locks.
#include "Acquisition/ZervClient.hpp"
#include "Store/SharedAssetRevision.hpp"

#include "support/TestSupport.hpp"

#include "App/CommandLine/ApplicationProcess.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel {
namespace {

namespace fs = std::filesystem;
using test::IsolatedFolder;
using test::Launch;

// Converts a path to the QString form that the QStringList arguments need.
QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// `contents` followed by spaces up to one byte more than `limit`: still a valid document, only too long.
std::string paddedPast(std::string contents, std::size_t limit) {
    // For example, with limit 10 the document "{}" becomes 11 bytes: the braces and nine spaces.
    contents.resize(limit + 1, ' ');
    return contents;
}

// The expected messages end in a newline because run.err is compared whole.
std::string sameFile(const fs::path& output, const fs::path& input) {
    return "The output file \u201c" + output.string() + "\u201d is the input file \u201c" + input.string() + "\u201d.\n";
}

std::string insideDataFolder(const fs::path& output, const fs::path& folder) {
    return "The output file \u201c" + output.string() + "\u201d is inside the data folder \u201c" + folder.string() +
           "\u201d.\n";
}

std::string journalOf(const fs::path& output, const fs::path& database) {
    return "The output file \u201c" + output.string() + "\u201d is a journal of the input database \u201c" +
           database.string() + "\u201d.\n";
}

// The descriptor number is shown after the name as the run parsed it from the path.
std::string notOpen(const fs::path& output, int fd) {
    return "The output file \u201c" + output.string() + "\u201d is descriptor " + std::to_string(fd) +
           ", which is not open.\n";
}

// This message names the output as given, such as /dev/stdout.
std::string noPlaceBeside(const fs::path& output) {
    return "The output file \u201c" + output.string() +
           "\u201d must be a file, not a device, FIFO or descriptor: the CSV is written beside it.\n";
}

// Only the PNG signature at the start is checked; where a complete image matters, kPngEnd is
// checked as well.
bool isPng(const std::string& bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); }

// The chunk that ends every PNG file.
constexpr std::string_view kPngEnd = "IEND\xae\x42\x60\x82";

// Holds the writer's lock on a file or folder, as a run at work does on its temporary.
class HeldLock {
public:
    // The descriptor is opened read-only and locked without waiting, so a lock already held is a
    // test failure, not a hang. The lock lasts until the destructor closes the descriptor.
    explicit HeldLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldLock() { ::close(fd_); }

private:
    int fd_;
};

// Another process's lock on a folder, let go of after `limit` at the latest, so that a writer that would wait
// for it without end fails the test instead of hanging it.
class FolderLockedFor {
public:
    // The folder is opened with O_DIRECTORY so that flock applies to the folder itself.
    FolderLockedFor(const fs::path& folder, std::chrono::seconds limit)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << folder;
        // The predicate is never true, so wait_for returns only when stop is requested or `limit`
        // has passed; then the lock is let go of.
        releaser_ = std::jthread([this, limit](std::stop_token stop) {
            // The mutex is local because no one else waits on it; it exists only because wait_for
            // needs a lock.
            std::mutex mutex;
            std::unique_lock lock(mutex);
            std::condition_variable_any().wait_for(lock, stop, limit, [] { return false; });
            ::flock(fd_, LOCK_UN);
        });
    }
    ~FolderLockedFor() {
        // Assigning an empty jthread requests stop and joins the old thread before the descriptor
        // is closed. The thread therefore never unlocks a closed or reused number.
        releaser_ = {};
        ::close(fd_);
    }

private:
    int fd_;
    std::jthread releaser_;
};

// A FIFO and a thread that reads whatever is written into it until finish().
class FifoReader {
public:
    explicit FifoReader(const fs::path& fifo) {
        // The FIFO is made before the run, so the run finds a FIFO and not a missing file.
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
        // The O_NONBLOCK flag lets open return without waiting for a writer, and lets reads return
        // at once when nothing is there.
        fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        thread_ = std::jthread([this](std::stop_token stop) {
            for (;;) {
                // The poll waits at most 10 ms, so the loop notices a stop request soon after it
                // is made.
                pollfd ready{fd_, POLLIN, 0};
                ::poll(&ready, 1, 10);
                char buffer[1 << 16];
                const auto count = ::read(fd_, buffer, sizeof buffer);
                // The loop breaks only when a read brings nothing and stop has been requested, so
                // bytes still in the FIFO at stop are read first.
                if (count > 0) bytes_.append(buffer, static_cast<std::size_t>(count));
                else if (stop.stop_requested()) break;
            }
        });
    }
    ~FifoReader() { finish(); }
    // What arrived, once the writer has gone.
    const std::string& finish() {
        // The joinable check lets the destructor call finish again after an explicit call, without
        // joining or closing twice.
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
            ::close(fd_);
        }
        return bytes_;
    }

private:
    int fd_ = -1;
    // Only the thread appends to bytes_ until the join, so it is read only after finish.
    std::string bytes_;
    std::jthread thread_;
};

// A WAL database whose last commit lives only in its -wal file, as a writer that stopped before its
// checkpoint leaves it; the connection stays open so that SQLite keeps the -wal and -shm files.
class UncheckpointedDatabase {
public:
    // WAL mode with auto-checkpointing turned off keeps the new table's commit in the -wal file
    // for as long as this connection stays open.
    explicit UncheckpointedDatabase(const fs::path& file) {
        fs::copy_file(test::seedDatabase(), file);
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_,
                               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                               "CREATE TABLE committed(x); INSERT INTO committed VALUES (1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    // The connection is closed only when the object goes away, so the -wal and -shm files exist
    // for the whole test.
    ~UncheckpointedDatabase() { sqlite3_close(db_); }

private:
    sqlite3* db_ = nullptr;
};

// A folder outside /tmp, for a link that leads out of it.
class OutsideFolder {
public:
    OutsideFolder() {
        // The path is under /var/tmp so that it lies outside /tmp; mkdtemp replaces the X's in
        // place.
        char name[] = "/var/tmp/orvanel-outside-XXXXXX";
        // On failure path_ stays empty, which the test using it asserts against.
        if (::mkdtemp(name)) path_ = name;
    }
    ~OutsideFolder() {
        // The empty check keeps remove_all from being called on an empty path.
        if (!path_.empty()) fs::remove_all(path_);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Cases are mostly brace-initialized by position, in the order name, arguments, status, err,
// linked, kept, absent, dataDir, addressSpace, fileSize, descriptors, faults. A new field must
// keep that order.
struct Case {
    std::string name;
    QStringList arguments;
    // The expected exit status.
    int status = 0;
    // The whole expected standard error text.
    std::string err;
    // Outputs that are links to a file of their own before the run: that file keeps its bytes.
    std::vector<fs::path> linked = {};
    // Files that must keep their bytes.
    std::vector<fs::path> kept = {};
    // Files that must not exist afterwards.
    std::vector<fs::path> absent = {};
    // The data directory given to the run, when one is needed.
    std::optional<std::string> dataDir = std::nullopt;
    // These limits are passed through Launch to the run; the tests give them in bytes, such as 3
    // GiB of address space or a 64 KiB file size.
    std::optional<rlim_t> addressSpace = std::nullopt;
    std::optional<rlim_t> fileSize = std::nullopt;
    std::vector<test::Descriptor> descriptors = {};
    // Rules for the fault injection library preloaded into the run.
    std::optional<std::string> faults = std::nullopt;
};

class FileSafety : public ::testing::Test {
protected:
    // Each test gets fresh copies of every input, including each padded one byte past its reader's
    // limit.
    void SetUp() override {
        fs::copy_file(test::seedDatabase(), database);
        // The sibling.png.csv name is where a screen preview of sibling.png writes its CSV, so
        // that case aims the CSV at a database.
        fs::copy_file(test::seedDatabase(), databaseNamedAsSibling);
        // The store is built and dropped at once, so that a database exists at `empty` for the
        // pattern-coverage cases.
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
        // The temporary folder serves as every run's temporary folder and must be empty after each
        // case.
        fs::create_directories(temporary);
        fs::create_directories(dataFolder);
        // The data folder starts with its own database for the cases that name it as data
        // directory.
        fs::copy_file(test::seedDatabase(), dataDatabase);
    }

    // Runs each case as cron would, without a runtime folder and with TMPDIR a folder of its own.
    void check(const std::vector<Case>& cases) {
        // Link targets and kept files are read before the run, so that any change to their bytes
        // shows afterwards.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::map<fs::path, std::string> before;
            for (const auto& output : c.linked) {
                // For example, output alerts.png gets a target alerts.png.target holding "the
                // target of alerts.png".
                const auto target = fs::path(output.string() + ".target");
                quorla::test::writeFile(target, "the target of " + output.filename().string());
                fs::create_symlink(target, output);
                before[target] = quorla::test::readFile(target);
            }
            for (const auto& file : c.kept) before[file] = quorla::test::readFile(file);

            Launch launch{false, temporary, c.addressSpace, c.fileSize, folder / "", std::nullopt, c.descriptors};
            // Runs with faults get their own environment and a 60 s limit.
            if (c.faults) {
                launch.environment = quorla::test::faultInjectionEnvironment(*c.faults);
                // A run that loops makes files without end.
                launch.limit = std::chrono::seconds(60);
            }
            // Each run gets folder/home as its home folder.
            const auto run = test::orvanel(c.arguments, folder / "home", c.dataDir, launch);
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.err, c.err);
            for (const auto& [file, bytes] : before)
                EXPECT_TRUE(quorla::test::readFile(file) == bytes) << file << " was written over";
            for (const auto& output : c.linked)
                EXPECT_EQ(fs::is_symlink(output), c.status != 0) << output << ": replaced only when written";
            for (const auto& file : c.absent) EXPECT_FALSE(fs::exists(file)) << file;
            // Temporaries must be removed on success and on failure alike.
            EXPECT_TRUE(fs::is_empty(temporary)) << "what the run left in its temporary folder";
        }
    }

    IsolatedFolder folder;
    fs::path database = folder / "history.sqlite";
    // Named as the CSV that a screen preview of sibling.png would write.
    fs::path databaseNamedAsSibling = folder / "sibling.png.csv";
    fs::path empty = folder / "empty.sqlite";
    fs::path content = folder / "input.json";
    fs::path longContent = folder / "long-input.json";
    fs::path quotes = folder / "quotes.json";
    fs::path longQuotes = folder / "long-quotes.json";
    fs::path onchain = folder / "onchain.json";
    fs::path longOnchain = folder / "long-onchain.json";
    fs::path temporary = folder / "tmp";
    fs::path dataFolder = folder / "saved";
    fs::path dataDatabase = dataFolder / "history.sqlite";
};

// Every mode is run over outputs that are links; the two modes that write a CSV have the CSV
// linked as well. Each target must keep its bytes.
TEST_F(FileSafety, LinkedOutputsAreReplacedAndTheirTargetsKept) {
    const auto f = [this](const char* name) { return folder / name; };
    // The last case gives its data directory in the eighth position, after empty kept and absent
    // lists.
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
    // This database sits in the older folder under the run's home, the folder a first start copies
    // from.
    const auto legacyDatabase = folder / "home/.local/share/Quorla/history.sqlite";
    fs::create_directories(legacyDatabase.parent_path());
    fs::copy_file(test::seedDatabase(), legacyDatabase);
    const auto hardLink = folder / "hard.png";
    fs::create_hard_link(database, hardLink);
    const auto linkToDatabase = folder / "database-link.png";
    fs::create_symlink(database, linkToDatabase);
    const auto sibling = folder / "sibling.png";
    const auto settings = folder / "settings/daily-refresh-settings.json";
    const auto legacyReport = legacyDatabase.parent_path() / "report.json";
    const auto onchainScreen = QStringList{"--onchain-report", text(onchain)};
    // The output's folder is a link to a folder that does not exist yet; the run's own start-up
    // makes it as the data folder.
    const auto madeByStartup = folder / "made", throughLink = folder / "o/link/daily-refresh-settings.json";
    fs::create_directories(throughLink.parent_path().parent_path());
    fs::create_directory_symlink(madeByStartup, throughLink.parent_path());
    // The content-card case expects the mode's own generic failure text. All the other cases
    // expect a refusal that names the file the output really is, and nothing that must stay absent
    // may be created.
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
        {"cache start-up over its data folder's database", {"--verify-cache-startup", text(dataDatabase)}, 1,
         sameFile(dataDatabase, dataDatabase), {}, {dataDatabase}, {}, dataFolder.string()},
        {"cache start-up over the database of the older folder it copies from",
         {"--verify-cache-startup", text(legacyDatabase)}, 1, sameFile(legacyDatabase, legacyDatabase), {},
         {legacyDatabase}, {}, (folder / "first").string()},
        {"cache start-up over the database its first start would make",
         {"--verify-cache-startup", text(folder / "fresh/history.sqlite")}, 1,
         sameFile(folder / "fresh/history.sqlite", folder / "fresh/history.sqlite"), {}, {},
         {folder / "fresh/history.sqlite"}, (folder / "fresh").string()},
        {"cache start-up over the settings its first start would make",
         {"--verify-cache-startup", text(settings)}, 1, sameFile(settings, settings), {}, {}, {settings},
         settings.parent_path().string()},
        {"cache start-up into the older folder, where nothing is yet",
         {"--verify-cache-startup", text(legacyReport)}, 1, sameFile(legacyReport, legacyReport), {}, {legacyDatabase},
         {legacyReport, legacyReport.string() + ".csv", folder / "second"}, (folder / "second").string()},
        {"cache start-up through a link to the data folder its start-up makes",
         {"--verify-cache-startup", text(throughLink)}, 1, insideDataFolder(throughLink, madeByStartup), {}, {},
         {throughLink.string() + ".csv"}, madeByStartup.string()},
        // The database the start-up opens would take the number.
        {"cache start-up into a descriptor that is not open", {"--verify-cache-startup", "/dev/fd/6"}, 1,
         notOpen("/dev/fd/6", 6), {}, {dataDatabase}, {}, dataFolder.string(), std::nullopt, std::nullopt, {{6}}},
        {"pattern coverage into a descriptor that is not open, through /proc",
         {"--verify-pattern-coverage", "/proc/self/fd/3", "--database", text(empty)}, 1, notOpen("/proc/self/fd/3", 3),
         {}, {empty}, {}, std::nullopt, std::nullopt, std::nullopt, {{3}}},
        {"alerts preview into a descriptor that is not open", {"--render-alerts-preview", "/dev/fd/7"}, 1,
         notOpen("/dev/fd/7", 7), {}, {}, {}, std::nullopt, std::nullopt, std::nullopt, {{7}}},
    });
}

// The output names are the files SQLite keeps beside a database; each must be refused as that
// database's journal.
TEST_F(FileSafety, AnOutputThatIsADatabaseJournalIsRefused) {
    const auto wal = folder / "wal.sqlite";
    const UncheckpointedDatabase uncheckpointed(wal);
    const auto walFile = fs::path(wal.string() + "-wal"), shmFile = fs::path(wal.string() + "-shm");
    // No -journal exists for `empty`; SQLite would still look for one there, so it must not be
    // created.
    const auto rollbackJournal = fs::path(empty.string() + "-journal");
    check({
        {"chart preview over the -wal holding the last commit",
         {"--render-chart-preview", text(walFile), "--database", text(wal)}, 1, journalOf(walFile, wal), {},
         {wal, walFile}},
        {"screen preview over the -shm",
         {"--render-screen-preview", text(shmFile), "--database", text(wal), "--onchain-report", text(onchain)}, 1,
         journalOf(shmFile, wal), {}, {walFile, shmFile}, {shmFile.string() + ".csv"}},
        {"pattern coverage where SQLite would look for a hot journal",
         {"--verify-pattern-coverage", text(rollbackJournal), "--database", text(empty)}, 1,
         journalOf(rollbackJournal, empty), {}, {empty}, {rollbackJournal}},
    });
}

TEST_F(FileSafety, DevicesAndFifosAreWrittenInto) {
    // A row names a FIFO to read from, or none when the output is standard output.
    struct Row {
        std::string name;
        QStringList arguments;
        fs::path fifo;     // none: the output is standard output
        fs::path link{};   // a link to the FIFO named as the output
        bool csv = false;  // the FIFO gets the CSV, not the image
        fs::path standardOutput{}; // a file standard output is sent to
        // The file at descriptor 3 is filled with 600000 bytes, more than the output, so any old
        // bytes left after the output would show.
        fs::path readWrite{};      // a longer file open read-write as descriptor 3, as `3<>file` opens it
    };
    const auto f = [this](const char* name) { return folder / name; };
    const Row rows[] = {
        {"chart preview into a FIFO", {"--render-chart-preview", text(f("chart.fifo")), "--database", text(database)},
         f("chart.fifo")},
        {"alerts preview through a link to a FIFO", {"--render-alerts-preview", text(f("alerts.png"))},
         f("alerts.fifo"), f("alerts.png")},
        {"screen preview whose CSV is a FIFO",
         {"--render-screen-preview", text(f("shot.png")), "--database", text(database), "--width", "300", "--height",
          "200"},
         f("shot.png.csv"), {}, true},
        {"chart preview to standard output",
         {"--render-chart-preview", "/dev/stdout", "--database", text(database)}, {}},
        {"chart preview to standard output sent to a file",
         {"--render-chart-preview", "/dev/fd/1", "--database", text(database)}, {}, {}, false, f("sent.png")},
        {"screen preview's share image, without a CSV, to standard output",
         {"--render-screen-preview", "/dev/stdout", "--share-preview", "--screen", "Chart Patterns", "--database",
          text(database)},
         {}},
        {"chart preview into a longer file open read-write", {"--render-chart-preview", "/dev/fd/3", "--database",
         text(database)}, {}, {}, false, {}, f("big.bin")},
        {"pattern coverage into a longer file open read-write",
         {"--verify-pattern-coverage", "/dev/fd/3", "--database", text(empty)}, {}, {}, false, {}, f("old.json")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<FifoReader> reader;
        // The reader is made before the run, so the FIFO exists and has a reader when the run
        // opens it.
        if (!row.fifo.empty()) reader.emplace(row.fifo);
        // The link is to the FIFO, so writing the link's name must reach the FIFO and leave the
        // link.
        if (!row.link.empty()) fs::create_symlink(row.fifo, row.link);
        std::optional<fs::path> sentTo;
        if (!row.standardOutput.empty()) sentTo = row.standardOutput;
        std::vector<test::Descriptor> descriptors;
        if (!row.readWrite.empty()) {
            quorla::test::writeFile(row.readWrite, std::string(600000, '~'));
            // Descriptor 3 is passed open read-write on the longer file.
            descriptors.push_back({3, row.readWrite, true});
        }
        const auto run =
            test::orvanel(row.arguments, folder / "home", std::nullopt,
                          Launch{false, temporary, std::nullopt, std::nullopt, std::nullopt, sentTo, descriptors});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        if (!row.readWrite.empty()) {
            // The output and nothing of the earlier file after it.
            const auto written = quorla::test::readFile(row.readWrite);
            // The file must end exactly where the output ends: a PNG ending in its end chunk, or a
            // document that Json::accept takes. Trailing '~' bytes would fail both.
            EXPECT_TRUE((isPng(written) && written.ends_with(kPngEnd)) || quorla::Json::accept(written))
                << written.size() << " bytes";
            continue;
        }
        if (sentTo) {
            // The image first, then the lines printed after it.
            const auto sent = quorla::test::readFile(*sentTo);
            EXPECT_TRUE(isPng(sent));
            // The end chunk followed directly by the printed line shows that the image came first
            // and the text after it, in one file.
            EXPECT_NE(sent.find(std::string(kPngEnd) + "Rendered Linear chart: "), std::string::npos);
            continue;
        }
        if (!reader) {
            // With no FIFO and no file, the image is read from the captured standard output.
            EXPECT_TRUE(isPng(run.out)) << run.out.substr(0, 80);
            continue;
        }
        const auto& received = reader->finish();
        if (row.csv) {
            EXPECT_TRUE(received.starts_with("symbol,")) << received.substr(0, 80);
        } else {
            EXPECT_TRUE(isPng(received));
        }
        // symlink_status looks at the FIFO itself, so a FIFO replaced by a file would fail here.
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(row.fifo))) << "the FIFO is still a FIFO";
        EXPECT_TRUE(row.link.empty() || fs::is_symlink(row.link));
    }
    EXPECT_TRUE(fs::is_empty(temporary));
}

// An output whose CSV goes beside it must be a regular file. Every row is refused before anything
// is written, and no CSV appears next to the named path.
TEST_F(FileSafety, AnOutputWithItsCSVBesideItMustBeAFile) {
    struct Row {
        std::string name;
        QStringList arguments;
        fs::path output;
        bool fifo = false;
        std::optional<fs::path> sentTo = std::nullopt; // descriptor 3 sent to this file
        std::optional<std::string> dataDir = std::nullopt;
    };
    const auto screen = [this](const fs::path& output) {
        return QStringList{"--render-screen-preview", text(output), "--database", text(database), "--width", "300",
                           "--height", "200"};
    };
    const auto fifo = folder / "shot.fifo", sent = folder / "sent.png";
    const Row rows[] = {
        {"screen preview to standard output", screen("/dev/stdout"), "/dev/stdout"},
        {"screen preview into a FIFO", screen(fifo), fifo, true},
        {"screen preview into a descriptor sent to a file", screen("/dev/fd/3"), "/dev/fd/3", false, sent},
        {"cache start-up report to standard output", {"--verify-cache-startup", "/dev/stdout"}, "/dev/stdout", false,
         std::nullopt, (folder / "data").string()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<FifoReader> reader;
        if (row.fifo) reader.emplace(row.output);
        std::vector<test::Descriptor> descriptors;
        // Here descriptor 3 leads to a file, but the name /dev/fd/3 still has no place for a CSV
        // beside it.
        if (row.sentTo) descriptors.push_back({3, *row.sentTo});
        const auto run = test::orvanel(row.arguments, folder / "home", row.dataDir,
                                       Launch{false, temporary, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                              descriptors});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, noPlaceBeside(row.output));
        EXPECT_TRUE(run.out.empty()) << run.out.size() << " bytes on standard output";
        if (reader) EXPECT_EQ(reader->finish(), "");
        if (row.sentTo) EXPECT_EQ(quorla::test::readFile(*row.sentTo), "");
        // As root a CSV beside /dev/stdout would be a new file in /dev.
        EXPECT_FALSE(fs::exists(row.output.string() + ".csv"));
    }
    EXPECT_TRUE(fs::is_empty(temporary));
}

// A link to a folder is not replaced: the run fails with the file system's error, the link stays,
// and the folder stays empty.
TEST_F(FileSafety, ALinkToAFolderIsRefusedLikeTheFolder) {
    const auto link = folder / "chart.png";
    fs::create_directories(folder / "charts");
    fs::create_directory_symlink(folder / "charts", link);
    check({
        {"chart preview through a link to a folder",
         {"--render-chart-preview", text(link), "--database", text(database)}, 1,
         "filesystem error: Cannot replace file: Is a directory [" + link.string() + "]\n"},
    });
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_empty(folder / "charts"));
}

// The data directory and the files it holds must really be inside /tmp. The check sees through a
// folder link, a database link, a dangling -wal link and a second hard-linked name, and refuses
// each case before writing the report or anything outside.
TEST_F(FileSafety, TheDataFolderMustBeInsideTmp) {
    OutsideFolder outside;
    ASSERT_FALSE(outside.path().empty());
    fs::create_directories(folder / "x");
    fs::create_directory_symlink(outside.path(), folder / "x/iso");
    // Whether /tmp already has a database is noted, so the "/tmp/" case is judged only on what it
    // adds.
    const bool sharedHadADatabase = fs::exists("/tmp/history.sqlite");
    const auto report = folder / "startup.json";
    const std::string refused = "Startup verification requires an isolated /tmp data directory.\n";
    const auto linked = folder / "linked", dangling = folder / "dangling";
    fs::create_directories(linked);
    fs::create_directories(dangling);
    fs::copy_file(test::seedDatabase(), outside.path() / "elsewhere.sqlite");
    fs::create_symlink(outside.path() / "elsewhere.sqlite", linked / "history.sqlite");
    fs::copy_file(test::seedDatabase(), dangling / "history.sqlite");
    // The -wal link leads to a file that does not exist yet, so following it would create a file
    // outside /tmp.
    fs::create_symlink(outside.path() / "wal", dangling / "history.sqlite-wal");
    // A second name may be anywhere on the file system; here it is outside the data folder only, so that
    // both names surely share one.
    const auto hardLinked = folder / "hard-linked", secondName = folder / "second-name.sqlite";
    fs::create_directories(hardLinked);
    fs::copy_file(test::seedDatabase(), secondName);
    fs::create_hard_link(secondName, hardLinked / "history.sqlite");
    check({
        {"a link under /tmp to a folder elsewhere", {"--verify-cache-startup", text(report)}, 1, refused, {}, {},
         {report, outside.path() / "history.sqlite"}, (folder / "x/iso").string()},
        {"/tmp itself", {"--verify-cache-startup", text(report)}, 1, refused, {}, {}, {report}, "/tmp/"},
        {"its database a link to one elsewhere", {"--verify-cache-startup", text(report)}, 1, refused, {},
         {outside.path() / "elsewhere.sqlite"}, {report}, linked.string()},
        {"its database's -wal a link to where nothing is yet", {"--verify-cache-startup", text(report)}, 1, refused,
         {}, {}, {report, outside.path() / "wal"}, dangling.string()},
        {"its database a second name of one elsewhere", {"--verify-cache-startup", text(report)}, 1, refused, {},
         {secondName}, {report}, hardLinked.string()},
    });
    // Running with /tmp itself as data directory left /tmp's database as it was.
    EXPECT_EQ(fs::exists("/tmp/history.sqlite"), sharedHadADatabase);
}

// Endless inputs (/dev/zero) and inputs one byte past their limit are refused. The content card
// reports its generic failure, and the reports get a File too large error that names the input.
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
    // This cap is 3 GiB, that is 3221225472 bytes of address space.
    const std::optional<rlim_t> cap = rlim_t(3) << 30;
#endif
#else
    const std::optional<rlim_t> cap = rlim_t(3) << 30;
#endif
    // The endless cases take the address-space cap as their ninth value; the oversized cases need
    // none.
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

// A mode flag with no file after it does not take the next flag as its file. The chart preview and
// the alerts preview still run, and no file named after a flag is created.
TEST_F(FileSafety, AnAlertsFlagWithoutItsFileLeavesTheOtherModes) {
    const auto alerts = folder / "alerts.png";
    const auto chart = folder / "chart.png";
    check({
        {"verification flag last: the preview runs",
         {"--render-alerts-preview", text(alerts), "--verify-native-alerts"}, 0, ""},
        {"preview flag last: the chart preview runs",
         {"--render-chart-preview", text(chart), "--database", text(database), "--render-alerts-preview"}, 0, ""},
        {"preview flag before another mode's flag: that mode runs",
         {"--render-alerts-preview", "--render-chart-preview", text(folder / "after.png"), "--database",
          text(database)},
         0, "", {}, {}, {folder / "--render-chart-preview"}},
        {"a mode flag before an option: the mode lacks its file",
         {"--render-chart-preview", "--database", text(database)}, 1,
         "Specify --render-chart-preview output.png --database history.sqlite\n", {}, {}, {folder / "--database"}},
    });
    // The alerts preview wrote its 650 by 750 image although the verification flag followed it.
    EXPECT_EQ(QImage(text(alerts)).size(), QSize(650, 750));
    EXPECT_FALSE(QImage(text(chart)).isNull());
    EXPECT_FALSE(QImage(text(folder / "after.png")).isNull());
}

// Left-over temporaries are named after their output with a leading dot and a ".tmp-" suffix, for
// example .chart.png.tmp-8041.
TEST_F(FileSafety, TemporariesOfKilledWritersAreRemoved) {
    const auto leftover = [this](const char* output, const char* digits) {
        const auto file = folder / ("." + std::string(output) + ".tmp-" + digits);
        quorla::test::writeFile(file, "half a file");
        return file;
    };
    const auto killed = leftover("chart.png", "8041"), atWork = leftover("chart.png", "8042");
    const auto killedCsv = leftover("shot.png.csv", "17");
    // The locked temporary stands for a writer still at work: it must be kept while the unlocked
    // one is removed.
    const HeldLock writer(atWork);
    check({
        {"the chart preview's image",
         {"--render-chart-preview", text(folder / "chart.png"), "--database", text(database)},
         0, "", {}, {atWork}, {killed}},
        {"the screen preview's CSV",
         {"--render-screen-preview", text(folder / "shot.png"), "--database", text(database), "--onchain-report",
          text(onchain)},
         0, "", {}, {}, {killedCsv}},
    });
}

// The 64 KiB file-size limit lets the small image through but stops the CSV. Both files must keep
// the earlier run's bytes, so the pair is replaced together or not at all.
TEST_F(FileSafety, TheScreenPreviewReplacesItsImageAndCSVTogether) {
    const auto shot = folder / "shot.png", csv = folder / "shot.png.csv";
    quorla::test::writeFile(shot, "the image of an earlier run");
    quorla::test::writeFile(csv, "the CSV of an earlier run");
    // The small image fits under the cap; the screened CSV does not.
    check({
        {"the CSV cannot be written",
         {"--render-screen-preview", text(shot), "--database", text(database), "--width", "300", "--height", "200"}, 1,
         "filesystem error: Cannot write file: File too large [" + csv.string() + "]\n", {}, {shot, csv}, {}, {}, {},
         64 * 1024},
    });
}

// Another process holds the output folder's lock. Both pairs fail with the lock error, earlier
// files keep their bytes, and no temporary is left.
TEST_F(FileSafety, AFolderKeptLockedFailsAPairWithinSecondsAndLeavesItAsItWas) {
    const auto shot = folder / "shot.png", report = folder / "startup.json";
    const auto place = shot.parent_path();
    std::vector<fs::path> earlier;
    for (const auto& file : {shot, report}) {
        quorla::test::writeFile(file, "an earlier run's");
        quorla::test::writeFile(file.string() + ".csv", "an earlier run's CSV");
        earlier.insert(earlier.end(), {file, file.string() + ".csv"});
    }
    // The expected text uses the same error-code message that a non-blocking flock gives when the
    // lock is held.
    const std::string locked = "filesystem error: Cannot replace files: another process keeps their folder locked: " +
                               std::error_code(EWOULDBLOCK, std::generic_category()).message() + " [" +
                               place.string() + "]\n";
    // The lock is let go of after 90 s at most, so a run that waits without end fails by its
    // status instead of hanging.
    const FolderLockedFor held(place, std::chrono::seconds(90));
    check({
        {"the screen preview's image and CSV",
         {"--render-screen-preview", text(shot), "--database", text(database), "--width", "300", "--height", "200"}, 1,
         locked, {}, earlier},
        {"the cache start-up's report and CSV", {"--verify-cache-startup", text(report)}, 1, locked, {}, earlier, {},
         (folder / "data").string()},
    });
    for (const auto& entry : fs::directory_iterator(place))
        EXPECT_FALSE(entry.path().filename().string().find(".tmp-") != std::string::npos) << entry.path();
}

// Where the file system refuses locks (NFS without its lock daemon, some FUSE file systems), a run goes on as the
// only one: it ends, writes what it was asked, and leaves no runtime folder, temporary or first start's building
// folder behind, also when a single lock along the way is refused or every one is interrupted.
TEST_F(FileSafety, ARunWhereLocksAreRefusedGoesOnAsTheOnlyOne) {
    // Every case uses fault rules, so each run gets the 60 s limit from check.
    const auto f = [this](const std::string& name) { return folder / name; };
    const auto chart = f("chart.png"), shot = f("shot.png");
    std::vector<Case> cases = {
        {.name = "chart preview", .arguments = {"--render-chart-preview", text(chart), "--database", text(database)},
         .faults = "flock=ENOLCK"},
        {.name = "screen preview and its CSV",
         .arguments = {"--render-screen-preview", text(shot), "--database", text(database), "--width", "300",
                       "--height", "200"},
         .faults = "flock=ENOLCK"},
    };
    std::vector<fs::path> written = {chart, shot, shot.string() + ".csv"};
    // A cache start-up takes eight: its runtime folder, the first start's folder of its own and the shared building
    // folder, the temporaries of the database's copy, the settings, the report and its CSV, and the report's folder
    // for the renames.
    std::vector<std::string> refusals = {"flock=ENOLCK", "flock=EINTR"};
    // Besides refusing every lock and interrupting every one, each of the eight lock calls of a
    // cache start-up is refused on its own, one case per call.
    for (int call = 1; call <= 8; ++call) refusals.push_back("flock#" + std::to_string(call) + "=ENOLCK");
    for (const auto& refused : refusals) {
        // The size of `cases` at this point gives each case its own data folder, from
        // first-start-2 upward.
        const auto name = "first-start-" + std::to_string(cases.size());
        const auto data = f(name), report = f(name + ".json");
        cases.push_back({.name = "cache start-up's first start and report, " + refused,
                         .arguments = {"--verify-cache-startup", text(report)},
                         .absent = {data / ".first-start"},
                         .dataDir = data.string(),
                         .faults = refused});
        // Each start-up's report, CSV and copied database must exist.
        written.insert(written.end(), {report, report.string() + ".csv", data / "history.sqlite"});
    }
    check(cases);
    // Non-zero sizes show that the outputs were really written, not merely created.
    for (const auto& file : written) EXPECT_GT(fs::file_size(file), 0u) << file;
    // Nothing anywhere under the folder may be a temporary or a building folder left behind.
    for (const auto& entry : fs::recursive_directory_iterator(f(""))) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
        EXPECT_FALSE(entry.path().filename().string().starts_with(".first-start")) << entry.path();
    }
}

TEST_F(FileSafety, ARunWithoutARuntimeFolderMakesOneInsideTmp) {
    // Both folders are named as runtime folders, so one run's cleanup of the temporary folder sees
    // both.
    const auto stale = temporary / "orvanel-runtime-a1B2c3", live = temporary / "orvanel-runtime-d4E5f6";
    fs::create_directories(stale / "inner");
    fs::create_directories(live);
    // The lock marks `live` as the folder of a run still going, which must be kept; `stale` has no
    // lock and is removed.
    const HeldLock running(live);
    // Whether /runtime-root already exists is noted, so the check can see that a run made no
    // runtime folder at the root.
    const bool rootHadOne = fs::exists("/runtime-root");
    struct Row {
        std::string name;
        fs::path temporaryFolder;
    };
    // One row gives a temporary folder that does not exist, which the run must not create; the
    // other uses the folder with the stale and live runtime folders.
    for (const auto& row : {Row{"a temporary folder that does not exist", folder / "missing"},
                            Row{"the folders of killed runs are removed, a running one's kept", temporary}}) {
        SCOPED_TRACE(row.name);
        const auto run =
            test::orvanel({"--render-chart-preview", text(folder / "chart.png"), "--database", text(database)},
                          folder / "home", std::nullopt, Launch{false, row.temporaryFolder});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(fs::exists(folder / "missing"));
        EXPECT_EQ(fs::exists("/runtime-root"), rootHadOne);
    }
    // The unlocked runtime folder, with what it held, is gone after the runs.
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
}

} // namespace
} // namespace orvanel
