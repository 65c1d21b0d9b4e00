/*
 * Checks ChartPatternScanner::detect against one synthetic history per formation kind. Each
 * FormationCase pairs a list of (bar, log close) knots with the kind, quality, status, direction,
 * anchors and boundary labels the scanner should report for them. The knots come from the helpers
 * below or are written inline. The single parameterized test turns the knots into bars through
 * test::logPath and test::barsOf, then takes the first detected pattern of the expected kind. It
 * compares that pattern's fields, id and boundaries with the case, and prints any other kinds
 * found only when the expected one is missing.
 */
#include "ChartPatterns/ChartPatternScanner.hpp"
#include "FormationFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace quorla {
namespace {

using K = TechnicalPatternKind;
using S = TechnicalPatternStatus;
using D = TechnicalDirection;

// Negating every log close turns each price into its reciprocal, so tops become bottoms at the
// same bars; the knots arrive by value, so the caller's list is left as it is.
std::vector<std::pair<int, double>> mirrored(std::vector<std::pair<int, double>> knots) {
    for (auto& knot : knots) knot.second = -knot.second;
    return knots;
}

// Gartley points in price terms: B retraces 61.8% and D 78.6% of X→A, CD = AB.
std::vector<std::pair<int, double>> gartleyKnots() {
    const double x = 1.0;
    // X is price 1.0 (log 0) and A is e^0.2, about 1.2214, so the X→A leg is about 0.2214 in
    // price.
    const double a = std::exp(0.2);
    const double b = a - 0.618 * (a - x);
    const double d = a - 0.786 * (a - x);
    // From that leg, B is about 1.0846 and D about 1.0474; C, one AB length above D, is about
    // 1.1842.
    const double c = d + (a - b);
    const double nearD = a - 0.70 * (a - x); // still above the completion zone
    // A decline from 0.1 leads into X at bar 20. Bar 74 sits at a 70% retracement, so D's price is
    // first reached at bar 75, and then the close rises back to C's level by bar 99.
    return {{0, 0.1}, {20, 0.0}, {40, 0.2}, {52, std::log(b)}, {62, std::log(c)}, {74, std::log(nearD)},
            {75, std::log(d)}, {99, std::log(c)}};
}

// The same ratios mirrored in price terms, from a high X.
std::vector<std::pair<int, double>> bearishGartleyKnots() {
    // Built directly rather than with mirrored, since mapping prices to their reciprocals does not
    // keep price-term retracement ratios.
    const double x = 1.25;
    const double a = 1.0;
    const double b = a + 0.618 * (x - a);
    const double d = a + 0.786 * (x - a);
    // Here X→A is 0.25, giving B about 1.1545, D about 1.1965 and C about 1.042, one AB length
    // below D.
    const double c = d - (b - a);
    const double nearD = a + 0.70 * (x - a);
    return {{0, std::log(1.2)}, {20, std::log(x)}, {40, 0.0}, {52, std::log(b)}, {62, std::log(c)},
            {74, std::log(nearD)}, {75, std::log(d)}, {99, std::log(c)}};
}

// An upward-widening funnel retracing 66% of its low-to-high move, then breaking its pullback downtrend.
std::vector<std::pair<int, double>> funnelKnots() {
    const double high = std::exp(0.3);
    // The funnel high is e^0.3, about 1.3499; a 66% retracement toward price 1.0 gives about
    // 1.1190, a log close of about 0.112.
    const double pullback = std::log(high - 0.66 * (high - 1.0));
    // Lows at bars 20 and 40 and highs at 30 and 55 widen upward, 65 and 72 form a pullback with a
    // lower high, the retracement lands at bar 80, and the close then climbs to 0.6 at bar 109.
    return {{0, 0.1}, {20, 0.0}, {30, 0.10}, {40, 0.02}, {55, 0.30}, {65, 0.16}, {72, 0.22}, {80, pullback},
            {109, 0.6}};
}

// Six alternating pivots on two straight lines, low first, ten bars apart from bar 20, after a short decline;
// the close then holds at the last pivot for three bars and runs to `exit`.
std::vector<std::pair<int, double>> betweenLines(double lowStart, double lowSlope, double highStart, double highSlope,
                                                 double exit) {
    // The first knot sits 0.1 above the low line's start, giving a decline into the first pivot at
    // bar 20.
    std::vector<std::pair<int, double>> knots{{0, lowStart + 0.1}};
    for (int k = 0; k < 6; ++k) {
        const int x = 20 + 10 * k;
        // Even k lie on the low line and odd k on the high line, so the sixth pivot, at bar 70, is
        // a high. For betweenLines(0.0, 0.001, 0.2, -0.001, 0.45) the lows are 0.0, 0.02 and 0.04,
        // and the highs are 0.19, 0.17 and 0.15.
        knots.emplace_back(x, k % 2 == 0 ? lowStart + lowSlope * (x - 20) : highStart + highSlope * (x - 20));
    }
    knots.emplace_back(73, knots.back().second);
    knots.emplace_back(90, exit);
    return knots;
}

// A 0.3 pole over twenty bars, then six pivots of a 0.04-wide channel sloping against it, six bars apart.
std::vector<std::pair<int, double>> bullFlagKnots() {
    // The channel falls 0.02 over the 30 bars from the first pivot at 50 to the last at 80, which
    // is half its 0.04 width.
    const double slope = -0.5 * 0.04 / 30;
    // Bar 30 at log 0 is the pole start that the flag cases expect as their first anchor; the pole
    // then rises to 0.3 at bar 50.
    std::vector<std::pair<int, double>> knots{{0, 0.05}, {30, 0.0}};
    for (int k = 0; k < 6; ++k) {
        const int x = 50 + 6 * k;
        // Even k are highs on the 0.3 line and odd k lows on the 0.26 line, so the last pivot, at
        // bar 80, is a low near 0.24.
        knots.emplace_back(x, (k % 2 == 0 ? 0.3 : 0.26) + slope * (x - 50));
    }
    knots.emplace_back(83, knots.back().second);
    // At bar 95 the channel top is near 0.27, so the rise to 0.5 carries the close well above it.
    knots.emplace_back(95, 0.5);
    return knots;
}

// One expectation row: the knots, the days between bars, the timeframe handed to detect, and the
// pattern the scanner must report for them.
struct FormationCase {
    const char* name;
    std::vector<std::pair<int, double>> knots;
    // Days between consecutive bars; 7 spaces the weekly case's bars a week apart.
    int stepDays;
    TechnicalTimeframe timeframe;
    K kind;
    double quality;
    S status;
    D direction;
    std::vector<std::string> labels;
    // Parallel to labels: the bar index whose date and close each anchor must carry.
    std::vector<int> anchorBars;
    // The labels of the pattern's boundaries in their order, each followed by ';'.
    std::string boundaryLabels;
};

std::vector<FormationCase> formationCases() {
    // Tops at bars 40 and 70 with the neckline low at 55, then a fall to -0.2; the expected
    // quality evaluates to about 91.11.
    const std::vector<std::pair<int, double>> doubleTop{{0, 0.0}, {40, 0.2}, {55, 0.1}, {70, 0.19}, {100, -0.2}};
    // Shoulders at 30 and 80, head at 55, neckline lows at 40 and 70, then a fall to -0.1 at bar
    // 110.
    const std::vector<std::pair<int, double>> headShoulders{{0, 0.0},   {30, 0.15}, {40, 0.08}, {55, 0.25},
                                                            {70, 0.08}, {80, 0.15}, {110, -0.1}};
    // Flat resistance over rising support, then a close through resistance after a short plateau.
    const std::vector<std::pair<int, double>> ascending{{0, 0.1},   {20, 0.0},  {30, 0.2},  {40, 0.05}, {50, 0.2},
                                                        {60, 0.1},  {70, 0.2},  {73, 0.2},  {90, 0.45}};
    // betweenLines starts with a low, so the six channel anchors start with Support.
    const std::vector<std::string> channelLabels{"Support", "Resistance", "Support", "Resistance", "Support", "Resistance"};
    // Mirroring swaps highs and lows, so the mirrored shapes start with Resistance.
    const std::vector<std::string> mirroredLabels{"Resistance", "Support", "Resistance", "Support", "Resistance", "Support"};
    // The bull flag's first pivot at bar 50 is a high, so Resistance follows the pole start.
    const std::vector<std::string> flagLabels{"Pole start", "Resistance", "Support", "Resistance", "Support", "Resistance", "Support"};
    const std::vector<std::string> mirroredFlagLabels{"Pole start", "Support", "Resistance", "Support", "Resistance", "Support", "Resistance"};
    // The mirrored cases keep the same anchor bars, since negating log closes moves no pivot in
    // time. The weekly double top reuses the daily pivots with bars seven days apart and a history
    // ending at bar 84.
    return {
        {"double top", doubleTop, 1, TechnicalTimeframe::daily, K::doubleTop, 95 - 35 * 0.01 / 0.09, S::confirmed,
         D::bearish, {"Top 1", "Neckline", "Top 2"}, {40, 55, 70}, "Invalidation;Neckline;"},
        {"double bottom", mirrored(doubleTop), 1, TechnicalTimeframe::daily, K::doubleBottom, 95 - 35 * 0.01 / 0.09,
         S::confirmed, D::bullish, {"Bottom 1", "Neckline", "Bottom 2"}, {40, 55, 70}, "Neckline;Invalidation;"},
        {"head and shoulders", headShoulders, 1, TechnicalTimeframe::daily, K::headShoulders, 98, S::confirmed,
         D::bearish, {"Left shoulder", "Neckline", "Head", "Neckline", "Right shoulder"}, {30, 40, 55, 70, 80}, "Invalidation;Neckline;"},
        {"inverse head and shoulders", mirrored(headShoulders), 1, TechnicalTimeframe::daily,
         K::inverseHeadShoulders, 98, S::confirmed, D::bullish,
         {"Left shoulder", "Neckline", "Head", "Neckline", "Right shoulder"}, {30, 40, 55, 70, 80}, "Neckline;Invalidation;"},
        {"ascending triangle", ascending, 1, TechnicalTimeframe::daily, K::ascendingTriangle, 96, S::confirmed,
         D::bullish, {"Support", "Resistance", "Support", "Resistance", "Support", "Resistance"},
         {20, 30, 40, 50, 60, 70}, "Resistance;Support;"},
        {"descending triangle", mirrored(ascending), 1, TechnicalTimeframe::daily, K::descendingTriangle, 96,
         S::confirmed, D::bearish, {"Resistance", "Support", "Resistance", "Support", "Resistance", "Support"},
         {20, 30, 40, 50, 60, 70}, "Resistance;Support;"},
        {"volatility funnel (symmetrical triangle)", betweenLines(0.0, 0.001, 0.2, -0.001, 0.45), 1,
         TechnicalTimeframe::daily, K::symmetricalTriangle, 96, S::confirmed, D::bullish, channelLabels,
         {20, 30, 40, 50, 60, 70}, "Resistance;Support;"},
        {"rising wedge", betweenLines(0.0, 0.004, 0.2, 0.002, -0.1), 1, TechnicalTimeframe::daily, K::risingWedge,
         96, S::confirmed, D::bearish, channelLabels, {20, 30, 40, 50, 60, 70}, "Resistance;Support;"},
        {"falling wedge", mirrored(betweenLines(0.0, 0.004, 0.2, 0.002, -0.1)), 1, TechnicalTimeframe::daily,
         K::fallingWedge, 96, S::confirmed, D::bullish, mirroredLabels, {20, 30, 40, 50, 60, 70},
         "Resistance;Support;"},
        {"ascending channel", betweenLines(0.0, 0.003, 0.2, 0.003, 0.7), 1, TechnicalTimeframe::daily,
         K::ascendingChannel, 96, S::confirmed, D::bullish, channelLabels, {20, 30, 40, 50, 60, 70},
         "Resistance;Support;"},
        {"descending channel", mirrored(betweenLines(0.0, 0.003, 0.2, 0.003, 0.7)), 1, TechnicalTimeframe::daily,
         K::descendingChannel, 96, S::confirmed, D::bearish, mirroredLabels, {20, 30, 40, 50, 60, 70},
         "Resistance;Support;"},
        {"bull flag", bullFlagKnots(), 1, TechnicalTimeframe::daily, K::bullFlag, 96, S::confirmed, D::bullish,
         flagLabels, {30, 50, 56, 62, 68, 74, 80}, "Resistance;Support;"},
        {"bear flag", mirrored(bullFlagKnots()), 1, TechnicalTimeframe::daily, K::bearFlag, 96, S::confirmed,
         D::bearish, mirroredFlagLabels, {30, 50, 56, 62, 68, 74, 80}, "Resistance;Support;"},
        {"gartley", gartleyKnots(), 1, TechnicalTimeframe::daily, K::gartley, 98, S::confirmed, D::bullish,
         {"X", "A", "B", "C", "D"}, {20, 40, 52, 62, 75}, "D completion;Invalidation at X;XA retracement at B · 61.8%;XA retracement at D · 78.6%;"},
        {"bearish gartley", bearishGartleyKnots(), 1, TechnicalTimeframe::daily, K::gartley, 98, S::confirmed,
         D::bearish, {"X", "A", "B", "C", "D"}, {20, 40, 52, 62, 75}, "Invalidation at X;D completion;XA retracement at B · 61.8%;XA retracement at D · 78.6%;"},
        {"volatility funnel", funnelKnots(), 1, TechnicalTimeframe::daily, K::orvanelVolatilityFunnel,
         95 - 70 * (0.705 - 0.66), S::confirmed, D::bullish,
         {"Funnel low", "High 1", "Higher low", "Funnel high", "Pullback", "Lower high", "Retracement"},
         {20, 30, 40, 55, 65, 72, 80}, "Downtrend trigger;Invalidation;Widening upper rail;Rising lower rail;66% retracement;75% retracement;"},
        {"weekly double top", {{0, 0.0}, {40, 0.2}, {55, 0.1}, {70, 0.19}, {84, 0.008}}, 7, TechnicalTimeframe::weekly, K::doubleTop, 95 - 35 * 0.01 / 0.09,
         S::confirmed, D::bearish, {"Top 1", "Neckline", "Top 2"}, {40, 55, 70}, "Invalidation;Neckline;"},
    };
}

// Empty fixture that carries the FormationCase parameter.
class FormationDetection : public testing::TestWithParam<FormationCase> {};

TEST_P(FormationDetection, FindsTheFormationWithItsQualityStatusAndAnchors) {
    const FormationCase& c = GetParam();
    // The knots become one bar per index from 0 to the last knot, dated stepDays apart.
    const auto bars = test::barsOf(test::logPath(c.knots), c.stepDays);
    // The asset id passed here also opens the expected pattern id below.
    const auto patterns = ChartPatternScanner::detect("Stocks:FIX", bars, c.timeframe);
    std::string found;
    // A listing of every kind/status found, printed only when the expected kind is missing.
    for (const auto& p : patterns) found += std::string(rawValue(p.kind)) + "/" + std::string(rawValue(p.status)) + " ";
    // Takes the first pattern of the expected kind, so further patterns of other kinds do not fail
    // the case.
    const auto it = std::find_if(patterns.begin(), patterns.end(), [&](const auto& p) { return p.kind == c.kind; });
    ASSERT_NE(it, patterns.end()) << "found: " << found;
    const TechnicalPattern& pattern = *it;
    EXPECT_NEAR(pattern.quality, c.quality, 1e-6);
    EXPECT_EQ(pattern.status, c.status);
    EXPECT_EQ(pattern.direction, c.direction);
    // ASSERT rather than EXPECT, so the loop below never indexes past the anchors.
    ASSERT_EQ(pattern.anchors.size(), c.labels.size());
    for (std::size_t k = 0; k < c.labels.size(); ++k) {
        EXPECT_EQ(pattern.anchors[k].label, c.labels[k]);
        EXPECT_EQ(pattern.anchors[k].date, bars[c.anchorBars[k]].date) << c.labels[k];
        EXPECT_NEAR(pattern.anchors[k].price, bars[c.anchorBars[k]].close, 1e-12);
    }
    // The id is the asset id, raw timeframe and raw kind, each followed by '|', then the first
    // pivot's and last anchor's times in whole seconds.
    const std::string prefix = "Stocks:FIX|" + std::string(rawValue(c.timeframe)) + "|" + std::string(rawValue(c.kind)) + "|";
    // The id names the first and last pivots, never a flag's pole.
    const auto wholeSeconds = [](Date date) { return std::to_string(static_cast<long long>(date.unixSeconds())); };
    // Flag anchors begin with "Pole start", which the id skips, so for flags the first pivot is
    // the second anchor.
    const auto& firstPivot = pattern.anchors[pattern.anchors.front().label == "Pole start" ? 1 : 0];
    EXPECT_EQ(pattern.id, prefix + wholeSeconds(firstPivot.date) + "|" + wholeSeconds(pattern.anchors.back().date));
    EXPECT_EQ(pattern.asOf, bars.back().date);
    // For flags the first expected anchor bar is the pole start at bar 30.
    EXPECT_EQ(pattern.start, bars[c.anchorBars.front()].date); // a flag starts at its pole
    EXPECT_TRUE(pattern.confirmedAt);
    std::string lines;
    // Labels are joined in the order of pattern.boundaries, so the order matters to the
    // comparison.
    for (const auto& boundary : pattern.boundaries) lines += boundary.label + ";";
    EXPECT_EQ(lines, c.boundaryLabels);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FormationDetection, testing::ValuesIn(formationCases()),
                         [](const auto& info) {
                             // gtest parameter names may hold only letters, digits and
                             // underscores, so "volatility funnel (symmetrical triangle)" becomes
                             // volatility_funnel__symmetrical_triangle_.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

} // namespace
} // namespace quorla
