#pragma once

#include "Store/Asset.hpp"
#include "Store/PriceBar.hpp"
#include "Support/Date.hpp"

#include <optional>
#include <vector>

namespace quorla {

// Broad-market states of the S&P 500 index: twelve-month trend and recent volatility per bar.
struct StrictMarketContext {
    struct State {
        double trend = 0;
        double volatility = 0.01;

        // Same side of zero (0 counts as positive) and volatilities within a factor of 1.75.
        bool agrees(const State& other) const;

        friend bool operator==(const State&, const State&) = default;
    };

    std::vector<PriceBar> bars;
    std::vector<std::optional<State>> states;

    StrictMarketContext() = default;
    explicit StrictMarketContext(const Asset* index);
    explicit StrictMarketContext(const std::optional<Asset>& index)
        : StrictMarketContext(index ? &*index : nullptr) {}

    // The state of the last bar on or before `date`, when that bar is less than 7 days before it.
    std::optional<State> at(Date date) const;
};

} // namespace quorla
