/*
 * Builds, for one look-back and one forecast length, a library of past price windows from many
 * assets, then finds the windows of other instruments shaped most like a target's recent history.
 * Preparation runs two parallel passes: collectWindows picks start, end and outcome bars whose
 * whole span is clean, then fillWindows writes each window's standardised shape into one row of a
 * shared allocation, with its squared norm and risk features. A search turns the target into a
 * TargetQuery and asks each serving peer history for its best window, using dot products against
 * that history's rows. compared keeps one winner per instrument and ranks the leaders into
 * PatternResults. match then adds a weighted or plain estimate, chosen by the policy.
 */
#include "Forecasting/CrossAssetPatterns.hpp"

#include "Forecasting/AnalogSearchBatch.hpp"
#include "Forecasting/PatternForecast.hpp"
#include "Forecasting/SeriesHelpers.hpp"
#include "Forecasting/ShapeKernel.hpp"
#include "Forecasting/WeightedCalibration.hpp"
#include "Forecasting/WeightedPatternForecast.hpp"
#include "Forecasting/WeightedPatternPolicy.hpp"
#include "Store/Dates.hpp"
#include "Support/ParallelFor.hpp"
#include "Support/UnicodeText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorla {
using ScreeningEngine::isGoodClose;
using ScreeningEngine::kLargestGap;

namespace {

// Window end bars run 30, 35, 40, … up to the last bar, so an asset of 100 bars gives ends 30 to
// 95.
constexpr std::int64_t kFirstWindowEnd = 30;
constexpr std::int64_t kWindowStep = 5;
// Library windows and the target's window both need at least this many returns between their first
// and end bars.
constexpr std::int64_t kFewestReturns = 30;
// Assets with fewer bars are left out of the library; a target needs only kFewestTargetBars.
constexpr std::size_t kFewestLibraryBars = 61;
constexpr std::size_t kFewestTargetBars = 31;
// Seconds by which a requested start or outcome date may lead the bar that ScreeningEngine::index
// finds for it; a larger lead rejects the window.
constexpr double kDateTolerance = 604'800;
constexpr double kSecondsPerYear = 31'557'600;
// Months, counted back from the target's last bar through Dates::month, before which candidate
// windows are neither counted nor scored.
constexpr std::int64_t kEarliestMonths = -1200;
// compared clamps maximumPeers to 0…20.
constexpr std::int64_t kLargestPeerCount = 20;
// The agreement sees every ranked match; only this many are then kept on the result.
constexpr std::size_t kMatchesShown = 3;
constexpr double kVolatilityWeight = 0.15;
constexpr double kTrendWeight = 0.05;
constexpr double kRoughnessWeight = 0.05;
constexpr auto N = CrossAssetPatterns::kShapePoints;

// Unchecked index; callers pass only positions that were found inside the bar vector.
const PriceBar& bar(const Asset& asset, std::int64_t position) { return asset.bars[static_cast<std::size_t>(position)]; }

struct WindowFeatures {
    CrossAssetPatterns::Risk risk;
    double logDeviation = 0;
};

// Features of the window of bars s…e, whose returns sum to s1 with squares summing to s2.
// Fills the window's 49-point path and its standardised shape.
WindowFeatures windowFeatures(const std::vector<PriceBar>& bars, std::int64_t s, std::int64_t e, double s1, double s2,
                              std::span<double> path, std::span<double> shape) {
    // m is the number of returns; v is m times their population variance, then divided by m − 1
    // for the sample variance. For returns 0.01 and 0.03: s1 = 0.04, s2 = 0.001, v = 0.0002,
    // variance = 0.0002.
    const double m = static_cast<double>(e - s);
    const double v = s2 - s1 * s1 / std::max(m, 1.0);
    const double variance = v >= 0 ? v / std::max(m - 1, 1.0) : 0;
    // years is the calendar length of the window; it is floored at 0.001 so the divisions below
    // never use zero or a negative length.
    double years = bars[static_cast<std::size_t>(e)].date.secondsSince(bars[static_cast<std::size_t>(s)].date) /
                   kSecondsPerYear;
    if (years <= 0.001) years = 0.001;
    // Scales per-return variance by returns per year (m / years); the 0.01 floor keeps the trend
    // division and the log ratios in riskAwareScore and makeMatch finite.
    const double annual = std::max(std::sqrt(variance * m / years), 0.01);
    // Log return over volatility times √years: annual 0.2, one year and a log return of 0.1 give
    // 0.5. NaN, as from non-positive closes, becomes −4; everything else is clamped to ±4.
    double trend = std::log(bars[static_cast<std::size_t>(e)].close / bars[static_cast<std::size_t>(s)].close) /
                   (annual * std::sqrt(years));
    trend = std::isnan(trend) ? -4 : std::clamp(trend, -4.0, 4.0);

    ScreeningEngine::fillPath(bars, s, e, path);
    const double logDeviation = ScreeningEngine::fillStandardized(path, shape);
    double steps = 0;
    // Roughness is the root of the summed squared steps of the shape over its step count: 48 steps
    // for 49 points, and at least 1.
    for (std::size_t j = 1; j < shape.size(); ++j) steps += (shape[j] - shape[j - 1]) * (shape[j] - shape[j - 1]);
    const double roughness = std::sqrt(steps) / static_cast<double>(std::max<std::size_t>(shape.size(), 2) - 1);
    return {{annual, trend, roughness}, logDeviation};
}

// Gives the squared norm of a shape: qq for the target and each row's norm for shapeDistance.
double sumOfSquares(std::span<const double> values) {
    double sum = 0;
    for (const double value : values) sum += value * value;
    return sum;
}

// The best window of one history, or of one instrument across its histories.
struct Winner {
    // Index into histories_.
    std::size_t history = 0;
    // Index into that history's candidates, which is also its matrix row.
    std::size_t candidate = 0;
    // Squared shape distance or risk-aware score; makeMatch receives its square root.
    double distance = 0;
};

// A value may become the best only when it is neither +∞ nor not a number; later ones must be strictly smaller.
void keepSmaller(std::optional<Winner>& best, std::size_t history, std::size_t candidate, double value) {
    // Candidates are visited in increasing order, so equal values keep the earliest window.
    if (std::isnan(value) || value == std::numeric_limits<double>::infinity()) return;
    if (!best || value < best->distance) best = Winner{history, candidate, value};
}

} // namespace

