/*
 * Exercises HistoryStore against real SQLite files: schema creation and migration, read-only
 * opens, round trips of bars and metadata, validation of histories, the coverage rules for
 * protected writes and corporate-action repairs, rollback, sharing between connections, and lock
 * handling. Each test gets its own temporary folder from the fixture, and the store path sits in a
 * subfolder that is not created beforehand. RawDatabase opens a connection of its own beside the
 * store to plant schemas, rows, triggers and locks, and to read back what the store wrote. The
 * lock tests add a second thread, or a child copy of this test's process, to hold or refuse locks.
 */
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/HistorySchema.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/SqliteConnection.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorla {
namespace {

// Seconds in one day. Bars and offsets are whole multiples of it, so each bar lies a whole number
// of days after kFirstDay.
constexpr double kDay = 86400;
// Dereferenced without a check, so the fixed string must parse. As a day number it is 18262, the
// value the migration test writes for the first of its three bars.
const Date kFirstDay = *Dates::parse("2020-01-01");

// Inspects and prepares database files beside the store, through a connection of its own.
struct RawDatabase {
    // A plain connection, opened read-write and creating the file if missing, kept apart from any
    // HistoryStore on the same file.
    SqliteConnection connection;
    explicit RawDatabase(const std::filesystem::path& file)
        : connection(SqliteConnection::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {}

    void execute(const std::string& sql) const { connection.execute(sql); }
    // Returns the first column of the first row as text, or an empty string when the query yields
    // no row.
    std::string text(const std::string& sql) const {
        auto statement = connection.prepare(sql);
        return statement.step() ? statement.columnText(0) : "";
    }
    // Returns the first column of the first row as an integer, or -1 when there is no row, so a
    // missing row cannot pass for a real count or version.
    std::int64_t number(const std::string& sql) const {
        auto statement = connection.prepare(sql);
        return statement.step() ? statement.columnInt64(0) : -1;
    }
    // Table names in alphabetical order, space-separated, so tests compare the whole schema as one
    // string. A file with no tables reads as an empty string, as the newer-schema test expects.
    std::string tables() const {
        auto statement = connection.prepare("SELECT group_concat(name, ' ') FROM "
                                            "(SELECT name FROM sqlite_master WHERE type='table' ORDER BY name)");
        return statement.step() ? statement.columnText(0) : "";
    }
};

// Fixed name, currency and adjustment text. The asset's id comes out as the category, a colon and
// the symbol, as in Stocks:OLD.
Asset makeAsset(AssetClass category, std::string symbol, std::string source, std::vector<PriceBar> bars) {
    return Asset(std::move(symbol), "Test asset", category, "USD", std::move(bars), std::move(source),
                 "adjusted close", false);
}

// count bars a day apart from kFirstDay + offset days, closes rising from 100.
std::vector<PriceBar> dailyBars(int count, int offsetDays = 0) {
    std::vector<PriceBar> bars;
    // Example: dailyBars(3, 1) gives the days one, two and three after kFirstDay with closes 100,
    // 101 and 102. The close depends only on the position, not on the offset.
    for (int i = 0; i < count; ++i)
        bars.push_back(PriceBar{kFirstDay.addingSeconds((offsetDays + i) * kDay), 100.0 + i});
    return bars;
}

// The first and last of 1000 daily bars from kFirstDay, and count - 2 of the days between.
std::vector<PriceBar> subset(int count) {
    // dailyBars(count - 1) covers days 0 to count - 2. The extra bar on day 999, with close 1,
    // makes subset(980) 980 bars with the same first and last day as dailyBars(1000), so only the
    // count differs.
    auto bars = dailyBars(count - 1);
    bars.push_back(PriceBar{kFirstDay.addingSeconds(999 * kDay), 1});
    return bars;
}

class HistoryStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The data folder is not created here, so opening the store must create it, as the first test
    // checks.
    std::filesystem::path file = dir / "data" / "history.sqlite";
};

// The store's scope ends before RawDatabase opens, so the checks see what the closed store left in
// the file.
TEST_F(HistoryStoreTest, NewStoreCreatesItsFolderSchemaAndWal) {
    { HistoryStore store(file); }
    RawDatabase raw(file);
    EXPECT_EQ(raw.tables(), "assets daily_prices ingestion_log personal_assets provider_state shared_revisions");
    // 3 is the current schema version; the migration and newer-schema tests are built around it.
    EXPECT_EQ(raw.number("PRAGMA user_version"), 3);
    // WAL mode persists in the file, so a fresh connection still reports it after the store has
    // closed.
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
}

TEST_F(HistoryStoreTest, SqliteShellSeesVersionThreeInWalMode) {
    { HistoryStore store(file); }
    // Runs the sqlite3 command-line shell on the file, so the version and journal mode are read by
    // a program other than this wrapper.
    const auto command = "sqlite3 '" + file.string() + "' 'PRAGMA user_version; PRAGMA journal_mode;'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // A non-zero status means the shell failed or is absent, which would leave the output check
    // meaningless.
    ASSERT_EQ(pclose(pipe), 0) << "the sqlite3 shell is installed by scripts/install-deps";
    EXPECT_EQ(output, "3\nwal\n");
}

// Version 1 lacks personal_assets and shared_revisions, and version 2 lacks only personal_assets.
// Opening either must add what is missing and keep every existing row.
TEST_F(HistoryStoreTest, OlderSchemasGainOnlyTheMissingTablesWithRowsIntact) {
    const struct {
        int version;
        std::string tablesBefore;
    } cases[] = {
        {1, "assets daily_prices ingestion_log provider_state"},
        {2, "assets daily_prices ingestion_log provider_state shared_revisions"},
    };
    for (const auto& c : cases) {
        const auto path = dir / ("v" + std::to_string(c.version) + ".sqlite");
        const auto asset = makeAsset(AssetClass::stocks, "OLD", "Yahoo Finance", dailyBars(3));
        {
            RawDatabase raw(path);
            raw.execute(std::string(HistorySchema::kVersion1Script));
            // Version 2 is the version 1 script followed by the version 2 script.
            if (c.version == 2) raw.execute(std::string(HistorySchema::kVersion2Script));
            // The metadata column holds the asset's JSON with bars emptied, the form the
            // round-trip test shows the store writes; the bars themselves go into daily_prices.
            raw.execute("INSERT INTO assets VALUES('Stocks:OLD', '" + [&] {
                auto metadata = Json(asset);
                metadata["bars"] = Json::array();
                return metadata.dump();
            }() + "')");
            // Days count from the Unix epoch: 18262, 18263 and 18264 are kFirstDay and the next
            // two days, matching dailyBars(3) with closes 100, 101 and 102.
            raw.execute("INSERT INTO daily_prices(asset_id,day,close) VALUES('Stocks:OLD',18262,100),"
                        "('Stocks:OLD',18263,101),('Stocks:OLD',18264,102)");
            raw.execute("INSERT INTO ingestion_log VALUES('Stocks:OLD','complete','ok',1.5)");
            raw.execute("INSERT INTO provider_state VALUES('yahoo', 42.25)");
            // Confirms the planted schema is really the starting version before the store touches
            // it.
            ASSERT_EQ(raw.tables(), c.tablesBefore);
        }
        HistoryStore store(path);
        const auto saved = store.asset("Stocks:OLD");
        ASSERT_TRUE(saved) << c.version;
        // The bars are rebuilt from daily_prices rows written under the old schema.
        EXPECT_EQ(saved->bars, asset.bars);
        RawDatabase raw(path);
        EXPECT_EQ(raw.tables(), "assets daily_prices ingestion_log personal_assets provider_state shared_revisions");
        EXPECT_EQ(raw.number("PRAGMA user_version"), 3);
        EXPECT_EQ(raw.text("SELECT message FROM ingestion_log"), "ok");
        // The real 42.25 read back as text shows the row passed through the migration unchanged.
        EXPECT_EQ(raw.text("SELECT next_request FROM provider_state"), "42.25");
    }
}

TEST_F(HistoryStoreTest, NewerSchemaIsRefusedUntouched) {
    // Only the version number is set and the file has no tables, so any table the store created
    // would show below.
    RawDatabase(dir / "v4.sqlite").execute("PRAGMA user_version=4");
    // dataErrorOf returns the message of the data error the call throws; the refusal happens
    // before anything is created.
    EXPECT_EQ(test::dataErrorOf([&] { HistoryStore store(dir / "v4.sqlite"); }),
              "This database requires a newer version of Orvanel.");
    RawDatabase raw(dir / "v4.sqlite");
    EXPECT_EQ(raw.tables(), "");
    EXPECT_EQ(raw.number("PRAGMA user_version"), 4);
}

TEST_F(HistoryStoreTest, ReadOnlyOpenNeitherCreatesNorMigrates) {
    // Opening a missing file read-only fails with SQLite's message, then the path in curly quotes
    // and the system's reason.
    EXPECT_EQ(test::dataErrorOf([&] { HistoryStore store(file, true); }),
              "unable to open database file (\u201c" + file.string() + "\u201d: No such file or directory)");
    // Not even the data folder is created.
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));

    const auto path = dir / "v1.sqlite";
    {
        RawDatabase raw(path);
        raw.execute(std::string(HistorySchema::kVersion1Script));
    }
    // A version 1 file opened read-only: reads still work although personal_assets and
    // shared_revisions are missing.
    HistoryStore store(path, true);
    EXPECT_TRUE(store.allAssets().empty());
    // rfind at position 0 checks only that the message starts with the prefix, since the rest is
    // SQLite's wording.
    EXPECT_EQ(test::dataErrorOf([&] {
                  store.replace(makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(2)), false);
              }).rfind("Local database: ", 0),
              0u);
    RawDatabase raw(path);
    // Neither the version nor the journal mode changed, so a read-only open runs no migration and
    // no switch to WAL.
    EXPECT_EQ(raw.number("PRAGMA user_version"), 1);
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), "delete");
}

