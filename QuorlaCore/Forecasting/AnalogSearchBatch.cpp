/*
 * Scores many targets against every peer history of one library. Each constructor runs prepare
 * then run, and run reads what prepare stored. prepare builds each target's query, plus the strict
 * side in a strict search, and a non-empty strictQueries_ is how run and score know the search is
 * strict. run sorts the searchable targets, packs them into blocks of up to kLanes lanes, and then
 * scores each history in parallel against every block. score makes one ShapeKernel::scoreTile call
 * per history and block, then keeps only the best by shape, the best by risk-aware score, or the
 * strict peer result. Results are history-major, and each parallel task writes only the slots of
 * its own history.
 */
#include "Forecasting/AnalogSearchBatch.hpp"

#include "Support/ParallelFor.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <compare>
#include <limits>
#include <numeric>

namespace quorla {

using ShapeKernel::kLanes;
using ShapeKernel::kPoints;

// Up to kLanes targets scored together, their shapes point-major so that one load serves all lanes.
struct AnalogSearchBatch::Block {
    // Point p of lane l sits at p × kLanes + l.
    alignas(64) std::array<double, kPoints * kLanes> queries{};
    std::array<double, kLanes> qq{};
    // Indexes into targets_, one per filled lane.
    std::array<std::size_t, kLanes> targets{};
    std::array<std::size_t, kLanes> instruments{};
    // Lanes filled so far, never above kLanes.
    std::size_t count = 0;
};

AnalogSearchBatch::AnalogSearchBatch(const CrossAssetPatterns& library, std::vector<const Asset*> targets,
                                     MatchScope scope, bool shapeOnly, CancellationToken cancellation,
                                     ShapeKernel::Variant variant, unsigned threads)
    : targets_(std::move(targets)), scope_(scope), shapeOnly_(shapeOnly) {
    // run depends on the queries that prepare stores, so prepare must come first.
    prepare(library, false, threads);
    run(library, cancellation, variant, threads);
}

AnalogSearchBatch::AnalogSearchBatch(const CrossAssetPatterns& library, std::vector<const Asset*> targets,
                                     MatchScope scope, std::vector<StrictPatternPolicy> policies,
                                     CancellationToken cancellation, ShapeKernel::Variant variant, unsigned threads)
    : targets_(std::move(targets)), scope_(scope), shapeOnly_(true), policies_(std::move(policies)) {
    // Passing true sizes strictQueries_, which is what marks the whole batch as strict.
    prepare(library, true, threads);
    run(library, cancellation, variant, threads);
}

void AnalogSearchBatch::prepare(const CrossAssetPatterns& library, bool strict, unsigned threads) {
    // The vectors are sized before the parallel loop, so each task writes only its own slot.
    queries_.resize(targets_.size());
    if (strict) strictQueries_.resize(targets_.size());
    parallelFor(targets_.size(), threads, [&](std::size_t t) {
        queries_[t] = library.targetQuery(*targets_[t]);
        // Targets without a query get no strict side, so they are never searched.
        if (strict && queries_[t]) strictQueries_[t] = library.strictQuery(*targets_[t], *queries_[t]);
        return true;
    });
}

void AnalogSearchBatch::run(const CrossAssetPatterns& library, const CancellationToken& cancellation,
                            ShapeKernel::Variant variant, unsigned threads) {
    const bool strict = !strictQueries_.empty();
    // Targets that fail this test never enter a block, so their slots keep the Slot defaults:
    // distance 0, candidate −1 and counted 0.
    const auto searched = [&](std::size_t t) { return strict ? strictQueries_[t].has_value() : queries_[t].has_value(); };
    const auto& scope = scope_;

    // Targets that can share a peer's windows sit in the same blocks: the same demo or real kind, and
    // within a category scope the same category. Among those, targets whose windows start on the same
    // day share their eligible rows, so a block scores no more rows than its targets use.
    std::vector<std::size_t> order;
    for (std::size_t t = 0; t < targets_.size(); ++t)
        if (searched(t)) order.push_back(t);
    const auto kind = [&](std::size_t t) {
        const Asset& asset = *targets_[t];
        // Outside a category scope every category maps to 0, so only the demo flag separates
        // kinds.
        return std::pair{asset.isDemo, scope == MatchScope::sameCategory ? static_cast<int>(asset.category) : 0};
    };
    // A total order of the dates, whatever they hold.
    const auto dates = [&](std::size_t a, std::size_t b) {
        const auto& x = *queries_[a];
        const auto& y = *queries_[b];
        const auto start = std::strong_order(x.queryStart.secondsSinceReferenceDate, y.queryStart.secondsSinceReferenceDate);
        // Ties on queryStart fall back to earliest.
        return start != 0 ? start : std::strong_order(x.earliest.secondsSinceReferenceDate, y.earliest.secondsSinceReferenceDate);
    };
    // The sort is stable, so equal targets keep their input order and the block layout is
    // repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (kind(a) != kind(b)) return kind(a) < kind(b);
        return dates(a, b) < 0;
    });
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A new block starts when there is none yet, when the last one is full, or when the kind
        // changes. For example, with kinds A, A, B, the B target opens a new block even when the A
        // block has free lanes.
        if (blocks.empty() || blocks.back().count == kLanes || kind(order[i]) != kind(blocks.back().targets[0]))
            blocks.emplace_back();
        Block& block = blocks.back();
        // The lane index is the count before the increment.
        const std::size_t lane = block.count++;
        const auto& query = *queries_[order[i]];
        for (std::size_t p = 0; p < kPoints; ++p) block.queries[p * kLanes + lane] = query.query[p];
        block.qq[lane] = query.qq;
        block.targets[lane] = order[i];
        // A strict search leaves no instrument out.
        block.instruments[lane] = strict ? std::numeric_limits<std::size_t>::max() : library.instrumentOf(query);
    }

    const std::size_t histories = library.histories().size();
    // Every slot is allocated, including those of unsearched targets, which stay at their
    // defaults.
    byShape_.resize(histories * targets_.size());
    if (!shapeOnly_) byScore_.resize(histories * targets_.size());
    if (strict) strict_.resize(histories * targets_.size());

    std::atomic<bool> stopped{false};
    // With no blocks, zero iterations run, so no history is visited.
    parallelFor(blocks.empty() ? 0 : histories, threads, [&](std::size_t h) {
        // Reused across every block and history this thread handles, and resized only when
        // products are kept.
        thread_local std::vector<double> dots;
        for (const Block& block : blocks) {
            // A stop request ends the work within one tile: one peer against one block of targets.
            if (cancellation.stop_requested()) {
                // The flag is atomic because any thread may set it.
                stopped = true;
                // Returning false ends this history early, leaving its remaining blocks unscored.
                return false;
            }
            score(library, block, h, variant, dots);
        }
        return true;
    });
    cancelled_ = stopped;
}

