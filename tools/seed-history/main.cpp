// Builds the seed history database that the application installs on first start, from the real daily
// series in data/seed, through the same CSV import and history store that a user's import goes through.
//
//   seed-history --data <folder> --output <seed-history.sqlite>

#include "Acquisition/CSVHistory.hpp"
#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace quorla;

namespace {

// Reads each seed series out of its CSV file as "date,close" text and parses that text with
// CSVHistory into the bars of an Asset. It then writes every asset into a staging HistoryStore,
// clears personal_assets, sets the journal mode to DELETE and vacuums, and finally renames the
// staging file onto the output. Six single-series files come from seedSeries. The Dow stock file
// is split by its symbol column into one history per ticker in dowStockNames. Any failure ends
// main with exit code 1 before the rename, so the output path is left as it was.
constexpr const char* kUnadjusted = "Unadjusted close";

// One seed asset: where its closes are and what it is.
struct SeedSeries {
    // Relative to the --data folder; seedAssets joins it as data / series.file.
    const char* file;
    const char* closeColumn; // the column that holds this asset's closes
    Asset identity;          // everything but the bars
};

// Bars start empty and are filled in later by withHistory; providerSymbol stays nullopt unless one
// such as "^GSPC" is passed.
Asset identity(const char* symbol, const char* name, AssetClass category, const char* currency, const char* source,
               const char* adjustment, std::optional<std::string> providerSymbol = std::nullopt) {
    Asset asset(symbol, name, category, currency, {}, source, adjustment, false);
    asset.providerSymbol = std::move(providerSymbol);
    return asset;
}

std::vector<SeedSeries> seedSeries() {
    using enum AssetClass;
    // Shared by the GOLD and SILVER entries, which read the same file.
    const char* goldSilver = "Index-scaled (gold = 100 on 1977-12-30), not USD";
    // The gold/silver file appears twice, once per value column, because closeTexts extracts a
    // single value column per call.
    return {
        {"SP500-index_2000-2020_ohlcv.csv", "close",
         identity("SPX", "S&P 500", indexes, "USD", "Yahoo Finance", kUnadjusted, "^GSPC")},
        {"DJIA_1980-2012_close.csv", "close",
         identity("DJI", "Dow Jones Industrial Average", indexes, "USD", "R package AER (DJIA8012)",
                  "Unadjusted close; holidays carry the previous close")},
        {"NYSE-composite_1990-2005_close.csv", "close",
         identity("NYA", "NYSE Composite", indexes, "USD", "R package AER (NYSESW)", kUnadjusted)},
        {"MSCI-Switzerland_1994-2012_close.csv", "close",
         identity("MSCI-CH", "MSCI Switzerland", indexes, "Index points", "R package AER (MSCISwitzerland)",
                  kUnadjusted)},
        {"Gold-Silver_1977-2012_index-scaled.csv", "gold",
         identity("GOLD", "Gold · index-scaled, not USD", commodities, "Index", "R package AER (GoldSilver)",
                  goldSilver)},
        {"Gold-Silver_1977-2012_index-scaled.csv", "silver",
         identity("SILVER", "Silver · index-scaled, not USD", commodities, "Index", "R package AER (GoldSilver)",
                  goldSilver)},
    };
}

// The 30 Dow Jones stocks of the fBasics series (its 2001 membership), by ticker.
const std::map<std::string, std::string>& dowStockNames() {
    // Built on the first call; seedAssets walks it in key order, so the stocks reach the store
    // sorted by ticker.
    static const std::map<std::string, std::string> names{
        {"AA", "Alcoa"}, {"AXP", "American Express"}, {"BA", "Boeing"}, {"C", "Citigroup"},
        {"CAT", "Caterpillar"}, {"DD", "DuPont"}, {"DIS", "Walt Disney"}, {"EK", "Eastman Kodak"},
        {"GE", "General Electric"}, {"GM", "General Motors"}, {"HD", "Home Depot"}, {"HON", "Honeywell"},
        {"HWP", "Hewlett-Packard"}, {"IBM", "IBM"}, {"INTC", "Intel"}, {"IP", "International Paper"},
        {"JNJ", "Johnson & Johnson"}, {"JPM", "J.P. Morgan Chase"}, {"KO", "Coca-Cola"}, {"MCD", "McDonald's"},
        {"MMM", "3M"}, {"MO", "Philip Morris"}, {"MRK", "Merck & Co."}, {"MSFT", "Microsoft"},
        {"PG", "Procter & Gamble"}, {"SBC", "SBC Communications"}, {"T", "AT&T"}, {"UTX", "United Technologies"},
        {"WMT", "Wal-Mart Stores"}, {"XOM", "Exxon Mobil"}};
    return names;
}
constexpr const char* kDowStocksFile = "DowJones30-stocks_1990-2001_close_long.csv";

std::string readText(const std::filesystem::path& file) {
    // Binary mode reads the bytes without newline translation, and the whole file is held in
    // memory; a failed open throws DataError.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw DataError::invalid("Cannot read " + file.string());
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Exact, case-sensitive match on the header; the first matching index wins, and no match throws
// DataError naming the file.
std::size_t column(const std::vector<std::string>& header, const std::string& name, const std::string& file) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
    throw DataError::invalid("No column " + name + " in " + file);
}

// "date,close" text of one column of a file, optionally only the rows whose `keyColumn` holds `key`,
// so that every seed history is read by the same CSV import a user's file goes through.
std::map<std::string, std::string> closeTexts(const std::filesystem::path& file, const std::string& valueColumn,
                                              const std::string& keyColumn = "") {
    const auto records = CSVHistory::tokenize(readText(file));
    if (records.empty()) throw DataError::invalid("Empty file " + file.string());
    const auto date = column(records[0], "date", file.string());
    const auto value = column(records[0], valueColumn, file.string());
    // Without a key column every row belongs to one series, filed under the empty key.
    const std::size_t key = keyColumn.empty() ? date : column(records[0], keyColumn, file.string());
    std::map<std::string, std::string> texts;
    for (std::size_t row = 1; row < records.size(); ++row) {
        const auto& record = records[row];
        // Every row must have as many fields as the header, which keeps the record[date],
        // record[value] and record[key] lookups in range.
        if (record.size() != records[0].size()) throw DataError::invalid("Ragged row in " + file.string());
        // For example, with keyColumn "symbol", a row for AA dated 2001-01-02 with close 35.1
        // appends "2001-01-02,35.1" to texts["AA"].
        auto& text = texts[keyColumn.empty() ? std::string() : record[key]];
        // The header line is written once, the first time a key is seen.
        if (text.empty()) text = "date,close\n";
        text += record[date] + "," + record[value] + "\n";
    }
    return texts;
}

// Takes the asset by value, so the copy from seedSeries gains bars. A parse error is rethrown with
// the asset id prefixed, so the message names the failing series.
Asset withHistory(Asset asset, const std::string& csvText) {
    try {
        asset.bars = CSVHistory::parse(csvText).bars;
    } catch (const DataError& error) {
        throw DataError::invalid(asset.id() + ": " + error.what());
    }
    return asset;
}

std::vector<Asset> seedAssets(const std::filesystem::path& data) {
    std::vector<Asset> assets;
    for (const auto& series : seedSeries())
        assets.push_back(withHistory(series.identity, closeTexts(data / series.file, series.closeColumn).at("")));
    // The stock file is tokenized once and split by symbol; symbols missing from dowStockNames are
    // never read out of the map.
    const auto stocks = closeTexts(data / kDowStocksFile, "close", "symbol");
    for (const auto& [symbol, name] : dowStockNames()) {
        const auto text = stocks.find(symbol);
        if (text == stocks.end()) throw DataError::invalid("No rows for " + symbol + " in " + kDowStocksFile);
        assets.push_back(withHistory(identity(symbol.c_str(), name.c_str(), AssetClass::stocks, "USD",
                                              "R package fBasics (DowJones30)", "Split-adjusted close"),
                                     text->second));
    }
    return assets;
}

// A shipped seed is one self-contained file that opens read-only from an install, and its histories
// are nobody's personal imports (so a later shared release may replace them).
void finalise(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // No create flag is passed, so this only opens the existing staging file and fails if it is
    // absent.
    const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* message = nullptr;
    const int executed =
        opened == SQLITE_OK
            ? sqlite3_exec(db, "DELETE FROM personal_assets; PRAGMA journal_mode=DELETE; VACUUM;", nullptr, nullptr,
                           &message)
            : opened;
    // Prefers the exec error text, then the connection's error, and falls back to "cannot open"
    // when no handle was returned.
    const std::string reason = message ? message : db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_free(message);
    sqlite3_close(db);
    if (executed != SQLITE_OK) throw DataError::invalid("Cannot finish the seed database: " + reason);
}

void build(const std::filesystem::path& data, const std::filesystem::path& output) {
    // All input is parsed before anything on disk changes, so a bad CSV fails before a staging
    // file exists.
    const auto assets = seedAssets(data);
    std::filesystem::create_directories(output.parent_path());
    // Building under "<output>.building" keeps a half-written database away from the output path;
    // stale staging files and their -wal/-shm side files are removed first.
    const auto staging = std::filesystem::path(output.string() + ".building");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(staging.string() + suffix);
    std::size_t bars = 0;
    {
        HistoryStore store(staging);
        for (const auto& asset : assets) {
            store.replace(asset, false);
            // Counted only for the summary line printed at the end.
            bars += asset.bars.size();
        }
    }
    finalise(staging);
    // Reached only after finalise succeeds.
    std::filesystem::rename(staging, output);
    std::cout << "seed-history: " << assets.size() << " assets, " << bars << " daily closes in " << output.string()
              << "\n";
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path data, output;
    // Arguments are read as flag/value pairs. An unknown flag is skipped together with its value,
    // a trailing flag with no value is ignored, and a repeated flag keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--data") data = argv[i + 1];
        else if (flag == "--output") output = argv[i + 1];
    }
    // Exit code 2 marks a usage error, kept apart from 1 for a failed build.
    if (data.empty() || output.empty()) {
        std::cerr << "usage: seed-history --data <folder> --output <seed-history.sqlite>\n";
        return 2;
    }
    try {
        build(data, output);
    } catch (const std::exception& error) {
        std::cerr << "seed-history: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
