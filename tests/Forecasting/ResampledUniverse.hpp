#pragma once

// A universe of synthetic daily histories made by block resampling of the real Dow Jones 30 daily log
// returns (tests/fixtures/market), each asset with its own volatility scale, on weekday dates ending
// 2024-12-31. Deterministic on every platform. Header-only so the benchmarks build the same universe.

#include "../Screening/MarketFixture.hpp"
#include "Store/Asset.hpp"
#include "Store/Dates.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quorla::test {

// SplitMix64: the same numbers on every platform and compiler.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

inline std::vector<std::vector<double>> dowJonesLogReturns(const std::string& file) {
    std::vector<std::vector<double>> series;
    for (const auto& [symbol, bars] : readMarketSeries(file)) {
        std::vector<double> returns;
        for (std::size_t i = 1; i < bars.size(); ++i) returns.push_back(std::log(bars[i].close / bars[i - 1].close));
        series.push_back(std::move(returns));
    }
    return series;
}

// Weekdays from `years` before 2024-12-31 through that day.
inline std::vector<Date> weekdays(int years) {
    const Date last = *Dates::parse("2024-12-31");
    const auto first = Dates::dayNumber(Dates::month(last, -12 * years)) - 7;
    std::vector<Date> dates;
    for (auto day = first; day <= Dates::dayNumber(last); ++day)
        if (const auto weekday = ((day % 7) + 11) % 7; weekday != 0 && weekday != 6) dates.push_back(Dates::fromDayNumber(day));
    return dates;
}

// Asset i is "S0000" + i, a stock of `years` years of weekday closes.
inline Asset resampledAsset(const std::vector<std::vector<double>>& returns, std::size_t i, int years) {
    constexpr std::size_t kBlock = 21;
    const auto dates = weekdays(years);
    SplitMix random{0x5EED0000 + i};
    const double scale = 0.6 + random.unit();
    std::vector<PriceBar> bars;
    bars.reserve(dates.size());
    double close = 20 + 180 * random.unit();
    while (bars.size() < dates.size()) {
        const auto& series = returns[random.next() % returns.size()];
        const std::size_t offset = random.next() % (series.size() - kBlock);
        for (std::size_t k = 0; k < kBlock && bars.size() < dates.size(); ++k) {
            bars.push_back(PriceBar{dates[bars.size()], close});
            close *= std::exp(scale * series[offset + k]);
        }
    }
    std::string symbol = std::to_string(i);
    symbol = "S" + std::string(symbol.size() < 4 ? 4 - symbol.size() : 0, '0') + symbol;
    return Asset(symbol, "Synthetic " + symbol, AssetClass::stocks, "USD", std::move(bars), "Benchmark", "resampled",
                 false);
}

} // namespace quorla::test