TEST_F(HistoryStoreTest, RealHistoryRoundTripsWithItsMetadata) {
    // The first getline skips the header. Columns are day, open, high, low, close, adjusted close
    // and volume.
    std::ifstream csv(test::fixturePath("market/SP500-index_2000-2020_ohlcv.csv"));
    std::string line;
    std::getline(csv, line);
    std::vector<PriceBar> bars;
    while (std::getline(csv, line)) {
        std::istringstream fields(line);
        std::string day, open, high, low, close, adjusted, volume;
        std::getline(fields, day, ',');
        std::getline(fields, open, ',');
        std::getline(fields, high, ',');
        std::getline(fields, low, ',');
        std::getline(fields, close, ',');
        std::getline(fields, adjusted, ',');
        std::getline(fields, volume, ',');
        // Every field is parsed without a check, so a malformed row throws. The sixth PriceBar
        // field is left empty.
        bars.push_back(PriceBar{*Dates::parse(day), std::stod(close), std::stod(open), std::stod(high),
                                std::stod(low), std::nullopt, std::stod(adjusted), std::stod(volume)});
    }
    // Counts the rows so a short read fails here rather than in a later comparison.
    ASSERT_EQ(bars.size(), 5105u);
    auto asset = makeAsset(AssetClass::indexes, "SPX", "Yahoo Finance", bars);
    asset.providerSymbol = "^GSPC";
    // A fraction of .125 is exact in binary, so the check on the stored metadata can compare the
    // double with ==.
    asset.fetchedAt = Date{608'000'000.125};
    asset.exchangeTimezone = "America/New_York";
    asset.skippedObservations = 3;

    HistoryStore store(file);
    // A protected write onto an empty store, which has no saved history it must cover.
    store.replace(asset, true);
    const auto saved = store.asset("Indexes:SPX");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->bars, asset.bars);
    // Comparing the JSON forms checks every metadata field, not only the bars.
    EXPECT_EQ(Json(*saved), Json(asset));

    RawDatabase raw(file);
    const auto metadata = Json::parse(raw.text("SELECT metadata FROM assets"));
    // Bars live only in daily_prices; the metadata copy keeps an empty array.
    EXPECT_EQ(metadata.at("bars"), Json::array());
    EXPECT_EQ(metadata.at("fetchedAt").get<double>(), 608'000'000.125);
    // Every one of the 5105 rows has raw_close NULL, one row per bar, each bar built with its
    // sixth field empty.
    EXPECT_EQ(raw.number("SELECT count(*) FROM daily_prices WHERE raw_close IS NULL"), 5105);
}

