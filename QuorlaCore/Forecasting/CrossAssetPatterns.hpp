#pragma once

#include "Forecasting/Match.hpp"
#include "Forecasting/PatternPolicy.hpp"
#include "Forecasting/PatternResult.hpp"
#include "Forecasting/StrictMarketContext.hpp"
#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"
#include "Support/Cancellation.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorla {

class AnalogSearchBatch;

// The analog library of one look-back and one forecast length: every eligible history cut into
// overlapping windows with a complete outcome, each window a standardised 49-point shape stored as
// one row of its asset's matrix, so that one matrix-vector product scores a target against all of
// an asset's windows. Immutable once built; queried concurrently for different targets.
class CrossAssetPatterns {
public:
    static constexpr std::size_t kShapePoints = 49;

    struct Risk {
        // Annualised volatility of the window's daily log returns.
        double annual = 0.01;
        // The window's log return in units of annualised volatility over its length.
        double trend = 0;
        // How jagged the standardised shape is.
        double roughness = 0;
    };

    struct Candidate {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t future = 0;
        Risk risk;
        double logDeviation = 0;
        std::optional<StrictMarketContext::State> market;
    };

    struct History {
        // Shared between the libraries of one bank; never changed.
        std::shared_ptr<const Asset> asset;
        std::vector<Candidate> candidates;
        // Row k holds the shape of candidate k: positions 49k … 49k + 48. Both point into the
        // library's one allocation of every row.
        std::span<const double> matrix;
        std::span<const double> squaredNorms;
        // Position of the asset's instrument among the library's distinct canonical keys.
        std::size_t instrument = 0;
    };

    // The target's side of a search: its window, shape and risk features.
    struct TargetQuery {
        std::int64_t firstBar = 0;
        Date queryStart;
        std::vector<double> observed;
        std::vector<double> query;
        Risk risk;
        double logDeviation = 0;
        // Sum of the squares of the query.
        double qq = 0;
        // Windows starting before this are neither counted nor scored.
        Date earliest;
        std::string canonicalKey;
    };

    struct Comparison {
        PatternResult legacy;
        PatternResult riskAware;
    };

    // What one peer history gives a target's search: its counted windows and its best by shape and by
    // score (candidate positions, -1 for none).
    struct PeerBest {
        std::int64_t counted = 0;
        std::int64_t byShape = -1;
        double shape = 0;
        std::int64_t byScore = -1;
        double score = 0;
    };

    CrossAssetPatterns(const std::vector<Asset>& assets, Horizon lookback, Horizon forecast,
                       CancellationToken cancellation = {});
    CrossAssetPatterns(const std::vector<std::shared_ptr<const Asset>>& assets, Horizon lookback, Horizon forecast,
                       CancellationToken cancellation = {});

    Horizon lookback() const { return lookback_; }
    Horizon forecast() const { return forecast_; }
    const std::vector<History>& histories() const { return histories_; }
    const StrictMarketContext& marketContext() const { return marketContext_; }

    // The closest windows of other instruments, ranked by shape (`legacy`) and by shape with risk
    // penalties (`riskAware`); identical when `shapeOnly`. Empty results when the target cannot be searched.
    Comparison comparison(const Asset& target, MatchScope scope, std::int64_t maximumPeers, bool shapeOnly,
                          CancellationToken cancellation = {}) const;
    // The same comparison for one target of a batch scored against this library: the same matches,
    // distances and order.
    Comparison comparison(const AnalogSearchBatch& batch, std::size_t target, std::int64_t maximumPeers,
                          CancellationToken cancellation = {}) const;

    // The comparison of up to 20 peers with its estimate: weighted when a weighted policy is loaded
    // and no plain policy is given, else the plain three-analog estimate.
    PatternResult match(const Asset& target, MatchScope scope, const std::optional<PatternPolicy>& policy,
                        CancellationToken cancellation = {}) const;

    // The strict search: for each policy, up to 20 analogs that pass the strict measurements and the
    // policy's tests, at most one per instrument (the target's own included), with barely overlapping
    // outcome periods. One result per policy, in their order.
    std::vector<PatternResult> strictComparisons(const Asset& target, MatchScope scope,
                                                 const std::vector<StrictPatternPolicy>& policies,
                                                 CancellationToken cancellation = {}) const;

    // The same strict search for one target of a batch scored against this library.
    std::vector<PatternResult> strictComparisons(const AnalogSearchBatch& batch, std::size_t target,
                                                 CancellationToken cancellation = {}) const;

    // The strict comparison of one policy with its strict scenario under the current strict calibration.
    PatternResult strictMatch(const Asset& target, MatchScope scope, const StrictPatternPolicy& policy,
                              CancellationToken cancellation = {}) const;

    // Steps shared by every search of this library.

