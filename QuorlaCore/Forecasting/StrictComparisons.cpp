// The strict search of the analog library; it shares the target query and the dot products with the
// plain comparison and differs in how it measures, accepts and selects windows.
#include "Forecasting/CrossAssetPatterns.hpp"

#include "Forecasting/AnalogSearchBatch.hpp"
#include "Forecasting/StrictCalibration.hpp"
#include "Forecasting/StrictPatternForecast.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quorla {
namespace {

// `increments` reads shape points 0 through 48 and the recent move uses point 48, so `N` must
// exceed 48.
constexpr auto N = CrossAssetPatterns::kShapePoints;
constexpr std::size_t kIncrements = 12;
// The recent move is the change from point 36 to point 48, the span of the last three of the
// twelve increments.
constexpr std::size_t kRecentFrom = 36;
constexpr std::size_t kRecentTo = 48;
// Windows whose log deviation is at or below this are treated as flat and skipped, as is the
// target itself.
constexpr double kSmallestLogDeviation = 1e-6;
constexpr double kSmallestEnergy = 1e-12;
// A recent move within ±0.1 counts as having no direction, so the same-side test is waived.
constexpr double kRecentDeadBand = 0.1;
// The loosest tier's limits: every policy's own test is at least this strict.
constexpr double kCorrelationFloor = 0.9;
// Compared against the larger of the two volatility ratios. Example: annual volatilities 0.35 and
// 0.20 give max(1.75, 0.571) = 1.75, which is just accepted.
constexpr double kRiskLimit = 1.75;
// Limit on the aligned error, measured in units of the target's log deviation.
constexpr double kErrorLimit = 0.85;
constexpr double kIncrementFloor = 0.25;
// Two windows whose outcome periods overlap by more than this, by
// `StrictPatternForecast::overlap`, cannot both be kept.
constexpr double kLargestOverlap = 0.25;
// The per-peer cap applies before the cross-peer selection, which then keeps at most
// `kAnalogsPerPolicy` windows.
constexpr std::size_t kKeptPerPeer = 20;
constexpr std::size_t kAnalogsPerPolicy = 20;

using Winner = CrossAssetPatterns::StrictWinner;

// Increments between every fourth shape point, centred on their mean, and their energy.
struct Increments {
    std::array<double, kIncrements> centred{};
    double energy = 0;
};

// Takes points 0, 4, …, 48 and forms twelve steps. Removing their mean drops the overall trend, so
// the correlation compares the shape of the steps rather than the drift. If all steps are equal,
// energy is 0 and the window fails the energy test.
Increments increments(const double* shape) {
    Increments result;
    double sum = 0;
    for (std::size_t i = 0; i < kIncrements; ++i) {
        result.centred[i] = shape[4 * i + 4] - shape[4 * i];
        sum += result.centred[i];
    }
    const double mean = sum / kIncrements;
    for (auto& value : result.centred) {
        value -= mean;
        result.energy += value * value;
    }
    return result;
}

// Zero counts as the non-negative side.
bool sameSide(double a, double b) { return (a >= 0 && b >= 0) || (a < 0 && b < 0); }

// Not-a-number distances sort last, so the orderings stay strict weak orderings.
double sortKey(double distance) { return std::isnan(distance) ? std::numeric_limits<double>::infinity() : distance; }

} // namespace

// Requires the target to have at least one bar, because the market context is looked up at the
// date of its last bar.
std::optional<CrossAssetPatterns::StrictQuery> CrossAssetPatterns::strictQuery(const Asset& target,
                                                                             const TargetQuery& query) const {
    // A flat target is measured against nothing.
    if (!(query.logDeviation > kSmallestLogDeviation)) return std::nullopt;
    const Increments steps = increments(query.query.data());
    return StrictQuery{marketContext_.at(target.bars.back().date), steps.centred, steps.energy,
                       query.query[kRecentTo] - query.query[kRecentFrom]};
}

bool CrossAssetPatterns::strictlyServes(const History& history, const Asset& target, MatchScope scope) {
    // The target's own instrument is not excluded: its earlier windows can serve like any other history's.
    return serves(history, std::numeric_limits<std::size_t>::max(), target, scope);
}

