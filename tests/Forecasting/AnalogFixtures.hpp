#pragma once

// Small builders of assets and daily histories for the analog-search tests.

#include "Forecasting/Match.hpp"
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

// An analog whose window ends at `end` and whose outcome runs to `futureEnd`.
inline Match analog(std::vector<double> forwardPath, double distance = 1, Date end = day("2010-01-04"),
                    Date futureEnd = day("2010-04-04"), double riskScale = 1) {
    return Match(Dates::month(end, -12), end, futureEnd, 100 / (1 + distance), distance, {1, 1.1}, std::move(forwardPath),
                 "Stocks:X", "X", "X name", AssetClass::stocks, riskScale, std::nullopt);
}

// The thirty Dow Jones stocks of 1990-2001, in symbol order.
inline std::vector<Asset> dowJones30() {
    std::vector<Asset> assets;
    for (auto& [symbol, bars] : readMarketSeries(fixturePath("market/DowJones30-stocks_1990-2001_close_long.csv")))
        assets.push_back(makeAsset(symbol, std::move(bars)));
    return assets;
}

} // namespace quorla::test
