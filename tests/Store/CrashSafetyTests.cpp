#include "ArchiveTestSupport.hpp"

#include "Store/HistoryStore.hpp"
#include "Store/SqliteConnection.hpp"
#include "Support/AtomicFile.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Each write runs in a child process that is killed with SIGKILL at moments spread over the whole
// write. After every kill the files must be whole: the old state or the new one, never a mixture,
// and the next open must work without repair.

namespace quorla {
namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::microseconds;

constexpr int kKillsPerWrite = 45;

// An asset as seen from outside: its bar count and the sum of its closes.
struct Shape {
    std::size_t bars = 0;
    double closes = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
};

Shape shapeOf(const Asset& asset) {
    Shape shape{asset.bars.size(), 0};
    for (const auto& bar : asset.bars) shape.closes += bar.close;
    return shape;
}

std::optional<Shape> savedShape(const HistoryStore& store, const std::string& id) {
    const auto asset = store.asset(id);
    return asset ? std::optional(shapeOf(*asset)) : std::nullopt;
}

Asset history(const std::string& symbol, int bars, double start) {
    return test::makeAsset(AssetClass::stocks, symbol, test::dailyBars("1980-01-01", bars, start));
}

// Runs `write` in a child process; returns 0 when it finished, -1 when it was killed, or its exit code.
int runChild(const std::function<void()>& write, std::optional<Microseconds> killAfter) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int code = 0;
        try {
            write();
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    if (killAfter) {
        std::this_thread::sleep_for(*killAfter);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string integrityOf(const std::filesystem::path& file) {
    auto raw = SqliteConnection::open(file, SQLITE_OPEN_READONLY);
    auto check = raw.prepare("PRAGMA integrity_check");
    return check.step() ? check.columnText(0) : "no answer";
}

// One kind of write: a fresh copy of its starting files in `folder`, the write itself, and the
// checks that must hold whether or not the write finished.
struct CrashCase {
    std::function<void(const std::filesystem::path& folder)> prepare;
    std::function<void(const std::filesystem::path& folder)> write;
    std::function<void(const std::filesystem::path& folder)> check;
};

// Kills the write at kKillsPerWrite moments spread evenly (with jitter) from its start to a little past
// its usual end, checking after each; returns how many kills landed before the write was done.
int killRepeatedly(const CrashCase& crash) {
    test::TempDir root;
    const auto timed = root / "timed";
    std::filesystem::create_directories(timed);
    crash.prepare(timed);
    const auto start = Clock::now();
    EXPECT_EQ(runChild([&] { crash.write(timed); }, std::nullopt), 0) << "the write itself must work";
    const auto duration = std::chrono::duration_cast<Microseconds>(Clock::now() - start);
    crash.check(timed);

    std::mt19937 random(17);
    int interrupted = 0;
    for (int kill = 0; kill < kKillsPerWrite; ++kill) {
        const auto folder = root / std::to_string(kill);
        std::filesystem::create_directories(folder);
        crash.prepare(folder);
        const double share = (kill + std::uniform_real_distribution<double>(0, 1)(random)) / kKillsPerWrite;
        const auto delay = Microseconds(static_cast<long>(share * 1.1 * static_cast<double>(duration.count())));
        const int outcome = runChild([&] { crash.write(folder); }, delay);
        if (outcome == -1) ++interrupted;
        SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delay.count()) + " us");
        crash.check(folder);
        std::filesystem::remove_all(folder);
    }
    return interrupted;
}

// Some kills must land inside the write, or the test shows nothing. How many depends on the machine's
// load (the write may run slower or faster than when it was timed), so only none at all fails.
void expectSpread(int interrupted) {
    EXPECT_GE(interrupted, 1) << "no kill landed inside the write";
    ::testing::Test::RecordProperty("killsInsideTheWrite", interrupted);
}

// The store opens read-write (recovering what a killed writer left), then checks out whole.
void expectHealthy(const std::filesystem::path& file) {
    ASSERT_NO_THROW(HistoryStore store(file)) << file;
    EXPECT_EQ(integrityOf(file), "ok");
}

TEST(CrashSafety, ReplacingALargeAssetLeavesTheOldOrTheNewHistory) {
    const Asset before = history("BIG", 12'000, 100);
    const Asset after = history("BIG", 12'500, 300);
    test::TempDir templates;
    HistoryStore(templates / "history.sqlite").replace(before, false);
    const CrashCase crash{
        [&](const auto& folder) { std::filesystem::copy_file(templates / "history.sqlite", folder / "history.sqlite"); },
        [&](const auto& folder) { HistoryStore(folder / "history.sqlite").replace(after, false); },
        [&](const auto& folder) {
            expectHealthy(folder / "history.sqlite");
            const auto shape = savedShape(HistoryStore(folder / "history.sqlite"), "Stocks:BIG");
            EXPECT_TRUE(shape == shapeOf(before) || shape == shapeOf(after));
        }};
    expectSpread(killRepeatedly(crash));
}

TEST(CrashSafety, ABatchOfSharedTransfersLandsWholeOrNotAtAll) {
    std::vector<SharedHistoryTransfer> transfers;
    std::vector<Asset> delivered;
    for (int i = 0; i < 8; ++i) {
        delivered.push_back(history("T" + std::to_string(i), 3'000, 50 + i));
        const auto body = test::snapshotBody(delivered.back());
        transfers.push_back(SharedHistoryTransfer::snapshot(test::releaseOf(delivered.back(), body), body));
    }
    test::TempDir templates;
    HistoryStore(templates / "history.sqlite").replace(history("MINE", 100, 10), false);
    const CrashCase crash{
        [&](const auto& folder) { std::filesystem::copy_file(templates / "history.sqlite", folder / "history.sqlite"); },
        [&](const auto& folder) { HistoryStore(folder / "history.sqlite").applySharedTransfers(transfers, {}); },
        [&](const auto& folder) {
            expectHealthy(folder / "history.sqlite");
            const HistoryStore store(folder / "history.sqlite");
            EXPECT_EQ(savedShape(store, "Stocks:MINE"), shapeOf(history("MINE", 100, 10)));
            std::set<bool> landed;
            for (const auto& asset : delivered) {
                const auto shape = savedShape(store, asset.id());
                EXPECT_TRUE(!shape || *shape == shapeOf(asset)) << asset.id();
                landed.insert(shape.has_value());
            }
            EXPECT_EQ(landed.size(), 1u) << "every transfer or none";
            EXPECT_EQ(store.sharedRevisions().size(), *landed.begin() ? delivered.size() : 0u);
        }};
    expectSpread(killRepeatedly(crash));
}

TEST(CrashSafety, MergingTheSeedLeavesEachAssetWhole) {
    test::TempDir templates;
    std::vector<Asset> seeded;
    {
        HistoryStore seed(templates / "seed.sqlite");
        for (int i = 0; i < 8; ++i) {
            seeded.push_back(history("K" + std::to_string(i), 3'000, 20 + i));
            seed.replace(seeded.back(), false);
        }
    }
    HistoryStore(templates / "history.sqlite").replace(history("MINE", 100, 10), false);
    const CrashCase crash{
        [&](const auto& folder) { std::filesystem::copy_file(templates / "history.sqlite", folder / "history.sqlite"); },
        [&](const auto& folder) { HistoryStore(folder / "history.sqlite").mergeSeed(templates / "seed.sqlite"); },
        [&](const auto& folder) {
            expectHealthy(folder / "history.sqlite");
            const HistoryStore store(folder / "history.sqlite");
            EXPECT_EQ(savedShape(store, "Stocks:MINE"), shapeOf(history("MINE", 100, 10)));
            for (const auto& asset : seeded) {
                const auto shape = savedShape(store, asset.id());
                EXPECT_TRUE(!shape || *shape == shapeOf(asset)) << asset.id();
            }
        }};
    expectSpread(killRepeatedly(crash));
    EXPECT_EQ(integrityOf(templates / "seed.sqlite"), "ok");
}

TEST(CrashSafety, ABackupIsTheEarlierOneOrTheCompleteNewOne) {
    test::TempDir templates;
    const auto source = templates / "history.sqlite";
    {
        HistoryStore store(source);
        store.replace(history("A", 3'000, 10), false);
        store.backup(templates / "earlier.sqlite");
        for (int i = 0; i < 6; ++i) store.replace(history("B" + std::to_string(i), 3'000, 30 + i), false);
    }
    const auto earlier = test::readFile(templates / "earlier.sqlite");
    const auto current = test::sqliteDump(source);
    const CrashCase crash{
        [&](const auto& folder) { std::filesystem::copy_file(templates / "earlier.sqlite", folder / "backup.sqlite"); },
        [&](const auto& folder) { HistoryStore(source, true).backup(folder / "backup.sqlite"); },
        [&](const auto& folder) {
            const auto backup = folder / "backup.sqlite";
            if (test::readFile(backup) != earlier) {
                EXPECT_EQ(integrityOf(backup), "ok");
                EXPECT_EQ(test::sqliteDump(backup), current);
            }
            // The next backup to the folder works and clears whatever the killed one left.
            HistoryStore(source, true).backup(backup);
            EXPECT_EQ(test::sqliteDump(backup), current);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "leftovers remain";
        }};
    expectSpread(killRepeatedly(crash));
}

TEST(CrashSafety, TheFirstStartSeedCopyLeavesNoPartialDatabase) {
    test::TempDir templates;
    {
        HistoryStore seed(templates / "seed.sqlite");
        for (int i = 0; i < 10; ++i) seed.replace(history("S" + std::to_string(i), 5'000, 5 + i), false);
    }
    const auto seed = test::readFile(templates / "seed.sqlite");
    const CrashCase crash{
        [](const auto&) {},
        [&](const auto& folder) { copyFileAtomically(templates / "seed.sqlite", folder / "history.sqlite"); },
        [&](const auto& folder) {
            const auto database = folder / "history.sqlite";
            if (std::filesystem::exists(database)) {
                EXPECT_EQ(test::readFile(database) == seed, true) << "a database that is not the whole seed";
                expectHealthy(database);
            }
        }};
    expectSpread(killRepeatedly(crash));
}

} // namespace
} // namespace quorla