// Runs each of the peer's counted windows through the filters in order: flatness, correlation and
// risk ratio, aligned error, recent direction, and increment correlation. Survivors go to every
// policy. `eligible` counts every window looked at, and `quality[p]` counts policy acceptances
// before the overlap thinning.
CrossAssetPatterns::StrictPeer CrossAssetPatterns::strictPeer(std::size_t h, const Asset& target,
                                                              const TargetQuery& query, const StrictQuery& strict,
                                                              std::span<const double> dots,
                                                              const std::vector<StrictPatternPolicy>& policies) const {
    const History& history = histories_[h];
    const Asset& asset = *history.asset;
    StrictPeer peer;
    // Both per-policy vectors are sized to `policies` so that index p always refers to the same
    // policy.
    peer.quality.assign(policies.size(), 0);
    peer.kept.resize(policies.size());
    std::vector<std::vector<Winner>> accepted(policies.size());
    for (std::size_t k = firstCounted(history, query, dots.size()); k < dots.size(); ++k) {
        const Candidate& candidate = history.candidates[k];
        ++peer.eligible;
        if (!(candidate.logDeviation > kSmallestLogDeviation)) continue;

        const double norm = history.squaredNorms[k];
        // The cosine between the de-meaned paths, clamped to [−1, 1] against rounding. A NaN
        // passes through `min` and `max` unchanged and then fails the negated floor test.
        const double correlation = std::max(std::min(dots[k] / std::sqrt(query.qq * norm), 1.0), -1.0);
        const double volatilityRatio = query.risk.annual / candidate.risk.annual;
        const double riskRatio = std::max(volatilityRatio, 1 / volatilityRatio);
        if (!(correlation >= kCorrelationFloor && riskRatio <= kRiskLimit)) continue;

        // The candidate's de-meaned log path in units of the target's log deviation.
        const double* row = history.matrix.data() + k * N;
        const double scale = candidate.logDeviation / query.logDeviation;
        const double lastGap = query.query[N - 1] - scale * row[N - 1];
        // ‖q − s·r‖² expands to qq + s²·norm − 2s·dot; dividing by N gives the mean squared gap,
        // and the last-point gap is added again so the endpoint weighs extra. `max(0, …)` absorbs
        // negative rounding. Example: an identical path with s = 1 gives 0.
        const double alignedError = std::sqrt(std::max(
            0.0, (query.qq + scale * scale * norm - 2 * scale * dots[k]) / static_cast<double>(N) + lastGap * lastGap));
        if (!(alignedError <= kErrorLimit)) continue;

        const double recentCandidate = row[kRecentTo] - row[kRecentFrom];
        // Example: a target recent move of 0.3 with a candidate move of −0.05 passes through the
        // dead band. A candidate move of −0.2 lies on the opposite side and is rejected.
        if (!(std::fabs(strict.recent) <= kRecentDeadBand || std::fabs(recentCandidate) <= kRecentDeadBand ||
              sameSide(strict.recent, recentCandidate)))
            continue;

        const Increments steps = increments(row);
        // Both energies must be clearly positive so that the division below is defined.
        if (!(strict.energy > kSmallestEnergy && steps.energy > kSmallestEnergy)) continue;
        double product = 0;
        for (std::size_t i = 0; i < kIncrements; ++i) product += strict.increments[i] * steps.centred[i];
        // Only the upper end is clamped; any value below the floor is rejected anyway.
        const double incrementCorrelation = std::min(product / std::sqrt(strict.energy * steps.energy), 1.0);
        if (!(incrementCorrelation >= kIncrementFloor)) continue;

        // False whenever either side lacks a market context.
        const bool regimeMatches = strict.state && candidate.market && strict.state->agrees(*candidate.market);
        const StrictMatchMetrics metrics{correlation, alignedError, riskRatio, incrementCorrelation, true, regimeMatches};

        // The square root of the plain comparison's risk-aware score of the same window.
        const double distance = std::sqrt(riskAwareScore(shapeDistance(query.qq, norm, dots[k]), query.risk, candidate.risk));

        // One window may be accepted by several policies, and each policy's list is built
        // independently.
        for (std::size_t p = 0; p < policies.size(); ++p) {
            if (!policies[p].accepts(metrics, asset.category, target.category)) continue;
            accepted[p].push_back({h, k, distance, metrics});
            ++peer.quality[p];
        }
    }

    // At most 20 windows of this peer per policy, whose outcome periods barely overlap.
    for (std::size_t p = 0; p < policies.size(); ++p) {
        auto& list = accepted[p];
        // Ties in distance fall back to the candidate index, so the order is deterministic.
        std::sort(list.begin(), list.end(), [](const Winner& a, const Winner& b) {
            if (sortKey(a.distance) != sortKey(b.distance)) return sortKey(a.distance) < sortKey(b.distance);
            return a.candidate < b.candidate;
        });
        auto& kept = peer.kept[p];
        // Greedy selection, nearest first: a window is skipped if it overlaps any window already
        // kept. At this stage overlap is compared only within this peer and policy.
        for (const auto& winner : list) {
            if (kept.size() == kKeptPerPeer) break;
            if (std::none_of(kept.begin(), kept.end(), [&](const Winner& other) { return overlapsTooMuch(winner, other); }))
                kept.push_back(winner);
        }
    }
    return peer;
}