TEST_F(HistoryStoreTest, BarsAreKeptByTheirUtcDay) {
    // One hour into the last day before the epoch, a negative time. Its day must be -1, not 0, so
    // the day is found by rounding down, not toward zero.
    const auto lastOf1969 = Date::fromUnixSeconds(-kDay + 3600);
    // 23:59 on day 10, a minute before midnight, is still day 10.
    const auto lateEvening = Date::fromUnixSeconds(10 * kDay + 23 * 3600 + 59 * 60);
    HistoryStore store(file);
    store.replace(makeAsset(AssetClass::crypto, "BTC", "CoinGecko", {{lastOf1969, 1}, {lateEvening, 2}}), false);
    RawDatabase raw(file);
    EXPECT_EQ(raw.text("SELECT group_concat(day, ' ') FROM daily_prices"), "-1 10");
    const auto saved = store.asset("Crypto:BTC");
    ASSERT_TRUE(saved);
    EXPECT_EQ(Dates::string(saved->bars[0].date), "1969-12-31");
    // Only the day number is stored, so each bar reads back at midnight UTC of its day.
    EXPECT_EQ(saved->bars[0].date, Date::fromUnixSeconds(-kDay));
    EXPECT_EQ(saved->bars[1].date, Date::fromUnixSeconds(10 * kDay));
}

