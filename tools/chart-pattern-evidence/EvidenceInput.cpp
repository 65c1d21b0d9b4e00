/*
 * Reads the chart-pattern tool's input: either every asset of a history database, or assets built
 * from CSV files. Each line of a series list names one CSV file and the column to read from it.
 * Each file's rows become price bars, grouped under the list's fixed symbol or under the file's
 * own symbol column. Fields are split on every comma with no quoting, and every file's first row
 * is taken as its header.
 */
#include "EvidenceInput.hpp"

#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using quorla::DataError;

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) result.push_back(field);
    // getline drops a final empty field, so a trailing comma adds it back: "a,b," gives three
    // fields, the last one empty.
    if (!line.empty() && line.back() == ',') result.emplace_back();
    return result;
}

std::vector<std::vector<std::string>> rows(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw DataError::invalid("Cannot read " + file.string());
    std::vector<std::vector<std::string>> result;
    std::string line;
    while (std::getline(in, line)) {
        // A trailing CR is stripped so that CRLF files parse the same way, and blank lines are
        // skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) result.push_back(fields(line));
    }
    if (result.empty()) throw DataError::invalid("Empty file " + file.string());
    return result;
}

std::size_t columnIndex(const std::vector<std::string>& header, const std::string& name,
                        const std::filesystem::path& file) {
    // The first column with exactly that name wins, and the match is case sensitive.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
    throw DataError::invalid("No column " + name + " in " + file.string());
}

} // namespace

std::vector<quorla::Asset> readHistoryDatabase(const std::filesystem::path& database) {
    // The existence check comes first, so a missing database is reported by its path.
    if (!std::filesystem::exists(database)) throw DataError::invalid("No database at " + database.string());
    return quorla::HistoryStore(database, true).allAssets();
}

std::vector<quorla::Asset> readMarketSeries(const std::filesystem::path& seriesList,
                                            const std::filesystem::path& marketDirectory) {
    std::vector<quorla::Asset> assets;
    const auto list = rows(seriesList);
    for (std::size_t line = 1; line < list.size(); ++line) {
        const auto& entry = list[line];
        if (entry.size() != 5) throw DataError::invalid("Series line " + std::to_string(line + 1) + " needs 5 fields");
        const auto& [file, column, categoryText, symbol, name] =
            std::tie(entry[0], entry[1], entry[2], entry[3], entry[4]);
        const auto category = quorla::fromRawValue<quorla::AssetClass>(categoryText);
        if (!category) throw DataError::invalid("Unknown category " + categoryText);

        const auto path = marketDirectory / file;
        const auto table = rows(path);
        const std::size_t dateColumn = columnIndex(table[0], "date", path);
        const std::size_t closeColumn = columnIndex(table[0], column, path);
        const bool perRowSymbol = symbol == "*";
        // With a fixed symbol, the symbol column is never read, so index 0 here is not used.
        const std::size_t symbolColumn = perRowSymbol ? columnIndex(table[0], "symbol", path) : 0;

        // Long files hold several symbols; they keep the order in which they first appear.
        std::map<std::string, std::size_t> slot;
        for (std::size_t r = 1; r < table.size(); ++r) {
            const auto& row = table[r];
            const auto date = quorla::Dates::parse(row.at(dateColumn));
            if (!date) throw DataError::invalid("Bad date in " + path.string() + " line " + std::to_string(r + 1));
            const std::string rowSymbol = perRowSymbol ? row.at(symbolColumn) : symbol;
            // slot maps each symbol to its index in assets. It is declared anew for each file, so
            // the same symbol in two files gives two separate assets.
            auto [it, added] = slot.try_emplace(rowSymbol, assets.size());
            if (added) {
                // Per-row symbols get the list's name followed by the symbol: name "Members" and
                // symbol XYZ give "Members XYZ".
                const std::string title = perRowSymbol ? name + " " + rowSymbol : name;
                assets.emplace_back(rowSymbol, title, *category, "USD", std::vector<quorla::PriceBar>{},
                                    "Market data fixtures", "As published", false);
            }
            // Bars are appended in file order, with no sorting or duplicate check. at() throws on
            // a short row and std::stod on a close that is not a number.
            assets[it->second].bars.push_back({*date, std::stod(row.at(closeColumn))});
        }
    }
    return assets;
}
