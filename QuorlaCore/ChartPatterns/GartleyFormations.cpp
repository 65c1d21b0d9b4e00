/*
 * Finds Gartley formations in a series of log closes. `gartley` tests five pivots, taken as X, A,
 * B, C and D, against ratio bands of the XA leg in price terms. It mirrors bearish sets so that
 * one bullish test serves both directions, and it builds a candidate with flat D-completion and
 * X-invalidation boundaries plus two retracement guides. `completedGartleys` feeds it bar by bar,
 * treating the current bar as D. It records each X–A–B–C once, at the first bar that passes the
 * test and is the extreme close since C, and keeps only completions young enough for the
 * timeframe.
 */
#include "ChartPatterns/FormationDetectors.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

namespace quorla::ChartPatternScanner::detail {

namespace {

// "%.1f" with a point, whatever the process locale.
std::string percentWithOneDecimal(double fraction) {
    std::array<char, 64> text{};
    // to_chars writes no terminator, so the string is built from the written range up to
    // result.ptr; a fraction of 0.6234 gives "62.3%".
    const auto result = std::to_chars(text.data(), text.data() + text.size(), 100 * fraction,
                                      std::chars_format::fixed, 1);
    return std::string(text.data(), result.ptr) + "%";
}

bool within(double value, double low, double high) { return value >= low && value <= high; }

} // namespace

std::optional<Candidate> gartley(std::span<const Pivot> p, std::int64_t radius, TechnicalTimeframe timeframe,
                                 double buffer) {
    // Exactly five pivots are needed, in X, A, B, C, D order.
    if (p.size() != 5) return std::nullopt;
    const Pivot& pX = p[0];
    const Pivot& pA = p[1];
    const Pivot& pB = p[2];
    const Pivot& pC = p[3];
    const Pivot& pD = p[4];
    // Bars from X to D must number 20–300 on daily bars and 10–120 otherwise; a span of 15 passes
    // the 3-day and weekly limits but fails daily.
    const std::int64_t span = pD.i - pX.i;
    if (timeframe == TechnicalTimeframe::daily ? span < 20 || span > 300 : span < 10 || span > 120)
        return std::nullopt;
    // A bearish Gartley is tested as the mirror image of a bullish one.
    const double mirror = pX.high ? -1.0 : 1.0;
    // The orderings below hold in log terms whenever they hold in prices; checking them first spares the
    // exponentials for the many point sets that fail them.
    if (!(mirror * pX.y < mirror * pD.y && mirror * pD.y < mirror * pB.y && mirror * pC.y < mirror * pA.y))
        return std::nullopt;
    // The XA leg must move at least 0.05 in log terms; written as a negated test so that NaN is
    // rejected too.
    if (!(std::abs(pA.y - pX.y) >= 0.05)) return std::nullopt;

    // Multiplying by mirror makes a bearish set's prices negative, so the same differences and
    // orderings below come out positive for both directions.
    const double x = mirror * std::exp(pX.y);
    const double a = mirror * std::exp(pA.y);
    const double b = mirror * std::exp(pB.y);
    const double c = mirror * std::exp(pC.y);
    const double d = mirror * std::exp(pD.y);
    const double xa = a - x;
    const double ab = a - b;
    const double bc = c - b;
    const double cd = c - d;
    if (!(xa > 0 && ab > 0 && bc > 0 && cd > 0 && x < d && d < b && c < a)) return std::nullopt;
    const double retraceB = ab / xa;
    // B must retrace 0.588–0.648 of XA; xa = 10 with ab = 6.2 gives 0.62 and passes.
    if (!(std::abs(retraceB - 0.618) <= 0.03)) return std::nullopt;
    const double retraceD = (a - d) / xa;
    // D's retracement is measured from A and must lie within 0.756–0.816 of XA.
    if (!(std::abs(retraceD - 0.786) <= 0.03)) return std::nullopt;
    const double cdOverAb = cd / ab;
    // All three leg ratio bands include their ends.
    if (!(within(bc / ab, 0.382, 0.886) && within(cd / bc, 1.22, 1.668) && within(cdOverAb, 0.9, 1.37)))
        return std::nullopt;
    // Starts at 98 and loses up to 15 for each retracement across its tolerance, plus 8 per 0.1
    // that CD/AB lies from the nearer of 1 and 1.27; retraceB 0.628, retraceD 0.786 and CD/AB 1.1
    // give 98 − 5 − 0 − 8 = 85.
    const double quality = 98 - 15 * std::abs(retraceB - 0.618) / 0.03 - 15 * std::abs(retraceD - 0.786) / 0.03 -
                           8 * std::min(std::abs(cdOverAb - 1.27), std::abs(cdOverAb - 1)) / 0.1;

    Candidate candidate;
    candidate.kind = TechnicalPatternKind::gartley;
    candidate.pivots.assign(p.begin(), p.end());
    candidate.labels = {"X", "A", "B", "C", "D"};
    // The formation is complete at D's own bar and, with confirmsAtCompletion, is confirmed there
    // without a breakout.
    candidate.ready = pD.i;
    candidate.quality = std::clamp(quality, 0.0, 100.0);
    candidate.buffer = buffer;
    candidate.protectInvalidation = true;
    candidate.confirmsAtCompletion = true;
    // Both boundaries are flat lines at D's and X's log closes.
    const Line completion{0, pD.y};
    const Line invalidation{0, pX.y};
    // In a bearish set X is the high above D, so the invalidation line is the upper boundary; a
    // bullish set puts it below.
    if (pX.high) {
        candidate.direction = TechnicalDirection::bearish;
        candidate.upper = invalidation;
        candidate.upperLabel = "Invalidation at X";
        candidate.lower = completion;
        candidate.lowerLabel = "D completion";
    } else {
        candidate.direction = TechnicalDirection::bullish;
        candidate.upper = completion;
        candidate.upperLabel = "D completion";
        candidate.lower = invalidation;
        candidate.lowerLabel = "Invalidation at X";
    }
    // Guides run X to B and B to D; the bar gap is floored at 1 so that equal indices cannot
    // divide by zero, and each intercept makes the line pass through its first pivot.
    const double slopeXB = (pB.y - pX.y) / static_cast<double>(std::max<std::int64_t>(pB.i - pX.i, 1));
    const double slopeBD = (pD.y - pB.y) / static_cast<double>(std::max<std::int64_t>(pD.i - pB.i, 1));
    candidate.guides = {
        {{slopeXB, pX.y - slopeXB * static_cast<double>(pX.i)}, pX.i, pB.i,
         "XA retracement at B · " + percentWithOneDecimal(retraceB)},
        {{slopeBD, pB.y - slopeBD * static_cast<double>(pB.i)}, pB.i, pD.i,
         "XA retracement at D · " + percentWithOneDecimal(retraceD)},
    };
    return candidate;
}

std::vector<Candidate> completedGartleys(std::span<const double> y, std::int64_t radius,
                                         TechnicalTimeframe timeframe) {
    const auto n = static_cast<std::int64_t>(y.size());
    std::vector<Candidate> found;
    // A window too short to confirm any swing yields nothing.
    if (2 * radius >= n) return found;
    std::vector<Pivot> running;
    // X–A–B–C index quadruples already completed, so that no combination completes twice.
    std::set<std::array<std::int64_t, 4>> marked;
    // X, A, B and C are the last four pivots and change only with them; D is the bar at hand.
    std::array<Pivot, 5> points{};
    std::array<std::int64_t, 4> key{};
    // Starting true keeps the test off until four pivots exist; each new pivot resets it to
    // whether the current last four were already completed.
    bool done = true;
    // Starting at 2·radius gives the swing test at i − radius its radius bars on the left.
    for (std::int64_t i = 2 * radius; i < n; ++i) {
        // The pivot at i − radius becomes known with bar i.
        if (const auto pivot = swingAt(y, i - radius, radius)) {
            appendPivot(running, *pivot, kPivotProminence);
            if (running.size() >= 4) {
                std::copy(running.end() - 4, running.end(), points.begin());
                key = {points[0].i, points[1].i, points[2].i, points[3].i};
                done = marked.contains(key);
            }
        }
        if (done) continue;
        const Pivot& pX = points[0];
        const Pivot& pC = points[3];
        // D is the bar at hand, of the opposite kind to C.
        points[4] = Pivot{i, y[i], !pC.high};
        // Tested with no buffer; the real one is set only if the candidate is kept.
        auto candidate = gartley(points, radius, timeframe, 0);
        if (!candidate) continue;
        // D must be the extreme close since C; otherwise a later bar may still complete the combination.
        bool extreme = true;
        // A bearish D must be at or above every close after C, a bullish D at or below.
        for (std::int64_t k = pC.i + 1; k < i && extreme; ++k) extreme = pX.high ? y[k] <= y[i] : y[k] >= y[i];
        // Left unmarked, so a later bar can still complete this X–A–B–C.
        if (!extreme) continue;
        // Marked before the age check, so that a completion too old to keep still ends testing of
        // this set.
        marked.insert(key);
        done = true;
        // Age is counted from the window's last bar.
        if ((n - 1) - i > maximumAge(timeframe)) continue;
        // The buffer comes from the local noise measured up to D's bar.
        candidate->buffer = localNoise(y, i).buffer;
        found.push_back(std::move(*candidate));
    }
    return found;
}

} // namespace quorla::ChartPatternScanner::detail