TEST_F(HistoryStoreTest, ReadsComeBackInByteWiseIdOrder) {
    HistoryStore store(file);
    EXPECT_TRUE(store.allAssets().empty());
    // A missing id yields nullopt rather than an error.
    EXPECT_EQ(store.asset("Stocks:NONE"), std::nullopt);
    for (const auto& [category, symbol] : std::vector<std::pair<AssetClass, std::string>>{
             {AssetClass::stocks, "a"}, {AssetClass::stocks, "B"}, {AssetClass::crypto, "ZZ"}})
        store.replace(makeAsset(category, symbol, "Yahoo Finance", dailyBars(2)), false);
    std::vector<std::string> ids, metadataIDs;
    for (const auto& asset : store.allAssets()) ids.push_back(asset.id());
    for (const auto& asset : store.allMetadata()) {
        metadataIDs.push_back(asset.id());
        // allMetadata returns each asset without its bars.
        EXPECT_TRUE(asset.bars.empty());
    }
    // Byte-wise order: C comes before S, and uppercase B (0x42) before lowercase a (0x61), so
    // Stocks:B precedes Stocks:a.
    EXPECT_EQ(ids, (std::vector<std::string>{"Crypto:ZZ", "Stocks:B", "Stocks:a"}));
    EXPECT_EQ(metadataIDs, ids);
}

TEST_F(HistoryStoreTest, UndecodableMetadataFailsTheRead) {
    HistoryStore store(file);
    // An object with only a symbol fails to decode. The row is planted after the store opened, so
    // the store reads it from the file.
    RawDatabase(file).execute(R"(INSERT INTO assets VALUES('Stocks:X', '{"symbol":"X"}'))");
    // Every read path throws the JSON library's exception rather than skipping the bad row.
    EXPECT_THROW(store.asset("Stocks:X"), nlohmann::json::exception);
    EXPECT_THROW(store.allMetadata(), nlohmann::json::exception);
    EXPECT_THROW(store.allAssets(), nlohmann::json::exception);
}

TEST_F(HistoryStoreTest, StoredMetadataWithAFractionalCountFailsTheRead) {
    HistoryStore store(file);
    store.replace(makeAsset(AssetClass::stocks, "X", "Yahoo Finance", dailyBars(3)), false);
    // SQLite's json_set puts a non-integer where a count belongs; decoding must reject it rather
    // than truncate it.
    RawDatabase(file).execute(
        R"(UPDATE assets SET metadata = json_set(metadata, '$.skippedObservations', 1.75) WHERE id = 'Stocks:X')");
    EXPECT_THROW(store.asset("Stocks:X"), nlohmann::json::exception);
    EXPECT_THROW(store.allMetadata(), nlohmann::json::exception);
}

