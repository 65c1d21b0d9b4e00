/*
 * Builds the seed history database once from the repository's data/seed folder with the
 * seed-history tool, then checks its file settings, its assets and their exact bar counts and
 * dates, and that it merges into a new, empty store. The fixture shares one seed file across all
 * tests; the last test runs the tool on an empty folder to check that a failed build leaves no
 * output.
 */
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <set>

namespace quorla {
namespace {

// Returns std::system's raw status, not the decoded exit code, so callers compare it only to 0.
int runSeedTool(const std::filesystem::path& data, const std::filesystem::path& output) {
    const auto tool = test::buildDirectory() / "bin" / "seed-history";
    const std::string command =
        "'" + tool.string() + "' --data '" + data.string() + "' --output '" + output.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

// Reads the first column of the first row as text, or returns an empty string when there is no
// row; open and prepare errors are not checked.
std::string pragma(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::string result;
    if (sqlite3_step(statement) == SQLITE_ROW) result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

class SeedHistoryTool : public ::testing::Test {
protected:
    // The seed is built once for the suite; the TempDir is heap-allocated so it lasts until
    // TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        directory = new test::TempDir;
        seed = directory->path() / "seed-history.sqlite";
        ASSERT_EQ(runSeedTool(test::sourceDirectory() / "data" / "seed", seed), 0);
    }
    static void TearDownTestSuite() { delete directory; }

    static inline test::TempDir* directory = nullptr;
    static inline std::filesystem::path seed;
};

TEST_F(SeedHistoryTool, BuildsASelfContainedSeedOfRealHistories) {
    // The journal mode must be delete and no -wal file may be left, so the seed is one
    // self-contained file.
    EXPECT_EQ(pragma(seed, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(pragma(seed, "PRAGMA user_version"), "3");
    EXPECT_EQ(pragma(seed, "SELECT count(*) FROM personal_assets"), "0");
    EXPECT_FALSE(std::filesystem::exists(seed.string() + "-wal"));

    const HistoryStore store(seed, true);
    const auto assets = store.allAssets();
    std::set<std::string> ids;
    int stocks = 0;
    for (const auto& asset : assets) {
        ids.insert(asset.id());
        stocks += asset.category == AssetClass::stocks;
        EXPECT_FALSE(asset.isDemo);
        // Every asset must hold more than 2000 bars, which marks a real history rather than a
        // short sample.
        EXPECT_GT(asset.bars.size(), 2000u) << asset.id();
    }
    EXPECT_EQ(stocks, 30);
    for (const char* id : {"Indexes:SPX", "Indexes:DJI", "Indexes:NYA", "Indexes:MSCI-CH", "Commodities:GOLD",
                           "Commodities:SILVER", "Stocks:AA", "Stocks:MSFT", "Stocks:XOM"})
        EXPECT_TRUE(ids.contains(id)) << id;

    const auto spx = store.asset("Indexes:SPX");
    ASSERT_TRUE(spx);
    EXPECT_EQ(spx->providerSymbol, "^GSPC");
    // 5105 bars span the dates checked below, from 2000-01-03 to 2020-04-17.
    EXPECT_EQ(spx->bars.size(), 5105u);
    EXPECT_EQ(Dates::string(spx->bars.front().date), "2000-01-03");
    EXPECT_EQ(spx->bars.front().close, 1455.219971);
    EXPECT_EQ(Dates::string(spx->bars.back().date), "2020-04-17");

    const auto gold = store.asset("Commodities:GOLD");
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->currency, "Index");
    EXPECT_NE(gold->name.find("not USD"), std::string::npos);
    // Gold is quoted as an index with a first close of 100.0, not as a USD price.
    EXPECT_EQ(gold->bars.front().close, 100.0);
    EXPECT_EQ(store.asset("Stocks:MSFT")->bars.size(), 2529u);
}

TEST_F(SeedHistoryTool, MergesIntoAnEmptyDataDirectory) {
    test::TempDir data;
    HistoryStore store(data / "OrvanelLumet" / "history.sqlite");
    // An empty result from mergeSeed means the merge succeeded.
    EXPECT_TRUE(store.mergeSeed(seed).empty());
    const auto merged = store.allAssets();
    // The merged store holds 36 assets, taken entirely from the seed because the data folder
    // started empty.
    EXPECT_EQ(merged.size(), 36u);
    EXPECT_EQ(store.asset("Indexes:SPX")->providerSymbol, "^GSPC");
    EXPECT_EQ(store.asset("Commodities:SILVER")->bars.size(), 9132u);
    // Seed copies are nobody's personal imports, so a later shared release may replace them.
    EXPECT_EQ(pragma(store.url(), "SELECT count(*) FROM personal_assets"), "0");
}

TEST_F(SeedHistoryTool, LeavesNoFileWhenItsDataAreMissing) {
    test::TempDir empty;
    const auto output = empty / "out" / "seed-history.sqlite";
    // The data folder has no seed data, so the tool must fail and leave no database file behind.
    EXPECT_NE(runSeedTool(empty.path(), output), 0);
    EXPECT_FALSE(std::filesystem::exists(output));
}

} // namespace
} // namespace quorla