    // One window a strict policy accepted.
    struct StrictWinner {
        std::size_t history = 0;
        std::size_t candidate = 0;
        double distance = 0;
        StrictMatchMetrics metrics;
    };
    // What one peer history gives a target's strict search: the windows counted and, per policy, the
    // windows accepted and the peer's own selection of them.
    struct StrictPeer {
        std::int64_t eligible = 0;
        std::vector<std::int64_t> quality;
        std::vector<std::vector<StrictWinner>> kept;
    };
    // The target's side of the strict measurements: its market state, centred shape increments and
    // their energy, and its recent direction.
    struct StrictQuery {
        std::optional<StrictMarketContext::State> state;
        std::array<double, 12> increments{};
        double energy = 0;
        double recent = 0;
    };
    // None for a flat target, which is measured against nothing.
    std::optional<StrictQuery> strictQuery(const Asset& target, const TargetQuery& query) const;
    // Whether a history takes part in the target's strict search: the target's own instrument does.
    static bool strictlyServes(const History& history, const Asset& target, MatchScope scope);
    // One peer's windows measured against the target; `dots` hold the products of its leading eligible
    // windows (those before the target's earliest counted start are not read).
    StrictPeer strictPeer(std::size_t history, const Asset& target, const TargetQuery& query, const StrictQuery& strict,
                          std::span<const double> dots, const std::vector<StrictPatternPolicy>& policies) const;

    // The target's window and query; none when the target is excluded or its recent history cannot serve.
    std::optional<TargetQuery> targetQuery(const Asset& target) const;
    // The dot products of the query with the leading candidates whose outcome bar is dated before the
    // target's first window bar; empty when there are none.
    std::span<const double> eligibleDots(const History& history, const TargetQuery& target,
                                         std::vector<double>& buffer) const;
    // How many leading candidates have their outcome bar dated before the target's first window bar.
    static std::size_t eligibleRows(const History& history, const TargetQuery& target);
    // Position of the target's instrument among the library's instruments; past the last when it has none.
    std::size_t instrumentOf(const TargetQuery& target) const;
    // Whether a history may give the target analogs: another instrument, the same demo or real kind,
    // and within the scope.
    static bool serves(const History& history, std::size_t targetInstrument, const Asset& target, MatchScope scope);
    // Position of the first of the leading `rows` candidates whose window starts on or after the
    // target's earliest counted start; the ones before it are neither counted nor scored.
    static std::size_t firstCounted(const History& history, const TargetQuery& target, std::size_t rows);
    // The analog record of one candidate window, with the target's risk scale.
    Match makeMatch(const History& history, const Candidate& candidate, double distance, const TargetQuery& target,
                    std::optional<StrictMatchMetrics> strictMetrics) const;

    // Mean squared difference of two shapes from their dot product and squared norms; 0 when rounding
    // makes it negative.
    static double shapeDistance(double qq, double squaredNorm, double dot);
    // The shape distance plus penalties for differences in volatility, trend and roughness.
    static double riskAwareScore(double shape, const Risk& target, const Risk& candidate);

    // "<category>:<PROVIDER SYMBOL or SYMBOL>": one instrument across sources.
    static std::string canonical(const Asset& asset);
    // A result with no query, no matches and the agreement of no analogs.
    static PatternResult emptyResult();

private:
    Comparison compared(const Asset& target, const TargetQuery& query, MatchScope scope, std::int64_t maximumPeers,
                        bool shapeOnly, const std::function<PeerBest(std::size_t)>& peerBest,
                        const CancellationToken& cancellation) const;

    std::vector<PatternResult> strictCompared(
        const Asset& target, const TargetQuery* query, MatchScope scope, const std::vector<StrictPatternPolicy>& policies,
        const std::function<StrictPeer(std::size_t, const StrictQuery&)>& peerOf,
        const CancellationToken& cancellation) const;
    // Whether the outcome periods of two windows overlap by more than a quarter of the shorter one.
    bool overlapsTooMuch(const StrictWinner& a, const StrictWinner& b) const;

    struct Window {
        std::int64_t start;
        std::int64_t end;
        std::int64_t future;
    };

    void prepare(const std::vector<std::shared_ptr<const Asset>>& assets, const CancellationToken& cancellation);
    bool collectWindows(const Asset& asset, std::vector<Window>& windows, const CancellationToken& cancellation) const;
    void fillWindows(const Asset& asset, const std::vector<Window>& windows, History& history, double* rows,
                     double* norms) const;

    // Every history's shape rows and squared norms, one after another.
    std::unique_ptr<double[]> shapes_;
    std::unique_ptr<double[]> norms_;
    std::vector<History> histories_;
    // Canonical key → instrument position, in order of first appearance.
    std::unordered_map<std::string, std::size_t> instruments_;
    Horizon lookback_;
    StrictMarketContext marketContext_;
    Horizon forecast_;
};

} // namespace quorla