CrossAssetPatterns::CrossAssetPatterns(const std::vector<Asset>& assets, Horizon lookback, Horizon forecast,
                                       CancellationToken cancellation)
    : lookback_(lookback), forecast_(forecast) {
    // Each asset is copied into a shared const object, so the histories own their assets; the
    // other constructor shares the caller's pointers.
    std::vector<std::shared_ptr<const Asset>> copies;
    copies.reserve(assets.size());
    for (const auto& asset : assets) copies.push_back(std::make_shared<const Asset>(asset));
    prepare(copies, cancellation);
}

CrossAssetPatterns::CrossAssetPatterns(const std::vector<std::shared_ptr<const Asset>>& assets, Horizon lookback,
                                       Horizon forecast, CancellationToken cancellation)
    : lookback_(lookback), forecast_(forecast) {
    prepare(assets, cancellation);
}

// The windows of one asset with a complete, clean outcome; false when a stop request cut them short.
bool CrossAssetPatterns::collectWindows(const Asset& asset, std::vector<Window>& windows,
                                        const CancellationToken& cancellation) const {
    const auto& bars = asset.bars;
    const auto n = static_cast<std::int64_t>(bars.size());
    // bad counts bad closes among the first k bars; gaps counts long intervals up to bar i.
    std::vector<std::int64_t> bad(bars.size() + 1, 0), gaps(bars.size(), 0);
    // bad has a leading zero, so bad[f + 1] − bad[s] counts bad closes in bars s…f inclusive;
    // gaps[i] counts long intervals ending at or before bar i, so gaps[f] − gaps[s] counts those
    // between s and f.
    for (std::size_t i = 0; i < bars.size(); ++i) {
        bad[i + 1] = bad[i] + (isGoodClose(bars[i].close) ? 0 : 1);
        if (i > 0) gaps[i] = gaps[i - 1] + (bars[i].date.secondsSince(bars[i - 1].date) > kLargestGap ? 1 : 0);
    }
    // bars.back() needs a non-empty history; prepare passes only assets with at least 61 bars.
    const Date lastDate = bars.back().date;
    for (std::int64_t e = kFirstWindowEnd; e < n; e += kWindowStep) {
        if (cancellation.stop_requested()) return false;
        const Date endDate = bar(asset, e).date;
        // Start and outcome dates are the end bar's date shifted back and forward by the horizons
        // through Dates::month.
        const Date startDate = Dates::month(endDate, -rawValue(lookback_));
        const Date futureDate = Dates::month(endDate, rawValue(forecast_));
        // Windows whose outcome date falls after the last bar are skipped.
        if (!(futureDate <= lastDate)) continue;
        const auto s = ScreeningEngine::index(startDate, bars);
        if (!s || !(startDate.secondsSince(bar(asset, *s).date) < kDateTolerance)) continue;
        const auto f = ScreeningEngine::index(futureDate, bars);
        if (!f || !(futureDate.secondsSince(bar(asset, *f).date) < kDateTolerance)) continue;
        // The window needs at least 30 returns, and its outcome bar must come strictly after its
        // end bar.
        if (e - *s < kFewestReturns || !(e < *f)) continue;
        // Equal prefix counts at both ends mean no long gap and no bad close anywhere from the
        // start bar to the outcome bar.
        if (gaps[static_cast<std::size_t>(*f)] != gaps[static_cast<std::size_t>(*s)]) continue;
        if (bad[static_cast<std::size_t>(*f) + 1] != bad[static_cast<std::size_t>(*s)]) continue;
        windows.push_back({*s, e, *f});
    }
    // Reached only when every window end was examined.
    return true;
}