TEST_F(HistoryStoreTest, InvalidHistoriesAreRefusedBeforeTheDatabase) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // One message covers duplicate days, misordered days and any non-finite value.
    const char* unordered = "History must have unique ordered daily dates and finite price values.";
    auto demo = makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(3));
    demo.isDemo = true;
    auto sameDay = dailyBars(3);
    // Twelve hours after the first bar is still the same day, so two bars share a day.
    sameDay[1].date = sameDay[0].date.addingSeconds(12 * 3600);
    auto reversed = dailyBars(3);
    // Swapping the first and last bars puts the dates in descending order at both ends.
    std::swap(reversed[0], reversed[2]);
    auto nanVolume = dailyBars(3);
    nanVolume[2].volume = nan;
    auto infiniteClose = dailyBars(3);
    infiniteClose[0].close = std::numeric_limits<double>::infinity();
    auto nanOpen = dailyBars(3);
    nanOpen[1].open = nan;
    const struct {
        Asset asset;
        const char* message;
    } cases[] = {
        {demo, "Synthetic assets cannot be written to the real-data database."},
        {makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(1)), "At least two observations are required."},
        {makeAsset(AssetClass::stocks, "A", "Yahoo Finance", sameDay), unordered},
        {makeAsset(AssetClass::stocks, "A", "Yahoo Finance", reversed), unordered},
        {makeAsset(AssetClass::stocks, "A", "Yahoo Finance", nanVolume), unordered},
        {makeAsset(AssetClass::stocks, "A", "Yahoo Finance", infiniteClose), unordered},
        {makeAsset(AssetClass::stocks, "A", "Yahoo Finance", nanOpen), unordered},
    };
    HistoryStore store(file);
    const auto saved = makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(2));
    // A valid saved history, used to show that each refusal leaves it untouched.
    store.replace(saved, false);
    for (const auto& c : cases) {
        // Each case carries one fault, and its message names it. The check after it confirms
        // nothing was written.
        EXPECT_EQ(test::dataErrorOf([&] { store.replace(c.asset, false); }), c.message);
        EXPECT_EQ(store.asset("Stocks:A")->bars, saved.bars);
    }
    // An absent volume is fine.
    store.replace(makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(3)), false);
    EXPECT_EQ(store.asset("Stocks:A")->bars.size(), 3u);
}

TEST_F(HistoryStoreTest, ProtectedWritesMustCoverTheSavedHistory) {
    const char* truncated = "Provider returned a truncated history. Existing complete history preserved.";
    // Saved history is dailyBars(1000), days 0 to 999. A protected replacement must start no later
    // and end no earlier than that. Over the same span, 980 of 1000 bars pass and 979 fail.
    // dailyBars(1000, 1) runs days 1 to 1000, starting a day late; dailyBars(1100, -100) runs days
    // -100 to 999 and covers it.
    const struct {
        std::vector<PriceBar> bars;
        const char* message;
    } cases[] = {
        {subset(980), ""},
        {subset(979), truncated},
        {dailyBars(1000, 1), truncated},
        {dailyBars(1000, 0), ""},
        {dailyBars(1099, -100), truncated}, // one day short of the saved end despite more bars
        {dailyBars(1100, -100), ""},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder and store, so the saved history is the same 1000 bars
        // every time.
        test::TempDir caseDir;
        HistoryStore store(caseDir / "history.sqlite");
        store.replace(makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(1000)), true);
        const auto replacement = makeAsset(AssetClass::stocks, "A", "Yahoo Finance", c.bars);
        EXPECT_EQ(test::dataErrorOf([&] { store.replace(replacement, true); }), c.message) << c.bars.size();
        // On refusal the original 1000 bars must remain; on acceptance, the replacement's.
        const auto expected = std::string(c.message).empty() ? c.bars : dailyBars(1000);
        EXPECT_EQ(store.asset("Stocks:A")->bars, expected);
        // A refusal leaves no transaction open behind it.
        store.replace(makeAsset(AssetClass::stocks, "B", "Yahoo Finance", dailyBars(2)), true);
    }
}

// A stored asset from another source, with the provider symbol and fetch time that a repair is
// compared against.
Asset marketstackStock(int count) {
    auto asset = makeAsset(AssetClass::stocks, "AAPL", "Marketstack", dailyBars(count));
    asset.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
    asset.providerSymbol = "AAPL";
    asset.fetchedAt = Date{700'000'000};
    return asset;
}

// A repair candidate: Yahoo source, adjustment text naming a corporate-action repair, the same
// provider symbol, and a fetch time one second later than marketstackStock's.
Asset yahooRepair(std::vector<PriceBar> bars) {
    auto asset = makeAsset(AssetClass::stocks, "AAPL", "Yahoo Finance", std::move(bars));
    asset.adjustment = "Yahoo adjusted close \u00b7 corporate-action repair 2026-09-17";
    asset.providerSymbol = "AAPL";
    asset.fetchedAt = Date{700'000'001};
    return asset;
}

