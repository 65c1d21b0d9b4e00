#pragma once

#include "Store/Asset.hpp"

#include <filesystem>
#include <vector>

// The tool's input: the histories of a history database, or real CSV series.

// Every saved asset with its history, read-only.
std::vector<quorla::Asset> readHistoryDatabase(const std::filesystem::path& database);

// A series list (series.csv beside the tool's sources) names, per line, a CSV file of the market folder, its close
// column, and the category, symbol ("*" takes the file's symbol column) and name of the asset it holds.
std::vector<quorla::Asset> readMarketSeries(const std::filesystem::path& seriesList,
                                            const std::filesystem::path& marketDirectory);