// A window's outcome period runs from the date of its end bar to the date of its future bar.
bool CrossAssetPatterns::overlapsTooMuch(const StrictWinner& a, const StrictWinner& b) const {
    const auto dates = [&](const Winner& w) {
        const auto& history = histories_[w.history];
        const auto& candidate = history.candidates[w.candidate];
        const auto& bars = history.asset->bars;
        return std::pair{bars[static_cast<std::size_t>(candidate.end)].date, bars[static_cast<std::size_t>(candidate.future)].date};
    };
    const auto [endA, futureA] = dates(a);
    const auto [endB, futureB] = dates(b);
    return StrictPatternForecast::overlap(endA, futureA, endB, futureB) > kLargestOverlap;
}

std::vector<PatternResult> CrossAssetPatterns::strictComparisons(const Asset& target, MatchScope scope,
                                                                 const std::vector<StrictPatternPolicy>& policies,
                                                                 CancellationToken cancellation) const {
    // `*query` inside the lambda is safe only because `strictCompared` returns before calling
    // `peerOf` when it receives a null query. `buffer` is reused across peers.
    const auto query = targetQuery(target);
    std::vector<double> buffer;
    return strictCompared(target, query ? &*query : nullptr, scope, policies, [&](std::size_t h, const StrictQuery& strict) {
        return strictPeer(h, target, *query, strict, eligibleDots(histories_[h], *query, buffer), policies);
    }, cancellation);
}

std::vector<PatternResult> CrossAssetPatterns::strictComparisons(const AnalogSearchBatch& batch, std::size_t target,
                                                                 CancellationToken cancellation) const {
    const auto& query = batch.query(target);
    // When the batch is cancelled, a null query makes `strictCompared` return early results
    // without calling the empty `peerOf`.
    if (batch.cancelled()) return strictCompared(batch.target(target), nullptr, batch.scope(), batch.policies(), {}, cancellation);
    return strictCompared(batch.target(target), query ? &*query : nullptr, batch.scope(), batch.policies(),
                          [&](std::size_t h, const StrictQuery&) { return batch.strict(target, h); }, cancellation);
}