TEST_F(HistoryStoreTest, CorporateActionRepairMayReplaceAnotherSourceWithLooserCoverage) {
    const char* otherSource =
        "An asset from another source already exists under this symbol. Existing history preserved.";
    const char* truncated = "Provider returned a truncated history. Existing complete history preserved.";
    // Each variant changes one thing from the accepted 950-bar repair: fetch time absent or
    // earlier, provider symbol different or absent, or adjustment text differing by one character.
    auto noFetchDate = yahooRepair(subset(950));
    noFetchDate.fetchedAt.reset();
    auto otherProviderSymbol = yahooRepair(subset(950));
    otherProviderSymbol.providerSymbol = "AAPL.US";
    auto noProviderSymbol = yahooRepair(subset(950));
    noProviderSymbol.providerSymbol.reset();
    auto fetchedEarlier = yahooRepair(subset(950));
    fetchedEarlier.fetchedAt = Date{699'999'999};
    auto adjustmentOffByOne = yahooRepair(subset(950));
    adjustmentOffByOne.adjustment = "Yahoo adjusted close · corporate-action repair 2026-09-18";
    // The stored asset is written unprotected and the replacement protected. Coverage here is
    // looser than for a plain protected write: 950 of 1000 bars pass and 949 fail, and a start 92
    // days late passes while 93 fails.
    const struct {
        const char* name;
        Asset stored;
        Asset replacement;
        const char* message;
    } cases[] = {
        {"950 of 1000", marketstackStock(1000), yahooRepair(subset(950)), ""},
        {"949 of 1000", marketstackStock(1000), yahooRepair(subset(949)), truncated},
        {"starts 92 days late", marketstackStock(1000), yahooRepair(dailyBars(1000, 92)), ""},
        {"starts 93 days late", marketstackStock(1000), yahooRepair(dailyBars(1000, 93)), truncated},
        {"no fetch date", marketstackStock(1000), noFetchDate, otherSource},
        {"fetched earlier", marketstackStock(1000), fetchedEarlier, otherSource},
        {"other provider symbol", marketstackStock(1000), otherProviderSymbol, otherSource},
        {"no provider symbol", marketstackStock(1000), noProviderSymbol, otherSource},
        {"other adjustment", marketstackStock(1000), adjustmentOffByOne, otherSource},
        {"plain other source", makeAsset(AssetClass::stocks, "AAPL", "CSV import", dailyBars(10)),
         makeAsset(AssetClass::stocks, "AAPL", "Yahoo Finance", dailyBars(20)), otherSource},
    };
    for (const auto& c : cases) {
        test::TempDir caseDir;
        HistoryStore store(caseDir / "history.sqlite");
        store.replace(c.stored, false);
        // The message decides which source must remain: the replacement's on acceptance, the
        // stored one's on refusal.
        EXPECT_EQ(test::dataErrorOf([&] { store.replace(c.replacement, true); }), c.message) << c.name;
        EXPECT_EQ(store.asset("Stocks:AAPL")->source, std::string(c.message).empty() ? c.replacement.source
                                                                                        : c.stored.source)
            << c.name;
    }

    // An index is never repaired.
    auto storedIndex = marketstackStock(1000);
    // The same stored data and an otherwise accepted 950-bar repair, differing only in category.
    storedIndex.category = AssetClass::indexes;
    auto indexRepair = yahooRepair(subset(950));
    indexRepair.category = AssetClass::indexes;
    HistoryStore store(file);
    store.replace(storedIndex, false);
    EXPECT_EQ(test::dataErrorOf([&] { store.replace(indexRepair, true); }), otherSource);
}

