#include "Support/AtomicFile.hpp"
#include "Support/DoubleFormat.hpp"
#include "Support/Json.hpp"
#include "Support/ResourceLocator.hpp"
#include "support/LinkSwitcher.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <clocale>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorla {
namespace {

TEST(DoubleFormat, WritesShortestRoundTripText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {40.0, "40.0"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {1e-05, "1e-05"},
        {1.5e-07, "1.5e-07"},
        {0.0001, "0.0001"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100000.0, "100000.0"},
        {123456.789, "123456.789"},
        {0.0, "0.0"},
        {1e20, "1e+20"},
        {std::nan(""), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDouble(c.value), c.text) << c.text;
}

TEST(DoubleFormat, ReadsBackExactly) {
    for (const double value : {1.0 / 3.0, 2.0 / 7.0 * 1e-3, 987654.321e3, 6.02214076e23, 2.5e-300})
        EXPECT_EQ(std::stod(formatDouble(value)), value);
}

TEST(DoubleFormat, FixedFormatIgnoresTheProcessLocaleAndLength) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a comma locale where installed; C elsewhere
    EXPECT_EQ(formatFixed("%+.2f%% · %.1f", 12.345, -0.25), "+12.35% · -0.2");
    const std::string wide(300, 'x');
    EXPECT_EQ(formatFixed("%s %.3f", wide.c_str(), 1.5), wide + " 1.500");
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(JsonDate, RoundTripsTheStoredNumber) {
    const Date date{712345678.123456789};
    const Json json = date;
    const auto text = json.dump();
    EXPECT_EQ(Json::parse(text).get<Date>(), date);
    EXPECT_EQ(Date::fromUnixSeconds(978307200.0).secondsSinceReferenceDate, 0.0);
}

TEST(ReadWholeFile, ALimitRefusesLongerAndEndlessFiles) {
    test::TempDir folder;
    test::writeFile(folder / "ten", "0123456789");
    EXPECT_EQ(readWholeFile(folder / "ten", 10), "0123456789");
    EXPECT_EQ(readWholeFile(folder / "ten"), "0123456789");
    EXPECT_THROW(readWholeFile(folder / "ten", 9), std::filesystem::filesystem_error);
    EXPECT_THROW(readWholeFile("/dev/zero", 1 << 20), std::filesystem::filesystem_error);
}

TEST(WriteFileAtomically, AReplacedFileKeepsItsMode) {
    using std::filesystem::perms;
    test::TempDir folder;
    const perms private_ = perms::owner_read | perms::owner_write;
    const perms executable = perms::owner_all | perms::group_read | perms::others_read;
    for (const auto mode : {private_, executable}) {
        const auto file = folder / "report.json";
        test::writeFile(file, "earlier");
        std::filesystem::permissions(file, mode);
        writeFileAtomically(file, "later");
        EXPECT_EQ(std::filesystem::status(file).permissions(), mode) << static_cast<int>(mode);
        EXPECT_EQ(test::readFile(file), "later");
    }
}

// The names in `folder`, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writers of one output race each other's clean-up of abandoned temporaries and each other's renames: none may
// fail, and each pair on disk must come from a single writer. Threads hold separate flocks as processes do.
TEST(WriteFileAtomically, ConcurrentWritersOfOneFileOrPairNeverFailAndLeaveOneWritersPair) {
    test::TempDir folder;
    const auto image = folder / "shot.png", table = folder / "shot.png.csv", single = folder / "report.json";
    constexpr int kWriters = 4, kRounds = 150;
    std::barrier round(kWriters);
    std::atomic<int> failures{0};
    std::vector<std::string> mixed;
    std::mutex mixedMutex;
    const auto writer = [&](int id) {
        // Sizes differ between writers, so that they finish their temporaries at different moments.
        const std::string padding(static_cast<std::size_t>(id) * 4096, ' ');
        for (int pass = 0; pass < kRounds; ++pass) {
            const auto mark = std::to_string(id) + ":" + std::to_string(pass);
            round.arrive_and_wait();
            try {
                writeFilesAtomically({{image, "image " + mark + padding}, {table, "table " + mark}});
                writeFileAtomically(single, mark + padding);
            } catch (const std::exception& error) {
                ++failures;
                ADD_FAILURE() << error.what();
            }
            round.arrive_and_wait();
            if (id != 0) continue;
            auto pictured = test::readFile(image);
            pictured = pictured.substr(6, pictured.find(' ', 6) - 6);
            if (test::readFile(table) != "table " + pictured) {
                const std::lock_guard lock(mixedMutex);
                mixed.push_back(pictured + " beside " + test::readFile(table));
            }
        }
    };
    std::vector<std::jthread> writers;
    for (int id = 0; id < kWriters; ++id) writers.emplace_back(writer, id);
    writers.clear();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(mixed.empty()) << mixed.size() << " mixed pairs, first " << (mixed.empty() ? "" : mixed.front());
    // No temporary outlives its writer.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"report.json", "shot.png", "shot.png.csv"}));
}

TEST(WriteFileAtomically, AnOwnDescriptorIsKnownByItsNamesAlsoWhenNotOpen) {
    test::TempDir folder;
    const int unused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(unused);
    const auto number = std::to_string(unused);
    std::filesystem::create_symlink("/dev/fd/" + number, folder / "link");
    std::filesystem::create_directories(folder / "fd");
    const struct {
        std::filesystem::path name;
        std::optional<int> descriptor;
    } cases[] = {
        {"/dev/stdout", 1},
        {"/dev/fd/" + number, unused},
        {"/proc/self/fd/" + number, unused},
        {folder / "link", unused},
        {"/dev/null", std::nullopt},
        {folder / "fd" / number, std::nullopt},
        {"/dev/fd/" + number + ".csv", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ownDescriptor(c.name), c.descriptor) << c.name;
}

// Anyone who can read a folder can flock it, and keep it: a set waits a few seconds, then fails naming the
// folder, keeps the earlier files and leaves no temporary.
TEST(WriteFileAtomically, AFolderKeptLockedFailsTheSetWithinSecondsAndReplacesNothing) {
    test::TempDir folder;
    const auto image = folder / "shot.png", table = folder / "shot.png.csv";
    test::writeFile(image, "earlier image");
    test::writeFile(table, "earlier table");
    // Another open file description, as another process has.
    const int lock = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    auto writing = std::async(std::launch::async, [&] {
        try {
            writeFilesAtomically({{image, "later image"}, {table, "later table"}});
            return std::string("replaced");
        } catch (const std::filesystem::filesystem_error& error) {
            return std::string(error.what());
        }
    });
    const bool ended = writing.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "still waiting for the folder after 20 s";
    ::close(lock);
    EXPECT_EQ(writing.get(), "filesystem error: Cannot replace files: another process keeps their folder locked: " +
                                 std::error_code(EWOULDBLOCK, std::generic_category()).message() + " [" +
                                 folder.path().string() + "]");
    EXPECT_EQ(test::readFile(image), "earlier image");
    EXPECT_EQ(test::readFile(table), "earlier table");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"shot.png", "shot.png.csv"}));
}