// Each window's features, market state, shape row and squared norm, written into the rows given.
void CrossAssetPatterns::fillWindows(const Asset& asset, const std::vector<Window>& windows, History& history,
                                     double* rows, double* norms) const {
    const auto& bars = asset.bars;
    std::vector<double> sum(bars.size(), 0.0), sumSq(bars.size(), 0.0);
    for (std::size_t i = 1; i < bars.size(); ++i) {
        double r = 0;
        // A return is 0 when either close is non-positive or the log is not finite, so sum[e] −
        // sum[s] sums the returns of bars s + 1…e.
        if (bars[i].close > 0 && bars[i - 1].close > 0) r = std::log(bars[i].close / bars[i - 1].close);
        if (!std::isfinite(r)) r = 0;
        sum[i] = sum[i - 1] + r;
        sumSq[i] = sumSq[i - 1] + r * r;
    }
    // Scratch path reused for every window; the shape goes straight into row k of the caller's
    // slice.
    std::vector<double> path(N);
    history.candidates.reserve(windows.size());
    for (std::size_t k = 0; k < windows.size(); ++k) {
        const auto [s, e, f] = windows[k];
        const auto shape = std::span(rows + k * N, N);
        const auto us = static_cast<std::size_t>(s), ue = static_cast<std::size_t>(e);
        const auto features = windowFeatures(bars, s, e, sum[ue] - sum[us], sumSq[ue] - sumSq[us], path, shape);
        // Market state at the end bar's date; prepare sets marketContext_ before this pass runs.
        history.candidates.push_back({s, e, f, features.risk, features.logDeviation, marketContext_.at(bars[ue].date)});
        norms[k] = sumOfSquares(shape);
    }
    // Both spans point into shapes_ and norms_, so they stay valid for the library's lifetime.
    history.matrix = std::span<const double>(rows, windows.size() * N);
    history.squaredNorms = std::span<const double>(norms, windows.size());
}