TEST_F(HistoryStoreTest, UnprotectedWriteOverwritesEndsManagementAndMarksPersonal) {
    HistoryStore store(file);
    // A protected first write. personal_assets is emptied next, so the row seen later can only
    // come from the unprotected write.
    store.replace(makeAsset(AssetClass::stocks, "A", "Marketstack", dailyBars(500)), true);
    RawDatabase raw(file);
    // A shared revision for the asset, which the unprotected write must remove.
    raw.execute("INSERT INTO shared_revisions VALUES('Stocks:A', 'abc')");
    raw.execute("DELETE FROM personal_assets");

    // A different source and two bars after the saved end. A protected write would refuse this as
    // another source; an unprotected one replaces everything.
    store.replace(makeAsset(AssetClass::stocks, "A", "CSV import", dailyBars(2, 700)), false);
    const auto saved = store.asset("Stocks:A");
    EXPECT_EQ(saved->source, "CSV import");
    EXPECT_EQ(saved->bars, dailyBars(2, 700));
    EXPECT_EQ(raw.number("SELECT count(*) FROM shared_revisions"), 0);
    EXPECT_EQ(raw.text("SELECT asset_id FROM personal_assets"), "Stocks:A");
    // Only the two new rows remain, so the old 500 bars were deleted, not kept alongside.
    EXPECT_EQ(raw.number("SELECT count(*) FROM daily_prices"), 2);
}

TEST_F(HistoryStoreTest, FailureMidWriteRollsTheWholeAssetBack) {
    HistoryStore store(file);
    const auto saved = makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(4));
    store.replace(saved, false);
    RawDatabase raw(file);
    raw.execute("INSERT INTO shared_revisions VALUES('Stocks:A', 'rev1')");
    // The trigger makes SQLite abort the insert of any bar whose close is 13, failing the write
    // partway through.
    raw.execute("CREATE TRIGGER refuse AFTER INSERT ON daily_prices WHEN NEW.close = 13 "
                "BEGIN SELECT RAISE(ABORT, 'bar refused'); END");

    auto bars = dailyBars(6);
    // Only the last of six bars is refused, so the failure comes inside the write, not at its
    // start.
    bars[5].close = 13;
    auto replacement = makeAsset(AssetClass::stocks, "A", "CSV import", bars);
    replacement.name = "Renamed";
    // The store prefixes SQLite's message with "Local database: ".
    EXPECT_EQ(test::dataErrorOf([&] { store.replace(replacement, false); }), "Local database: bar refused");
    const auto kept = store.asset("Stocks:A");
    EXPECT_EQ(kept->name, saved.name);
    EXPECT_EQ(kept->bars, saved.bars);
    // The unprotected write would have removed this revision; its survival shows that deletion was
    // rolled back too.
    EXPECT_EQ(raw.text("SELECT revision FROM shared_revisions"), "rev1");

    // A second, read-only store on the same file: a write through it fails with SQLite's readonly
    // error.
    HistoryStore readOnly(file, true);
    EXPECT_EQ(test::dataErrorOf([&] { readOnly.replace(saved, false); }),
              "Local database: attempt to write a readonly database");
}

TEST_F(HistoryStoreTest, TwoStoresOnOneFileSeeEachOthersCommits) {
    HistoryStore first(file);
    HistoryStore second(file);
    first.replace(makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(5)), true);
    // The second store sees the first's commit without reopening.
    EXPECT_EQ(second.asset("Stocks:A")->bars.size(), 5u);
    second.replace(makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(6)), true);
    EXPECT_EQ(first.asset("Stocks:A")->bars.size(), 6u);
}

// A write waits for another connection's lock, and so does an open that switches a database kept without a
// write-ahead log to one, which SQLite refuses at once, while it holds a read lock of its own, rather than wait
// (two start-ups opening a new database at once). An error that an earlier call of the thread left in errno (a
// file system that refused an flock) is not taken for the lock's own refusal, which would end the wait at once.
TEST_F(HistoryStoreTest, WorkWaitsForALockWhateverAnEarlierCallLeftInErrno) {
    const struct {
        const char* name;
        bool rollbackJournal;
    } rows[] = {
        {"a write", false},
        {"an open that switches the journal", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = dir / row.name / "history.sqlite";
        // optional lets the journal row destroy the store and open it again inside the checked
        // block.
        std::optional<HistoryStore> store(std::in_place, path);
        if (row.rollbackJournal) {
            store.reset();
            // Switching the file back to a rollback journal means the next store open must switch
            // it to WAL again.
            RawDatabase(path).execute("PRAGMA journal_mode=DELETE");
        }
        RawDatabase holder(path);
        // holder takes the write lock; the thread below releases it after 200 ms.
        holder.execute("BEGIN IMMEDIATE");
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            holder.execute("COMMIT");
        });
        // A leftover errno that the store must not take for its lock's refusal.
        errno = ENOLCK;
        // Passes only if the open or the write waited for the COMMIT rather than failing.
        EXPECT_NO_THROW({
            if (!store) store.emplace(path);
            store->replace(makeAsset(AssetClass::stocks, "A", "Yahoo Finance", dailyBars(5)), true);
        });
        // Joined before the checks, so the lock is released in every case.
        release.join();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->asset("Stocks:A")->bars.size(), 5u);
    }
}

