#pragma once

#include "Store/Asset.hpp"
#include "Store/Dates.hpp"

#include <functional>
#include <string>

namespace quorla::test {

inline Date day(const char* text) { return *Dates::parse(text); }

// One bar per calendar day from `first`, `count` bars, closes from `close(i)`.
inline Asset dailyAsset(AssetClass category, Date first, int count, const std::function<double(int)>& close,
                        std::string symbol = "TEST") {
    std::vector<PriceBar> bars;
    for (int i = 0; i < count; ++i) bars.push_back({first.addingSeconds(i * Dates::kSecondsPerDay), close(i)});
    return Asset(symbol, symbol + " name", category, "USD", std::move(bars), "Test", "Close", false);
}

} // namespace quorla::test
