#pragma once

// The application benchmarks' universe: 1,000 assets made by block resampling of the real Dow Jones 30
// daily returns (tests/fixtures/market), 10 years of weekday bars by default (ORVANEL_BENCH_YEARS=25 for
// longer histories).

#include "../tests/Forecasting/ResampledUniverse.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace orvanel::bench {

inline constexpr int kGeneratedAssets = 1000;

inline std::vector<quorla::Asset> generatedAssets() {
    const char* years = std::getenv("ORVANEL_BENCH_YEARS");
    const auto returns = quorla::test::dowJonesLogReturns(std::string(ORVANEL_MARKET_DATA_DIR) +
                                                          "/DowJones30-stocks_1990-2001_close_long.csv");
    std::vector<quorla::Asset> assets;
    for (int i = 0; i < kGeneratedAssets; ++i)
        assets.push_back(quorla::test::resampledAsset(returns, static_cast<std::size_t>(i), years ? std::atoi(years) : 10));
    return assets;
}

} // namespace orvanel::bench