// Assets are prepared in parallel in two passes: their windows, then, into one allocation of every
// shape row, the rows and features. A stop request keeps the histories of the leading assets that
// finished, and the windows so far of the one it interrupted.
void CrossAssetPatterns::prepare(const std::vector<std::shared_ptr<const Asset>>& assets,
                                 const CancellationToken& cancellation) {
    // The market reference is the first index asset whose symbol is SPX or whose provider symbol
    // is ^GSPC; with none, the context is built from nullptr.
    const auto market = std::find_if(assets.begin(), assets.end(), [](const auto& asset) {
        return asset->category == AssetClass::indexes && (asset->symbol == "SPX" || asset->providerSymbol == "^GSPC");
    });
    marketContext_ = StrictMarketContext(market == assets.end() ? nullptr : market->get());

    std::vector<std::shared_ptr<const Asset>> accepted;
    for (const auto& asset : assets)
        if (!asset->needsCorporateActionRepair() && !asset->isStablecoin() && asset->bars.size() >= kFewestLibraryBars)
            accepted.push_back(asset);

    // An asset stays waiting when a stop request came before its worker started; the worker
    // returns whether it finished.
    enum Progress : char { waiting, interrupted, finished };
    std::vector<std::vector<Window>> windows(accepted.size());
    std::vector<Progress> progress(accepted.size(), waiting);
    parallelFor(accepted.size(), 0, [&](std::size_t a) {
        if (cancellation.stop_requested()) return false;
        progress[a] = collectWindows(*accepted[a], windows[a], cancellation) ? finished : interrupted;
        return progress[a] == finished;
    });
    // histories_ stays a prefix of accepted: the leading finished assets, plus at most one
    // interrupted asset right after them. Progress finished, finished, interrupted, finished keeps
    // 3, and the last finished asset is dropped.
    std::size_t kept = 0;
    while (kept < accepted.size() && progress[kept] == finished) ++kept;
    if (kept < accepted.size() && progress[kept] == interrupted) ++kept;

    // Row offsets per asset: window counts 4, 0 and 2 give firstRow 0, 4, 4, 6.
    std::vector<std::size_t> firstRow(kept + 1, 0);
    for (std::size_t a = 0; a < kept; ++a) firstRow[a + 1] = firstRow[a] + windows[a].size();
    // Left uninitialised: every value is written once, by the thread that computes it.
    shapes_.reset(new double[firstRow[kept] * N]);
    norms_.reset(new double[firstRow[kept]]);
    histories_.resize(kept);
    for (std::size_t a = 0; a < kept; ++a) {
        histories_[a].asset = accepted[a];
        // try_emplace keeps the first position of a key, so histories of one instrument share a
        // number, given in order of first appearance.
        histories_[a].instrument = instruments_.try_emplace(canonical(*accepted[a]), instruments_.size()).first->second;
    }
    // Each kept asset writes only its own rows and norms, so the threads never write the same
    // slot.
    parallelFor(kept, 0, [&](std::size_t a) {
        fillWindows(*accepted[a], windows[a], histories_[a], shapes_.get() + firstRow[a] * N, norms_.get() + firstRow[a]);
        return true;
    });
}

std::string CrossAssetPatterns::canonical(const Asset& asset) {
    std::string key(rawValue(asset.category));
    key += ':';
    // The provider symbol is preferred and uppercased, so "abc" and "ABC" of one category share a
    // key.
    key += uppercased(asset.providerSymbol ? *asset.providerSymbol : asset.symbol);
    return key;
}

PatternResult CrossAssetPatterns::emptyResult() { return PatternResult{}; }

double CrossAssetPatterns::shapeDistance(double qq, double squaredNorm, double dot) {
    return ShapeKernel::shapeDistance(qq, squaredNorm, dot);
}

double CrossAssetPatterns::riskAwareScore(double shape, const Risk& target, const Risk& candidate) {
    // A log ratio makes a doubled and a halved volatility cost the same. Target 0.2 against
    // candidate 0.1 adds 0.15 · 0.48 ≈ 0.072, and a trend difference of 1 adds 0.05.
    const double l = std::log(target.annual / candidate.annual);
    const double trend = target.trend - candidate.trend;
    const double roughness = target.roughness - candidate.roughness;
    return ((shape + kVolatilityWeight * (l * l)) + kTrendWeight * (trend * trend)) +
           kRoughnessWeight * (roughness * roughness);
}

