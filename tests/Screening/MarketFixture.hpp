#pragma once

// Reads the real daily series under tests/fixtures/market into bars. Header-only so the screening
// benchmark can read the same files.

#include "Store/Dates.hpp"
#include "Store/PriceBar.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorla::test {

// The closing series of a "date,…" CSV keyed by column ("close", "gold", "silver"), or of a
// "symbol,date,close" CSV keyed by symbol.
inline std::map<std::string, std::vector<PriceBar>> readMarketSeries(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    const auto split = [](const std::string& text) {
        std::vector<std::string> cells;
        std::string cell;
        for (std::stringstream fields(text); std::getline(fields, cell, ',');) cells.push_back(cell);
        return cells;
    };
    std::string line;
    std::getline(in, line);
    const auto header = split(line);
    const bool bySymbol = !header.empty() && header[0] == "symbol";
    const std::size_t dateColumn = bySymbol ? 1 : 0;

    std::map<std::string, std::vector<PriceBar>> series;
    while (std::getline(in, line)) {
        const auto cells = split(line);
        if (cells.size() != header.size()) continue;
        const auto date = Dates::parse(cells[dateColumn]);
        if (!date) continue;
        for (std::size_t column = dateColumn + 1; column < header.size(); ++column) {
            const auto& name = header[column];
            if (name != "close" && name != "gold" && name != "silver") continue;
            series[bySymbol ? cells[0] : name].push_back(PriceBar{*date, std::stod(cells[column])});
        }
    }
    return series;
}

inline std::vector<PriceBar> readMarketCloses(const std::filesystem::path& file) {
    auto series = readMarketSeries(file);
    return series.at("close");
}

} // namespace quorla::test
