#pragma once

#include "Forecasting/CrossAssetPatterns.hpp"
#include "Forecasting/PatternResult.hpp"
#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"
#include "Support/Cancellation.hpp"

#include <map>
#include <memory>
#include <vector>

namespace quorla {

// The analog libraries of one screening run, one per look-back that some asset can use, each built
// from the whole pool; read-only afterwards and queried concurrently.
class ClosestPatternBank {
public:
    ClosestPatternBank(const std::vector<Asset>& assets, Horizon lookback, Horizon forecast,
                       CancellationToken cancellation = {});
    ClosestPatternBank(const std::vector<std::shared_ptr<const Asset>>& assets, Horizon lookback, Horizon forecast,
                       CancellationToken cancellation = {});

    // The complete five-closest result of one asset.
    PatternResult match(const Asset& target, MatchScope scope, CancellationToken cancellation = {}) const;

    const std::map<Horizon, CrossAssetPatterns>& banks() const { return banks_; }
    Horizon requested() const { return requested_; }
    Horizon forecast() const { return forecast_; }

private:
    void build(const std::vector<std::shared_ptr<const Asset>>& assets, const CancellationToken& cancellation);
    // The asset's own trailing clean path, without analogs.
    PatternResult observedOnly(const Asset& target) const;

    std::map<Horizon, CrossAssetPatterns> banks_;
    Horizon requested_;
    Horizon forecast_;
};

} // namespace quorla
