#pragma once

// One analog window's shape and risk measures, written out the obvious way (a linear scan for the
// sampled path, explicit sums), as a reference for the library's fast computation.

#include "Store/PriceBar.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorla::test {

struct Plain {
    std::vector<double> shape;
    double annual = 0;
    double trend = 0;
    double roughness = 0;
    // Population deviation of the path's logarithms, before any floor.
    double logDeviation = 0;
};

inline Plain plainWindow(const std::vector<PriceBar>& bars, std::size_t s, std::size_t e) {
    Plain plain;
    const double span = bars[e].date.secondsSince(bars[s].date);
    std::vector<double> logs;
    std::size_t chosen = s; // the instants only move forward
    for (int m = 0; m < 49; ++m) {
        const Date instant = bars[s].date.addingSeconds(span * m / 48);
        while (chosen < e && bars[chosen + 1].date <= instant) ++chosen;
        logs.push_back(std::log(bars[chosen].close / bars[s].close));
    }
    double mean = 0;
    for (const double l : logs) mean += l / 49;
    double variance = 0;
    for (const double l : logs) variance += (l - mean) * (l - mean) / 49;
    plain.logDeviation = std::sqrt(variance);
    for (const double l : logs) plain.shape.push_back((l - mean) / std::max(plain.logDeviation, 1e-6));

    std::vector<double> returns;
    for (std::size_t j = s + 1; j <= e; ++j) returns.push_back(std::log(bars[j].close / bars[j - 1].close));
    double returnMean = 0;
    for (const double r : returns) returnMean += r / static_cast<double>(returns.size());
    double returnVariance = 0;
    for (const double r : returns) returnVariance += (r - returnMean) * (r - returnMean);
    returnVariance /= static_cast<double>(returns.size() - 1);
    const double years = std::max(bars[e].date.secondsSince(bars[s].date) / 31'557'600, 0.001);
    plain.annual = std::max(std::sqrt(returnVariance * static_cast<double>(returns.size()) / years), 0.01);
    plain.trend = std::clamp(std::log(bars[e].close / bars[s].close) / (plain.annual * std::sqrt(years)), -4.0, 4.0);
    double jumps = 0;
    for (std::size_t j = 1; j < 49; ++j) jumps += std::pow(plain.shape[j] - plain.shape[j - 1], 2);
    plain.roughness = std::sqrt(jumps) / 48;
    return plain;
}

} // namespace quorla::test