std::optional<CrossAssetPatterns::TargetQuery> CrossAssetPatterns::targetQuery(const Asset& target) const {
    // Same exclusions as the library, with a lower bar count.
    if (target.needsCorporateActionRepair() || target.isStablecoin() || target.bars.size() < kFewestTargetBars)
        return std::nullopt;
    const auto& bars = target.bars;
    const auto last = static_cast<std::int64_t>(bars.size()) - 1;
    const Date lastDate = bars.back().date;
    // The target's window starts one look-back before its last bar and ends at that bar.
    const Date startDate = Dates::month(lastDate, -rawValue(lookback_));
    const auto first = ScreeningEngine::index(startDate, bars);
    if (!first || !(startDate.secondsSince(bar(target, *first).date) < kDateTolerance)) return std::nullopt;
    if (last - *first < kFewestReturns) return std::nullopt;
    // Unlike library windows, every close in the target's window must pass isGoodClose, and any
    // long gap rejects the target.
    for (std::int64_t j = *first; j <= last; ++j)
        if (!isGoodClose(bar(target, j).close)) return std::nullopt;
    double s1 = 0, s2 = 0;
    for (std::int64_t j = *first + 1; j <= last; ++j) {
        if (bar(target, j).date.secondsSince(bar(target, j - 1).date) > kLargestGap) return std::nullopt;
        // Closes were checked above, so returns are taken without guards.
        const double r = std::log(bar(target, j).close / bar(target, j - 1).close);
        s1 += r;
        s2 += r * r;
    }

    TargetQuery query;
    query.firstBar = *first;
    query.queryStart = bar(target, *first).date;
    query.observed.resize(N);
    query.query.resize(N);
    const auto features = windowFeatures(bars, *first, last, s1, s2, query.observed, query.query);
    query.risk = features.risk;
    query.logDeviation = features.logDeviation;
    query.qq = sumOfSquares(query.query);
    // Sets the start cutoff that firstCounted uses.
    query.earliest = Dates::month(lastDate, kEarliestMonths);
    query.canonicalKey = canonical(target);
    return query;
}

std::size_t CrossAssetPatterns::eligibleRows(const History& history, const TargetQuery& target) {
    const auto& bars = history.asset->bars;
    // partition_point requires that the candidates whose outcome bar comes before the target's
    // first window bar lead the list, so no analog's outcome overlaps the period the target shows.
    const auto eligibleEnd = std::partition_point(
        history.candidates.begin(), history.candidates.end(), [&](const Candidate& candidate) {
            return bars[static_cast<std::size_t>(candidate.future)].date < target.queryStart;
        });
    return static_cast<std::size_t>(eligibleEnd - history.candidates.begin());
}

std::span<const double> CrossAssetPatterns::eligibleDots(const History& history, const TargetQuery& target,
                                                         std::vector<double>& buffer) const {
    const auto rows = eligibleRows(history, target);
    if (rows == 0) return {};
    // The returned span views the caller's buffer, so the next call overwrites it.
    buffer.resize(rows);
    ShapeKernel::rowDots(history.matrix.data(), rows, target.query.data(), buffer.data());
    return std::span<const double>(buffer.data(), rows);
}

std::size_t CrossAssetPatterns::instrumentOf(const TargetQuery& target) const {
    const auto found = instruments_.find(target.canonicalKey);
    // Returning size() matches no history's instrument, so serves excludes none for an unknown
    // target.
    return found == instruments_.end() ? instruments_.size() : found->second;
}

bool CrossAssetPatterns::serves(const History& history, std::size_t targetInstrument, const Asset& target,
                                MatchScope scope) {
    // Any scope other than sameCategory admits every category.
    if (history.instrument == targetInstrument || history.asset->isDemo != target.isDemo) return false;
    return scope != MatchScope::sameCategory || history.asset->category == target.category;
}

std::size_t CrossAssetPatterns::firstCounted(const History& history, const TargetQuery& target, std::size_t rows) {
    // Window starts never decrease along the candidates, so the ones starting too early lead.
    const auto& bars = history.asset->bars;
    const auto begin = history.candidates.begin();
    return static_cast<std::size_t>(
        std::partition_point(begin, begin + static_cast<std::ptrdiff_t>(rows), [&](const Candidate& candidate) {
            return bars[static_cast<std::size_t>(candidate.start)].date < target.earliest;
        }) - begin);
}

