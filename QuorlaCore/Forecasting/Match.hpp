#pragma once

#include "Forecasting/StrictMatchMetrics.hpp"
#include "Store/AssetClass.hpp"
#include "Support/Date.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorla {

// One historical analog window and what followed it. Paths are relative prices: the historical
// path to the close at `start`, the forward path to the close at `end`.
struct Match {
    Date start;
    Date end;
    Date futureEnd;
    double similarity = 0;
    double distance = 0;
    std::vector<double> historicalPath;
    std::vector<double> forwardPath;
    std::string assetID;
    std::string symbol;
    std::string name;
    std::optional<AssetClass> category;
    double riskScale = 1;
    std::optional<StrictMatchMetrics> strictMetrics;

    Match(Date start, Date end, Date futureEnd, double similarity, double distance, std::vector<double> historicalPath,
          std::vector<double> forwardPath, std::string assetID, std::string symbol, std::string name,
          std::optional<AssetClass> category, double riskScale, std::optional<StrictMatchMetrics> strictMetrics);

    // "<assetID>:<unix seconds of start>:<unix seconds of end>"; rows and chart series are keyed by it.
    std::string id() const;
    // Last forward value minus 1; 0 without a forward path.
    double projectedReturn() const;
    // The window rescaled so that it ends at `price`; empty unless its last value is positive.
    std::vector<double> history(double rebasedTo) const;
    // The outcome starting at `price`.
    std::vector<double> projection(double from) const;
};

// Analogs whose outcome periods do not overlap, counted in order of window end.
std::int64_t distinctOutcomePeriods(std::span<const Match> matches);

} // namespace quorla
