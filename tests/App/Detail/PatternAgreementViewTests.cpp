/*
 * Checks patternAgreementContent, which sums up a pattern's weighted analog outcomes for a
 * horizon. The result holds a header, bullish and bearish rates with raw counts, a flat count, a
 * notice or warning, an interval note, coloured weight segments and a numbered outcome list. It
 * also checks agreementSegmentWidths, which splits a bar width among segments by weight, and the
 * PatternAgreementView widget, which shows the content with a collapsible outcome list. The cases
 * cover a complete card, non-finite signal probabilities, missing analogs or weights, too few
 * peers under each matching method, every analog rising, segment widths, and numbering when an
 * analog is dropped.
 */
#include "Detail/PatternAgreementView.hpp"

#include "DetailFixtures.hpp"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <limits>

namespace orvanel {
namespace {

using test::ChartFixture;

// These are the expected user-facing texts for the notice and for the two kinds of incomplete-peer
// warning.
const QString kNotice = "No complete historical analog outcomes are available for this window and pool.";
const QString kClosestWarning =
    "Fewer than five distinct peers are available. Their scenarios remain visible; agreement rankings require all five.";
const QString kOtherWarning = "Insufficient accepted peers; excluded from agreement rankings. These weights describe "
                              "only the available examples and do not produce a forecast.";

// The fixture's five analogs end flat, +5%, +10%, +15% and +20%, weighted 5:4:3:2:1.
PatternAgreementContent content(const ChartFixture& f, std::optional<quorla::SignalSummary> signal = std::nullopt) {
    // Every case here uses a six-month horizon; a signal is passed only when a test supplies one.
    return patternAgreementContent(f.pattern, quorla::Horizon::sixMonths, signal);
}

TEST(PatternAgreement, CompleteClosestCard) {
    ChartFixture f;
    const auto card = content(f);
    EXPECT_EQ(card.header, "5 paths \u00B7 next 6M");
    EXPECT_FALSE(card.signal);
    EXPECT_FALSE(card.notice);
    EXPECT_EQ(card.bullish.caption, "BULLISH HISTORICAL AGREEMENT");
    EXPECT_EQ(card.bullish.rate, "66.7%"); // (4 + 3 + 2 + 1) / 15
    // The raw counts ignore weights: four of the five analogs rose, and none fell.
    EXPECT_EQ(card.bullish.counts, "4/5 raw outcomes \u00B7 weighted above");
    EXPECT_EQ(card.bearish.rate, "0.0%");
    EXPECT_EQ(card.bearish.counts, "0/5 raw outcomes \u00B7 weighted above");
    ASSERT_TRUE(card.bullish.interval);
    EXPECT_TRUE(card.bullish.interval->startsWith("95% reference: "));
    EXPECT_TRUE(card.bullish.interval->contains("%\u2013"));
    // Only the first analog ends exactly flat, so it counts as neither bullish nor bearish.
    EXPECT_EQ(card.flat, "1 flat outcomes");
    EXPECT_TRUE(card.effectivePeers.endsWith(" effective peers"));
    EXPECT_FALSE(card.warning);
    EXPECT_TRUE(card.intervalNote.startsWith("The 95% historical reference interval describes this small"));
    EXPECT_EQ(card.outcomesTitle, "Inspect weights and all 5 outcomes");

    ASSERT_EQ(card.segments.size(), 5u);
    // Each segment's weight is the analog's share of the 15 total, so the first is 5/15.
    EXPECT_DOUBLE_EQ(card.segments[0].weight, 5.0 / 15);
    EXPECT_EQ(card.segments[0].color.light, Palette::muted.light); // exactly flat
    EXPECT_EQ(card.segments[1].color.light, Palette::mint.light);
    // BBB's help text joins its +5.00% outcome with its 4/15 = 26.7% weight.
    EXPECT_EQ(card.segments[1].help, "BBB: +5.00%; weight 26.7%");
    const auto& first = card.outcomes[0];
    // Outcome positions are two-digit numbers counted from 01.
    EXPECT_EQ(first.position, "01");
    EXPECT_EQ(first.symbol, "AAA");
    // The period runs from the match's end date to its futureEnd date.
    EXPECT_EQ(first.period, QString::fromStdString(quorla::Dates::string(f.pattern.matches[0].end) + " \u2192 " +
                                                   quorla::Dates::string(f.pattern.matches[0].futureEnd)));
    EXPECT_EQ(first.weight, "33.3% wt");
    EXPECT_EQ(first.projected, "+0.00%");
    EXPECT_EQ(first.projectedColor.light, Palette::muted.light);
    EXPECT_EQ(first.weightColor.color.light, Palette::sky.light);
}

TEST(PatternAgreement, SignalColumns) {
    ChartFixture f;
    quorla::SignalSummary signal;
    // An infinite probability shows a dash, as NaN does below; 0.312 prints with one decimal as
    // 31.2%.
    signal.bullishProbability = std::numeric_limits<double>::infinity();
    signal.bearishProbability = 0.312;
    const auto card = content(f, signal);
    ASSERT_TRUE(card.signal);
    EXPECT_EQ(card.signal->rise, "\u2014");
    EXPECT_EQ(card.signal->fall, "31.2%");
    signal.bullishProbability = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(content(f, signal).signal->rise, "\u2014");
}

TEST(PatternAgreement, NoticeWithoutAnalogsOrWeights) {
    ChartFixture none;
    // An agreement built with none() has no analogs, so the notice replaces the rates and the
    // header counts zero paths.
    none.pattern.agreement = quorla::PatternAgreement::none(5);
    auto card = content(none);
    EXPECT_EQ(card.notice, kNotice);
    EXPECT_EQ(card.header, "0 paths \u00B7 next 6M");
    EXPECT_TRUE(card.segments.empty());

    ChartFixture unweighted(4);
    unweighted.setAgreement({1, 1, 1, std::numeric_limits<double>::quiet_NaN()}); // refused: no weights
    ASSERT_TRUE(unweighted.pattern.agreement.weights().empty());
    card = content(unweighted);
    EXPECT_EQ(card.notice, kNotice);
    // Even when the weights are refused, the header still counts the pattern's four paths
    // alongside the notice.
    EXPECT_EQ(card.header, "4 paths \u00B7 next 6M");
}

TEST(PatternAgreement, IncompleteWarningsAndNotesByMethod) {
    ChartFixture four(4); // four distinct peers of the five required
    auto card = content(four);
    EXPECT_EQ(card.warning, kClosestWarning);
    EXPECT_TRUE(card.intervalNote.startsWith("The 95% historical reference interval describes"));

    // Turning off closest-match mode swaps both the warning and the interval note for other
    // wording.
    four.pattern.usesClosestMatches = false;
    card = content(four);
    EXPECT_EQ(card.warning, kOtherWarning);
    EXPECT_TRUE(card.intervalNote.endsWith("The chart\u2019s available 80% target range is calibrated separately from "
                                           "forecast errors."));
    // Five peers without closest-match mode meet the requirement, so no warning appears and the
    // note takes its complete form.
    ChartFixture complete;
    complete.pattern.usesClosestMatches = false;
    card = content(complete);
    EXPECT_FALSE(card.warning);
    EXPECT_TRUE(card.intervalNote.startsWith("The 95% historical reference interval accounts approximately"));
}

TEST(PatternAgreement, EveryAnalogRose) {
    ChartFixture f;
    // The flat analog now ends at +1%, and the agreement is rebuilt, so all five rise and none is
    // flat.
    f.pattern.matches[0].forwardPath.back() = 1.01;
    f.setAgreement({5, 4, 3, 2, 1});
    const auto card = content(f);
    EXPECT_EQ(card.bullish.rate, "100.0%");
    EXPECT_EQ(card.bearish.rate, "0.0%");
    EXPECT_EQ(card.flat, "0 flat outcomes");
}

TEST(PatternAgreement, SegmentWidths) {
    // Builds segments that differ only in weight; their colour and help text do not affect widths.
    const auto segments = [](std::vector<double> weights) {
        std::vector<AgreementSegment> list;
        for (const double w : weights) list.push_back({w, Palette::mint, {}});
        return list;
    };
    // A single segment takes the whole width, with no gap.
    EXPECT_EQ(agreementSegmentWidths(segments({1}), 300), std::vector<double>{300});
    const auto five = agreementSegmentWidths(segments({0.4, 0.3, 0.2, 0.1, 0}), 308);
    // The 308 points lose 8 for gaps, leaving 300 to split by weight: 0.4 → 120, 0.3 → 90, and so
    // on down to 0.
    EXPECT_EQ(five, (std::vector<double>{120, 90, 60, 30, 0})); // 8 points of gaps come off first
    // A width of 3 cannot cover the gaps, so every segment gets 0 rather than a negative width.
    EXPECT_EQ(agreementSegmentWidths(segments({0.5, 0.5, 0}), 3), (std::vector<double>{0, 0, 0}));
    // An empty segment list gives an empty width list.
    EXPECT_TRUE(agreementSegmentWidths({}, 100).empty());
}

TEST(PatternAgreement, PositionsAndColoursFollowThePatternsMatches) {
    ChartFixture f(12);
    // The second match has no usable outcome: the agreement keeps eleven analogs.
    f.pattern.matches[1].forwardPath = {1.0};
    f.setAgreement(std::vector<double>(12, 1.0));
    const auto card = content(f);
    ASSERT_EQ(card.outcomes.size(), 11u);
    // Positions number the kept outcomes one after another, so the eleven outcomes run 01 to 11
    // with no gap where match 1 was dropped.
    EXPECT_EQ(card.outcomes[8].position, "09");
    EXPECT_EQ(card.outcomes[9].position, "10");
    EXPECT_EQ(card.outcomes[10].position, "11");
    // CCC keeps the third colour, the one the chart draws it in.
    EXPECT_EQ(card.outcomes[1].symbol, "CCC");
    // The colour comes from the match's index in the pattern (2 for CCC), not from its place in
    // the outcome list.
    EXPECT_EQ(card.outcomes[1].weightColor.color.light, PatternPalette::color(2).color.light);
    EXPECT_DOUBLE_EQ(card.outcomes[10].weightColor.opacity, PatternPalette::color(11).opacity);
}

TEST(PatternAgreement, OutcomeListStartsCollapsed) {
    test::app();
    ChartFixture f;
    PatternAgreementView view(f.pattern, quorla::Horizon::threeMonths, std::nullopt);
    // The view is resized and shown so that isVisible reflects whether the list is really
    // displayed.
    view.resize(600, 500);
    view.show();
    ASSERT_NE(view.outcomesToggle(), nullptr);
    EXPECT_EQ(view.outcomesToggle()->text(), "Inspect weights and all 5 outcomes");
    EXPECT_FALSE(view.outcomesList()->isVisible());
    // Clicking the toggle expands the list.
    view.outcomesToggle()->click();
    EXPECT_TRUE(view.outcomesList()->isVisible());

    f.pattern.agreement = quorla::PatternAgreement::none(5);
    PatternAgreementView empty(f.pattern, quorla::Horizon::threeMonths, std::nullopt);
    // With no agreement, the view creates no toggle at all.
    EXPECT_EQ(empty.outcomesToggle(), nullptr);
}

} // namespace
} // namespace orvanel