Match CrossAssetPatterns::makeMatch(const History& history, const Candidate& candidate, double distance,
                                    const TargetQuery& target, std::optional<StrictMatchMetrics> strictMetrics) const {
    const Asset& asset = *history.asset;
    // Score 100 / (distance + 1): distance 0 gives 100 and 1 gives 50. Risk scale: target 0.3
    // against candidate 0.1 gives 3, which is clamped to 2.
    return Match(bar(asset, candidate.start).date, bar(asset, candidate.end).date, bar(asset, candidate.future).date,
                 100 / (distance + 1), distance,
                 ScreeningEngine::path(asset.bars, candidate.start, candidate.end, N),
                 ScreeningEngine::path(asset.bars, candidate.end, candidate.future, N), asset.id(), asset.symbol,
                 asset.name, asset.category, std::clamp(target.risk.annual / candidate.risk.annual, 0.5, 2.0),
                 strictMetrics);
}

CrossAssetPatterns::Comparison CrossAssetPatterns::comparison(const Asset& target, MatchScope scope,
                                                              std::int64_t maximumPeers, bool shapeOnly,
                                                              CancellationToken cancellation) const {
    const auto query = targetQuery(target);
    if (!query) return {emptyResult(), emptyResult()};
    // One buffer serves every peerBest call; compared calls it once per history in turn.
    std::vector<double> buffer;
    const auto peerBest = [&](std::size_t h) {
        const History& history = histories_[h];
        const auto dots = eligibleDots(history, *query, buffer);
        std::optional<Winner> bestShape, bestScore;
        // The leading rows before the earliest counted start are skipped, both in scoring and in
        // counted.
        const auto first = firstCounted(history, *query, dots.size());
        for (std::size_t k = first; k < dots.size(); ++k) {
            const double shape = shapeDistance(query->qq, history.squaredNorms[k], dots[k]);
            keepSmaller(bestShape, h, k, shape);
            if (!shapeOnly) keepSmaller(bestScore, h, k, riskAwareScore(shape, query->risk, history.candidates[k].risk));
        }
        PeerBest best;
        best.counted = static_cast<std::int64_t>(dots.size() - first);
        // A comma expression sets both fields only when a winner exists; otherwise the position
        // stays −1.
        if (bestShape) best.byShape = static_cast<std::int64_t>(bestShape->candidate), best.shape = bestShape->distance;
        if (bestScore) best.byScore = static_cast<std::int64_t>(bestScore->candidate), best.score = bestScore->distance;
        return best;
    };
    return compared(target, *query, scope, maximumPeers, shapeOnly, peerBest, cancellation);
}

CrossAssetPatterns::Comparison CrossAssetPatterns::comparison(const AnalogSearchBatch& batch, std::size_t target,
                                                              std::int64_t maximumPeers,
                                                              CancellationToken cancellation) const {
    const auto& query = batch.query(target);
    // A cancelled batch yields empty results without ranking.
    if (!query || batch.cancelled()) return {emptyResult(), emptyResult()};
    const auto peerBest = [&](std::size_t h) { return batch.best(target, h); };
    return compared(batch.target(target), *query, batch.scope(), maximumPeers, batch.shapeOnly(), peerBest,
                    cancellation);
}

