#pragma once

// Small builders of assets and daily histories for the analog-search tests.

#include "Screening/MarketFixture.hpp"
#include "Store/Asset.hpp"
#include "Store/Dates.hpp"
#include "support/TestSupport.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace quorla::test {

inline Date day(const char* text) { return *Dates::parse(text); }

inline Asset makeAsset(std::string symbol, std::vector<PriceBar> bars, AssetClass category = AssetClass::stocks) {
    return Asset(symbol, symbol + " name", category, "USD", std::move(bars), "Test", "close", false);
}

// One bar per calendar day from `first`, closes given by position.
inline std::vector<PriceBar> dailyBars(Date first, std::size_t count, const std::function<double(std::size_t)>& close) {
    std::vector<PriceBar> bars;
    bars.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        bars.push_back(PriceBar{first.addingSeconds(static_cast<double>(i) * 86400), close(i)});
    return bars;
}

// A smooth but not flat series, different for every seed.
inline double wave(std::size_t i, double seed) {
    const double t = static_cast<double>(i);
    return 100 * std::exp(0.0004 * seed * t + 0.05 * std::sin(t / (7 + seed)) + 0.03 * std::cos(t / (3 + seed / 2)));
}

// The thirty Dow Jones stocks of 1990-2001, in symbol order.
inline std::vector<Asset> dowJones30() {
    std::vector<Asset> assets;
    for (auto& [symbol, bars] : readMarketSeries(fixturePath("market/DowJones30-stocks_1990-2001_close_long.csv")))
        assets.push_back(makeAsset(symbol, std::move(bars)));
    return assets;
}

} // namespace quorla::test