// A regular file reached through a descriptor ends with the contents, as after `>`; what was before the
// descriptor's offset, as after `>>`, stays.
TEST(WriteFileAtomically, ARegularFileBehindADescriptorHoldsNoOldTail) {
    test::TempDir folder;
    const std::string longer(600000, 'o');
    const struct {
        const char* name;
        int flags;
        std::string contents;
        std::string after;
    } cases[] = {
        {"opened read-write, as 3<>file", O_RDWR, "contents", "contents"},
        {"opened to append, as 3>>file", O_WRONLY | O_APPEND, "contents", longer + "contents"},
        // The offset of a descriptor opened to append stays where it was opened, at the start.
        {"nothing written, opened to append", O_WRONLY | O_APPEND, "", longer},
    };
    for (const auto& c : cases) {
        const auto file = folder / "out.bin";
        test::writeFile(file, longer);
        const int fd = ::open(file.c_str(), c.flags | O_CLOEXEC);
        writeFileAtomically("/dev/fd/" + std::to_string(fd), c.contents);
        ::close(fd);
        const auto written = test::readFile(file);
        EXPECT_TRUE(written == c.after) << c.name << ": " << written.size() << " bytes";
    }
}

// A name that is a device when looked at and the database when opened: the writer never writes into a file
// other than the one it looked at. The name is switched back and forth for at most two seconds.
TEST(WriteFileAtomically, ANameSwitchedFromADeviceToAFileIsNotWrittenInto) {
    test::TempDir folder;
    const auto database = folder / "history.sqlite", output = folder / "out.png";
    test::writeFile(database, "the saved history");
    {
        const test::LinkSwitcher switcher(output, {"/dev/null", database});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline && test::readFile(database) == "the saved history") {
            try {
                writeFileAtomically(output, "image");
            } catch (const std::filesystem::filesystem_error&) {
                // A switch may also come between other steps; only what was written counts.
            }
        }
    }
    EXPECT_EQ(test::readFile(database), "the saved history");
}

TEST(ResourceLocator, AppResourcesWinAndMissingFilesAreAbsent) {
    test::TempDir app, core;
    test::writeFile(core / "both.json", "{\"from\":\"core\"}");
    test::writeFile(app / "both.json", "{\"from\":\"app\"}");
    test::writeFile(core / "core-only.json", "[1]");
    test::writeFile(app / "broken.json", "{");
    test::writeFile(core / "broken.json", "{}");
    ResourceLocator::ScopedOverride scoped(app.path(), core.path());

    EXPECT_EQ(ResourceLocator::readJson(*ResourceLocator::find("both.json"))->at("from"), "app");
    EXPECT_EQ(*ResourceLocator::find("core-only.json"), core / "core-only.json");
    EXPECT_FALSE(ResourceLocator::find("missing.json"));
    // The first copy is the one read, even when it does not decode.
    const auto broken = ResourceLocator::find("broken.json");
    EXPECT_EQ(*broken, app / "broken.json");
    EXPECT_FALSE(ResourceLocator::readJson(*broken));
}

} // namespace
} // namespace quorla