CrossAssetPatterns::Comparison CrossAssetPatterns::compared(const Asset& target, const TargetQuery& query,
                                                            MatchScope scope, std::int64_t maximumPeers,
                                                            bool shapeOnly,
                                                            const std::function<PeerBest(std::size_t)>& peerBest,
                                                            const CancellationToken& cancellation) const {
    const auto targetInstrument = instrumentOf(query);
    // One slot per library instrument, so each instrument gives at most one window per ranking.
    std::vector<std::optional<Winner>> byShape(instruments_.size()), byScore(instruments_.size());
    std::int64_t eligible = 0;

    for (std::size_t h = 0; h < histories_.size(); ++h) {
        // Cancellation is checked once per history and discards all partial work.
        if (cancellation.stop_requested()) return {emptyResult(), emptyResult()};
        const History& history = histories_[h];
        if (!serves(history, targetInstrument, target, scope)) continue;
        const PeerBest best = peerBest(h);
        // Counts the windows of every serving history, whether or not its best window wins.
        eligible += best.counted;
        // One window per instrument: an earlier history keeps an equal distance.
        auto& shapeSlot = byShape[history.instrument];
        if (best.byShape >= 0 && (!shapeSlot || best.shape < shapeSlot->distance))
            shapeSlot = Winner{h, static_cast<std::size_t>(best.byShape), best.shape};
        auto& scoreSlot = byScore[history.instrument];
        if (best.byScore >= 0 && (!scoreSlot || best.score < scoreSlot->distance))
            scoreSlot = Winner{h, static_cast<std::size_t>(best.byScore), best.score};
    }

    const auto ranked = [&](const std::vector<std::optional<Winner>>& table) {
        std::vector<Winner> winners;
        for (const auto& winner : table)
            if (winner) winners.push_back(*winner);
        // Distance, then asset id; instruments keep their library order when both tie. Only the leading
        // ones are ordered.
        const auto before = [&](const Winner& a, const Winner& b) {
            // Distances are compared first; equal distances fall back to asset id, then to
            // instrument position.
            if (a.distance != b.distance) return a.distance < b.distance;
            const auto x = histories_[a.history].asset->id(), y = histories_[b.history].asset->id();
            return x != y ? x < y : histories_[a.history].instrument < histories_[b.history].instrument;
        };
        // maximumPeers 50 keeps 20, and −3 keeps none, giving an empty match list.
        const auto kept = std::min<std::size_t>(
            winners.size(), static_cast<std::size_t>(std::clamp<std::int64_t>(maximumPeers, 0, kLargestPeerCount)));
        std::partial_sort(winners.begin(), winners.begin() + static_cast<std::ptrdiff_t>(kept), winners.end(), before);
        winners.resize(kept);

        std::vector<Match> matches;
        matches.reserve(winners.size());
        for (const auto& winner : winners) {
            const History& history = histories_[winner.history];
            // Stored distances are squared quantities; a winner of 0.25 becomes distance 0.5 and
            // score ≈ 66.7.
            matches.push_back(makeMatch(history, history.candidates[winner.candidate], std::sqrt(winner.distance),
                                        query, std::nullopt));
        }
        PatternResult result;
        // Agreement is taken over every ranked match before the list is cut to three.
        result.agreement = PatternAgreement(matches, std::nullopt, PatternAgreement::targetCount, true, true);
        if (matches.size() > kMatchesShown) matches.erase(matches.begin() + kMatchesShown, matches.end());
        result.matches = std::move(matches);
        result.queryStart = query.queryStart;
        result.observedPath = query.observed;
        result.eligibleWindows = eligible;
        return result;
    };

    auto legacy = ranked(byShape);
    // Under shapeOnly no scores were kept, so the shape ranking fills both slots.
    if (shapeOnly) return {legacy, legacy};
    return {std::move(legacy), ranked(byScore)};
}

PatternResult CrossAssetPatterns::match(const Asset& target, MatchScope scope,
                                        const std::optional<PatternPolicy>& policy,
                                        CancellationToken cancellation) const {
    // Excluded targets are not searched; the empty result asks for a weighted estimate instead.
    if (target.needsCorporateActionRepair() || target.isStablecoin()) {
        auto result = emptyResult();
        result.requiresWeightedEstimate = true;
        return result;
    }
    // Both rankings are built with the full 20 peers, and the policy picks between them below.
    auto [legacy, riskAware] = comparison(target, scope, kLargestPeerCount, false, cancellation);
    // The weighted forecast applies only when no plain policy was passed and a weighted policy is
    // loaded; it always uses the risk-aware ranking.
    if (!policy && WeightedPatternPolicy::current())
        return WeightedPatternForecast::apply(riskAware, target, forecast_, *WeightedPatternPolicy::current(),
                                              WeightedCalibration::current());
    const PatternPolicy& chosen = policy ? *policy : PatternPolicy::current();
    // Method "risk" picks the risk-aware ranking; any other method picks the shape ranking.
    auto result = chosen.method == "risk" ? std::move(riskAware) : std::move(legacy);
    result.estimate = PatternForecast::estimate(result, target, forecast_, chosen);
    return result;
}

} // namespace quorla