// A store opened for writing in a process of its own, where every fcntl lock is refused: prints the open's
// failure and, on the next line, how many milliseconds it took.
constexpr const char* kRefusedOpenVariable = "ORVANEL_LOCK_TEST_DATABASE";

void openWithLocksRefusedAsAChild() {
    const char* database = std::getenv(kRefusedOpenVariable);
    // In a normal run the variable is unset and the function returns at once.
    if (!database) return;
    const auto started = std::chrono::steady_clock::now();
    const auto error = test::dataErrorOf([&] { HistoryStore store(database); });
    const auto took = std::chrono::steady_clock::now() - started;
    // stderr carries the message, a newline and the elapsed whole milliseconds, which the parent
    // parses.
    std::cerr << error << '\n' << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    // Exits at once, so the child runs none of the test's own rows.
    std::exit(0);
}

// A lock that cannot be had fails with the lock call's own reason, or none. Where the system refuses every lock,
// an open for writing fails at once: a refusal is no holder to wait for. Where another connection of this process
// holds the lock, SQLite refuses it without asking the system, so no error that another call left is its reason.
TEST_F(HistoryStoreTest, ALockThatCannotBeHadFailsWithItsOwnReason) {
    // In the child copy spawned by the first row, this call does the work and exits.
    openWithLocksRefusedAsAChild();
    const struct {
        const char* name;
        std::function<std::pair<std::string, std::chrono::milliseconds>(const std::filesystem::path&)> fail;
        std::string reason; // after the file's name; empty: none
    } rows[] = {
        {"every lock refused by the system",
         [](const std::filesystem::path& path) {
             // The child's stderr is written here; its stdout goes to /dev/null.
             const auto errors = path.parent_path() / "child.err";
             // Fault injection makes every fcntl lock in the child fail with ENOLCK.
             auto environment = test::faultInjectionEnvironment("fcntl-lock=ENOLCK");
             environment.push_back(std::string(kRefusedOpenVariable) + "=" + path.string());
             EXPECT_EQ(test::exitStatus(test::spawnThisTest(environment, "/dev/null", errors)), 0);
             const auto output = test::readFile(errors);
             const auto end = output.find('\n');
             // Without a newline the child printed no duration, so the maximum time makes the
             // under-a-second check fail.
             if (end == std::string::npos) return std::pair(output, std::chrono::milliseconds::max());
             return std::pair(output.substr(0, end), std::chrono::milliseconds(std::stoll(output.substr(end + 1))));
         },
         ": No locks available"},
        {"a lock held by another connection of this process",
         [](const std::filesystem::path& path) {
             // A rollback journal, so the lock held by another connection of this process is
             // refused by SQLite itself.
             RawDatabase(path).execute("PRAGMA journal_mode=DELETE");
             RawDatabase holder(path);
             holder.execute("BEGIN IMMEDIATE");
             auto waiting = SqliteConnection::open(path, SQLITE_OPEN_READWRITE);
             // A 50 ms busy wait keeps this row's refusal well under the one-second bound.
             waiting.waitWhileBusy(std::chrono::milliseconds(50));
             const auto started = std::chrono::steady_clock::now();
             const auto error = test::dataErrorOf([&] { waiting.execute("BEGIN IMMEDIATE"); });
             return std::pair(error, std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started));
         },
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = dir / row.name / "history.sqlite";
        // A temporary store creates the file and schema, then closes before the row fails a lock
        // on it.
        HistoryStore{path};
        const auto [error, took] = row.fail(path);
        // The message names the file in curly quotes, then the row's reason or nothing.
        EXPECT_EQ(error, "Local database: database is locked (\u201c" + path.string() + "\u201d" + row.reason + ")");
        // Under a second shows neither refusal waited long for a lock.
        EXPECT_LT(took, std::chrono::seconds(1));
    }
}

} // namespace
} // namespace quorla