void AnalogSearchBatch::score(const CrossAssetPatterns& library, const Block& block, std::size_t h,
                              ShapeKernel::Variant variant, std::vector<double>& dots) {
    const auto& history = library.histories()[h];
    std::array<std::int64_t, kLanes> from{}, to{};
    std::array<bool, kLanes> served{};
    // begin starts at the candidate count and end at 0, so begin < end only if some lane has a
    // non-empty range; the tile then covers the union of the lane ranges.
    std::size_t begin = history.candidates.size(), end = 0;
    // Lanes whose windows start on the same day as the previous lane's search the same rows.
    const CrossAssetPatterns::TargetQuery* previous = nullptr;
    std::size_t rows = 0, first = 0;
    for (std::size_t lane = 0; lane < block.count; ++lane) {
        const std::size_t t = block.targets[lane];
        // Lanes the peer does not serve keep from and to at 0, so they count no windows.
        if (!CrossAssetPatterns::serves(history, block.instruments[lane], *targets_[t], scope_)) continue;
        served[lane] = true;
        const auto& query = *queries_[t];
        // Only served lanes update previous. Sorting by start then earliest makes lanes with the
        // same start adjacent, so rows is recomputed only when the start changes.
        if (!previous || !(previous->queryStart == query.queryStart)) {
            rows = CrossAssetPatterns::eligibleRows(history, query);
            first = CrossAssetPatterns::firstCounted(history, query, rows);
        } else if (!(previous->earliest == query.earliest)) {
            first = CrossAssetPatterns::firstCounted(history, query, rows);
        }
        previous = &query;
        from[lane] = static_cast<std::int64_t>(first);
        to[lane] = static_cast<std::int64_t>(rows);
        // Lanes with an empty range do not widen the tile.
        if (first < rows) begin = std::min(begin, first), end = std::max(end, rows);
    }

    const bool strict = !strictQueries_.empty();
    // Products are kept only when the risk-aware score or the strict peer needs them.
    const bool keepDots = !shapeOnly_ || strict;
    std::array<ShapeKernel::LaneBest, kLanes> best{};
    if (begin < end) {
        // The tile spans [begin, end) for all lanes, and from and to limit each lane inside it.
        const ShapeKernel::Tile tile{history.matrix.data(), history.squaredNorms.data(), begin, end,
                                    block.queries.data(), block.qq.data(), from.data(), to.data()};
        // Laid out as (position − begin) × kLanes + lane.
        if (keepDots) dots.resize((end - begin) * kLanes);
        // When begin is not below end, no scoring happens and best stays value-initialized.
        ShapeKernel::scoreTile(tile, best.data(), keepDots ? dots.data() : nullptr, variant);
    }

    const std::size_t row = h * targets_.size();
    for (std::size_t lane = 0; lane < block.count; ++lane) {
        const std::size_t t = block.targets[lane];
        if (strict) {
            // Unserved lanes leave their strict slot at its default.
            if (!served[lane]) continue;
            // The lane's products of the windows it counts, at their candidate positions.
            std::vector<double> laneDots(static_cast<std::size_t>(to[lane]), 0.0);
            for (auto k = from[lane]; k < to[lane]; ++k)
                laneDots[static_cast<std::size_t>(k)] = dots[(static_cast<std::size_t>(k) - begin) * kLanes + lane];
            strict_[row + t] = library.strictPeer(h, *targets_[t], *queries_[t], *strictQueries_[t], laneDots, policies_);
            continue;
        }
        // counted is the lane's window count, to − from.
        byShape_[row + t] = {best[lane].distance, static_cast<std::int32_t>(best[lane].row),
                             static_cast<std::int32_t>(to[lane] - from[lane])};
        if (shapeOnly_) continue;
        // The risk-aware score, window by window in candidate order, as the search of one target keeps it.
        const auto& query = *queries_[t];
        // Starting at infinity lets any finite value replace it, and an empty range leaves the
        // candidate at −1. The strict < keeps the earliest window among ties.
        Slot scored{std::numeric_limits<double>::infinity(), -1, 0};
        for (auto k = from[lane]; k < to[lane]; ++k) {
            const auto position = static_cast<std::size_t>(k);
            const double dot = dots[(position - begin) * kLanes + lane];
            const double shape = CrossAssetPatterns::shapeDistance(query.qq, history.squaredNorms[position], dot);
            const double value = CrossAssetPatterns::riskAwareScore(shape, query.risk, history.candidates[position].risk);
            if (value < scored.distance) scored = {value, static_cast<std::int32_t>(k), 0};
        }
        byScore_[row + t] = scored;
    }
}

CrossAssetPatterns::PeerBest AnalogSearchBatch::best(std::size_t target, std::size_t history) const {
    // The same history-major slot that score writes.
    const std::size_t slot = history * targets_.size() + target;
    CrossAssetPatterns::PeerBest entry;
    entry.counted = byShape_[slot].counted;
    entry.byShape = byShape_[slot].candidate;
    entry.shape = byShape_[slot].distance;
    // In a shape-only batch the score fields keep the PeerBest defaults.
    if (!shapeOnly_) {
        entry.byScore = byScore_[slot].candidate;
        entry.score = byScore_[slot].distance;
    }
    return entry;
}

} // namespace quorla
