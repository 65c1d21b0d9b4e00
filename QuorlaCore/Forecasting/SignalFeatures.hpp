#pragma once

#include "Store/Asset.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quorla::SignalFeatures {

inline constexpr std::size_t kCount = 30;
// Position of "vol12", which also scales the calibrated bands.
inline constexpr std::size_t kVol12Index = 9;

// The signal model's vocabulary, in vector order.
inline constexpr std::array<std::string_view, kCount> names{
    "r1",          "r3",           "r6",          "r12",          "growth3",          "growth5",
    "growth10",    "vol1",         "vol3",        "vol12",        "vol_ratio",        "drawdown12",
    "ma3",         "ma12",         "momentum12_ex1", "log_age",   "has3y",            "has5y",
    "has10y",      "stock",        "index",       "crypto",       "commodity",        "market_r3",
    "market_r12",  "market_vol3",  "market_drawdown12", "relative_r3", "relative_r12", "market_missing",
};

// The 30 features of `target` at its last bar, each within −5…5; none when its last twelve months do not
// qualify. `market` (nullable) is evaluated at the target's date; a market that does not qualify counts as missing.
std::optional<std::vector<double>> make(const Asset& target, const Asset* market);

} // namespace quorla::SignalFeatures
