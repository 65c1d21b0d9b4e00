#pragma once

#include "Forecasting/AnalogSearchBatch.hpp"
#include "Forecasting/CrossAssetPatterns.hpp"
#include "Forecasting/PatternResult.hpp"
#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"
#include "Support/Cancellation.hpp"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <utility>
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

    // Many targets scored at once, each in the library of its own look-back.
    struct Batch {
        std::vector<const Asset*> targets;
        std::map<Horizon, AnalogSearchBatch> searches;
        // Per target, its search and its position there; none without a library for its look-back.
        std::vector<std::pair<const AnalogSearchBatch*, std::size_t>> positions;
        // Per target, the look-back it can use; none for a stablecoin.
        std::vector<std::optional<Horizon>> lookbacks;
    };

    // The complete five-closest result of one asset.
    PatternResult match(const Asset& target, MatchScope scope, CancellationToken cancellation = {}) const;

    // Scores every target against its library on every core; `targets` must outlive the batch.
    Batch search(std::vector<const Asset*> targets, MatchScope scope, CancellationToken cancellation = {},
                 ShapeKernel::Variant variant = ShapeKernel::widest()) const;
    // The same result as match() for one target of the batch.
    PatternResult match(const Batch& batch, std::size_t target, CancellationToken cancellation = {}) const;

    const std::map<Horizon, CrossAssetPatterns>& banks() const { return banks_; }
    Horizon requested() const { return requested_; }
    Horizon forecast() const { return forecast_; }

private:
    void build(const std::vector<std::shared_ptr<const Asset>>& assets, const CancellationToken& cancellation);
    // The result of a target that is not a stablecoin, searched in the library of `lookback` when there is one.
    PatternResult matched(const Asset& target, std::optional<Horizon> lookback,
                          const std::function<PatternResult(const CrossAssetPatterns&)>& compare) const;
    // The asset's own trailing clean path, without analogs.
    PatternResult observedOnly(const Asset& target) const;

    std::map<Horizon, CrossAssetPatterns> banks_;
    Horizon requested_;
    Horizon forecast_;
};

} // namespace quorla
