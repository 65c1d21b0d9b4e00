/*
 * Tests how a formation candidate resolves into a pattern, or into nothing. The box helper builds
 * a flat candidate between 0 and kTop. The resolved helper turns a close series into bars with
 * test::barsOf, then passes both to resolve. Each test shapes the closes so that a breakout,
 * failure, apex or age limit falls on a chosen bar. It then checks status, direction, event dates,
 * ages and boundary labels against those same bars.
 */
#include "ChartPatterns/FormationDetectors.hpp"
#include "FormationFixtures.hpp"

#include <gtest/gtest.h>

namespace quorla {
namespace {

using namespace ChartPatternScanner::detail;
using K = TechnicalPatternKind;
using S = TechnicalPatternStatus;
using D = TechnicalDirection;

// Binary fractions, so that "exactly at the buffer" is exact.
constexpr double kBuffer = 0.0078125;
// 0.25 and 0.0078125 are 2^-2 and 2^-7, so kTop + kBuffer and kTop - 2 * kBuffer are exact doubles
// and equality with the edge is not blurred by rounding.
constexpr double kTop = 0.25;

// A horizontal formation between 0 and kTop with pivots at `first` and `last`, complete at `ready`.
Candidate box(K kind, std::int64_t first, std::int64_t last, std::int64_t ready) {
    Candidate candidate;
    candidate.kind = kind;
    // The trough pivot sits at the integer midpoint of the two tops, for example bar 20 for tops
    // at 10 and 30.
    candidate.pivots = {{first, kTop, true}, {(first + last) / 2, 0.0, false}, {last, kTop, true}};
    candidate.labels = {"Top 1", "Neckline", "Top 2"};
    // Lines are {slope per bar, value at bar 0}: the converging test's upper {-0.004, 0.325} and
    // lower {0.004, -0.075} meet where 0.008 * x = 0.4, at bar 50, as its comment says.
    candidate.upper = {0, kTop};
    candidate.lower = {0, 0.0};
    candidate.ready = ready;
    candidate.quality = 80;
    candidate.buffer = kBuffer;
    return candidate;
}

// Keeps the bars next to the pattern so that dates can be checked against the exact bars resolve
// saw.
struct Resolved {
    std::optional<TechnicalPattern> pattern;
    std::vector<PriceBar> bars;
};

Resolved resolved(const Candidate& candidate, const std::vector<double>& y,
                  TechnicalTimeframe timeframe = TechnicalTimeframe::daily) {
    // The bars are built into the result first and handed to resolve by reference, so the asserted
    // dates come from the same objects.
    Resolved result{std::nullopt, test::barsOf(y)};
    result.pattern = resolve(candidate, "Stocks:R", result.bars, y, timeframe);
    return result;
}

// 0.125 is midway between the lines, more than a buffer from each, so these closes neither break
// out nor fail.
std::vector<double> inside(std::size_t n) { return std::vector<double>(n, 0.125); }

TEST(CandidateResolution, ABufferWideCloseIsNoBreakoutAndNoFailure) {
    auto y = inside(50);
    y[40] = kTop + kBuffer; // exactly at the line plus the buffer
    auto r = resolved(box(K::ascendingTriangle, 10, 30, 33), y);
    ASSERT_TRUE(r.pattern);
    // A close exactly one buffer above the line does not count, so the break must be strictly
    // beyond it.
    EXPECT_EQ(r.pattern->status, S::forming);

    y[41] = kTop + 2 * kBuffer; // breakout
    // Closes back at kTop - kBuffer sit exactly one buffer inside and so do not fail the breakout.
    std::fill(y.begin() + 42, y.end(), kTop - kBuffer); // given back by exactly the buffer
    r = resolved(box(K::ascendingTriangle, 10, 30, 33), y);
    ASSERT_TRUE(r.pattern);
    EXPECT_EQ(r.pattern->status, S::confirmed);
    EXPECT_EQ(r.pattern->direction, D::bullish);
    EXPECT_EQ(r.pattern->confirmedAt, r.bars[41].date);
    EXPECT_EQ(r.pattern->confirmationPrice, r.bars[41].close);
    // The age runs from the breakout bar to the last bar: 49 - 41 = 8.
    EXPECT_EQ(r.pattern->confirmationAge, 8);
}

TEST(CandidateResolution, ReadyOnTheLastBarResolvesOnThatBar) {
    auto y = inside(34);
    y[33] = 0.3;
    const auto r = resolved(box(K::symmetricalTriangle, 10, 30, 33), y);
    ASSERT_TRUE(r.pattern);
    EXPECT_EQ(r.pattern->status, S::confirmed);
    EXPECT_EQ(r.pattern->confirmationAge, 0);
    EXPECT_EQ(r.pattern->detectableAt, r.bars[33].date);
}

TEST(CandidateResolution, ConfirmedThenFailedKeepsBothDates) {
    auto y = inside(110);
    y[100] = 0.3;
    // Closes right on the line after the breakout are still not a failure.
    std::fill(y.begin() + 101, y.begin() + 105, 0.25);
    y[105] = 0.1; // back inside by more than the buffer
    const auto r = resolved(box(K::ascendingTriangle, 60, 90, 93), y);
    ASSERT_TRUE(r.pattern);
    EXPECT_EQ(r.pattern->status, S::failed);
    EXPECT_EQ(r.pattern->confirmedAt, r.bars[100].date);
    EXPECT_EQ(r.pattern->failedAt, r.bars[105].date);
    // 109 - 100 = 9: the age still counts from confirmation after the failure, and eventDate gives
    // the later failure date.
    EXPECT_EQ(r.pattern->confirmationAge, 9);
    EXPECT_EQ(r.pattern->eventDate(), r.bars[105].date);
}

TEST(CandidateResolution, WrongWayCloseFailsBeforeConfirmation) {
    auto y = inside(50);
    y[40] = -0.1;
    const auto r = resolved(box(K::ascendingTriangle, 10, 30, 33), y);
    ASSERT_TRUE(r.pattern);
    EXPECT_EQ(r.pattern->status, S::failed);
    EXPECT_EQ(r.pattern->direction, D::bullish);
    EXPECT_FALSE(r.pattern->confirmedAt);
    EXPECT_EQ(r.pattern->failedAt, r.bars[40].date);
}

TEST(CandidateResolution, ConvergingLinesEndTheFormation) {
    // Resistance falls and support rises until they meet at bar 50.
    Candidate triangle = box(K::symmetricalTriangle, 10, 30, 33);
    triangle.upper = {-0.004, 0.325};
    triangle.lower = {0.004, -0.075};
    triangle.pivots = {{10, 0.28, true}, {20, -0.06, false}, {30, 0.24, true}};
    // With every close inside, the lines cross at bar 50 and the formation ends unresolved, so
    // resolve returns no pattern.
    EXPECT_FALSE(resolved(triangle, inside(70)).pattern); // no breakout before the apex

    auto y = inside(70);
    // From bar 40 the support is at 0.085, so -0.2 breaks it by far more than the buffer,
    // downward.
    std::fill(y.begin() + 40, y.end(), -0.2);
    const auto r = resolved(triangle, y);
    ASSERT_TRUE(r.pattern);
    EXPECT_EQ(r.pattern->status, S::confirmed);
    EXPECT_EQ(r.pattern->direction, D::bearish);
    const auto& upper = r.pattern->boundaries[0];
    EXPECT_EQ(upper.points.front().date, r.bars[10].date);
    EXPECT_EQ(upper.points.back().date, r.bars[49].date); // the last bar before the lines meet
    EXPECT_EQ(upper.label, "Resistance");
}

TEST(CandidateResolution, FormingFormationsAgeOut) {
    struct Case {
        TechnicalTimeframe timeframe;
        std::int64_t span;
        std::int64_t allowed;
    };
    // Each case pairs a pivot span and timeframe with how many bars after ready a forming pattern
    // is kept. For daily span 20, 91 bars (last index 90 = 70 + 20) keep it and 92 drop it.
    for (const Case c : {Case{TechnicalTimeframe::daily, 20, 20}, Case{TechnicalTimeframe::daily, 60, 40},
                         Case{TechnicalTimeframe::weekly, 30, 12}, Case{TechnicalTimeframe::daily, 4, 10}}) {
        const std::int64_t ready = 70;
        const Candidate top = box(K::doubleTop, ready - 3 - c.span, ready - 3, ready);
        const auto kept = static_cast<std::size_t>(ready + c.allowed + 1);
        EXPECT_TRUE(resolved(top, inside(kept), c.timeframe).pattern) << c.span;
        EXPECT_FALSE(resolved(top, inside(kept + 1), c.timeframe).pattern) << c.span;
    }
}

TEST(CandidateResolution, CompletionConfirmedFormationsFailBeyondX) {
    Candidate gartley = box(K::gartley, 10, 50, 50);
    gartley.direction = D::bullish;
    // Completion-confirmed formations confirm on the ready bar without a breakout, here bar 50,
    // aged 69 - 50 = 19.
    gartley.confirmsAtCompletion = true;
    gartley.protectInvalidation = true;
    gartley.upperLabel = "D completion";
    gartley.lowerLabel = "Invalidation at X";
    auto y = inside(70);
    auto r = resolved(gartley, y);
    ASSERT_TRUE(r.pattern);
    EXPECT_EQ(r.pattern->status, S::confirmed);
    EXPECT_EQ(r.pattern->confirmedAt, r.bars[50].date);
    EXPECT_EQ(r.pattern->confirmationAge, 19);

    // The lower line at 0 is the invalidation level: a close exactly one buffer under it holds,
    // and only the close at bar 62, two buffers under, fails.
    y[60] = -kBuffer; // at X less the buffer: holds
    y[62] = -2 * kBuffer;
    r = resolved(gartley, y);
    EXPECT_EQ(r.pattern->status, S::failed);
    EXPECT_EQ(r.pattern->failedAt, r.bars[62].date);
}

TEST(CandidateResolution, NecklineFormationsLabelTheirLinesByBias) {
    auto y = inside(40);
    // Without the neckline flag a double top keeps the plain Resistance label.
    const auto top = resolved(box(K::doubleTop, 10, 30, 33), y).pattern;
    Candidate bottomCandidate = box(K::doubleBottom, 10, 30, 33);
    bottomCandidate.neckline = true;
    Candidate topCandidate = box(K::doubleTop, 10, 30, 33);
    topCandidate.neckline = true;
    const auto bottom = resolved(bottomCandidate, y).pattern;
    const auto necklineTop = resolved(topCandidate, y).pattern;
    ASSERT_TRUE(top && bottom && necklineTop);
    EXPECT_EQ(top->boundaries[0].label, "Resistance");
    EXPECT_EQ(necklineTop->boundaries[0].label, "Invalidation");
    EXPECT_EQ(necklineTop->boundaries[1].label, "Neckline");
    EXPECT_EQ(bottom->boundaries[0].label, "Neckline");
    EXPECT_EQ(bottom->boundaries[1].label, "Invalidation");
    // Levels go in as logarithms and come out as prices: the upper level is exp(kTop), and the
    // buffer becomes the fraction exp(kBuffer) - 1.
    EXPECT_DOUBLE_EQ(necklineTop->upperLevel, std::exp(kTop));
    EXPECT_DOUBLE_EQ(necklineTop->bufferFraction, std::exp(kBuffer) - 1);
}

} // namespace
} // namespace quorla