// Returns one result per policy, or none when there are no policies. With no query, or on
// cancellation, the results carry no query data and no policy. For a flat target they carry the
// query and policy but no matches. Otherwise the matches are merged from all serving peers.
std::vector<PatternResult> CrossAssetPatterns::strictCompared(
    const Asset& target, const TargetQuery* query, MatchScope scope, const std::vector<StrictPatternPolicy>& policies,
    const std::function<StrictPeer(std::size_t, const StrictQuery&)>& peerOf, const CancellationToken& cancellation) const {
    if (policies.empty()) return {};
    PatternResult early = emptyResult();
    early.requiresWeightedEstimate = true;
    const std::vector<PatternResult> earlyResults(policies.size(), early);
    if (!query) return earlyResults;

    PatternResult base = early;
    base.queryStart = query->queryStart;
    base.observedPath = query->observed;
    base.lookbackMonths = rawValue(lookback_);
    std::vector<PatternResult> results(policies.size(), base);
    for (std::size_t p = 0; p < policies.size(); ++p) results[p].strictPolicy = policies[p];
    const auto strict = strictQuery(target, *query);
    if (!strict) return results;

    std::vector<std::vector<Winner>> kept(policies.size());
    std::vector<std::int64_t> quality(policies.size(), 0);
    std::int64_t eligible = 0;
    for (std::size_t h = 0; h < histories_.size(); ++h) {
        // Checked once per history; any work already gathered is dropped.
        if (cancellation.stop_requested()) return earlyResults;
        const History& history = histories_[h];
        if (!strictlyServes(history, target, scope) || history.candidates.empty()) continue;
        const StrictPeer peer = peerOf(h, *strict);
        eligible += peer.eligible;
        for (std::size_t p = 0; p < policies.size(); ++p) {
            quality[p] += peer.quality[p];
            kept[p].insert(kept[p].end(), peer.kept[p].begin(), peer.kept[p].end());
        }
    }

    std::vector<std::string> assetIDs(histories_.size());
    for (std::size_t h = 0; h < histories_.size(); ++h) assetIDs[h] = histories_[h].asset->id();
    for (std::size_t p = 0; p < policies.size(); ++p) {
        auto& list = kept[p];
        // Ties in distance are broken by asset ID, then by candidate index, so the order does not
        // depend on the order of the histories.
        std::stable_sort(list.begin(), list.end(), [&](const Winner& a, const Winner& b) {
            if (sortKey(a.distance) != sortKey(b.distance)) return sortKey(a.distance) < sortKey(b.distance);
            if (assetIDs[a.history] != assetIDs[b.history]) return assetIDs[a.history] < assetIDs[b.history];
            return a.candidate < b.candidate;
        });
        // At most one window per instrument. Overlap is checked again because the per-peer
        // thinning never compared windows from different peers. Example: 50 kept windows spread
        // over 8 instruments yield at most 8 analogs.
        std::vector<char> usedInstruments(instruments_.size(), 0);
        std::vector<Winner> selected;
        for (const auto& winner : list) {
            if (selected.size() == kAnalogsPerPolicy) break;
            const auto instrument = histories_[winner.history].instrument;
            if (usedInstruments[instrument]) continue;
            if (std::any_of(selected.begin(), selected.end(), [&](const Winner& other) { return overlapsTooMuch(winner, other); }))
                continue;
            usedInstruments[instrument] = 1;
            selected.push_back(winner);
        }

        auto& result = results[p];
        std::vector<double> distances;
        for (const auto& winner : selected) {
            const History& history = histories_[winner.history];
            result.matches.push_back(makeMatch(history, history.candidates[winner.candidate], winner.distance, *query, winner.metrics));
            distances.push_back(winner.distance);
        }
        // The agreement is flagged as sufficient only when the count reaches
        // `StrictPatternForecast::minimumMatches`.
        const auto count = static_cast<std::int64_t>(result.matches.size());
        result.qualityCandidates = quality[p];
        result.eligibleWindows = eligible;
        result.agreement = PatternAgreement(result.matches, StrictPatternForecast::weights(distances), count,
                                            count >= StrictPatternForecast::minimumMatches, true);
    }
    return results;
}

PatternResult CrossAssetPatterns::strictMatch(const Asset& target, MatchScope scope, const StrictPatternPolicy& policy,
                                              CancellationToken cancellation) const {
    // A one-policy list always yields exactly one result, so `front` is defined. That result then
    // gets the strict forecast with the cached calibration, which may be absent.
    auto result = strictComparisons(target, scope, {policy}, cancellation).front();
    return StrictPatternForecast::apply(std::move(result), target, forecast_, policy, StrictCalibration::current());
}

} // namespace quorla
