#pragma once

#include "Forecasting/CrossAssetPatterns.hpp"
#include "Forecasting/ShapeKernel.hpp"
#include "Store/Asset.hpp"
#include "Store/MatchScope.hpp"
#include "Support/Cancellation.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorla {

// The search of many targets in one library at once: each peer's windows are scored against blocks of
// targets while they sit in the cache, on every core, and only what a target's search keeps of a peer
// is stored (its counted windows and its best window by shape, and by score unless shape only). The
// comparison of each target then merges instruments and ranks exactly as the search of one target. A
// strict batch keeps instead each peer's strict measurements and selections for each target.
class AnalogSearchBatch {
public:
    // `targets` must outlive the batch. `threads` 0 uses every core.
    AnalogSearchBatch(const CrossAssetPatterns& library, std::vector<const Asset*> targets, MatchScope scope,
                      bool shapeOnly, CancellationToken cancellation = {},
                      ShapeKernel::Variant variant = ShapeKernel::widest(), unsigned threads = 0);
    // The strict search of the targets under the given policies: what each peer gives each target.
    AnalogSearchBatch(const CrossAssetPatterns& library, std::vector<const Asset*> targets, MatchScope scope,
                      std::vector<StrictPatternPolicy> policies, CancellationToken cancellation = {},
                      ShapeKernel::Variant variant = ShapeKernel::widest(), unsigned threads = 0);

    std::size_t size() const { return targets_.size(); }
    const Asset& target(std::size_t position) const { return *targets_[position]; }
    // None when the target cannot be searched.
    const std::optional<CrossAssetPatterns::TargetQuery>& query(std::size_t position) const {
        return queries_[position];
    }
    MatchScope scope() const { return scope_; }
    bool shapeOnly() const { return shapeOnly_; }
    // True when a stop request ended the scoring early; its entries are then incomplete.
    bool cancelled() const { return cancelled_; }
    CrossAssetPatterns::PeerBest best(std::size_t target, std::size_t history) const;
    const std::vector<StrictPatternPolicy>& policies() const { return policies_; }
    const CrossAssetPatterns::StrictPeer& strict(std::size_t target, std::size_t history) const {
        return strict_[history * targets_.size() + target];
    }

private:
    struct Slot {
        double distance = 0;
        std::int32_t candidate = -1;
        std::int32_t counted = 0;
    };
    struct Block;

    // Each target's query, and its strict side in a strict search.
    void prepare(const CrossAssetPatterns& library, bool strict, unsigned threads);
    void run(const CrossAssetPatterns& library, const CancellationToken& cancellation, ShapeKernel::Variant variant,
             unsigned threads);
    // One peer history against one block of targets.
    void score(const CrossAssetPatterns& library, const Block& block, std::size_t history,
               ShapeKernel::Variant variant, std::vector<double>& dots);

    std::vector<const Asset*> targets_;
    std::vector<std::optional<CrossAssetPatterns::TargetQuery>> queries_;
    MatchScope scope_;
    bool shapeOnly_;
    std::vector<StrictPatternPolicy> policies_;
    // The strict side of each target's query; none when the search is not strict or the target is flat.
    std::vector<std::optional<CrossAssetPatterns::StrictQuery>> strictQueries_;
    bool cancelled_ = false;
    // History-major: slot [history × targets + target]; by score only when not shape only.
    std::vector<Slot> byShape_;
    std::vector<Slot> byScore_;
    // History-major like the slots; only in a strict search.
    std::vector<CrossAssetPatterns::StrictPeer> strict_;
};

} // namespace quorla
