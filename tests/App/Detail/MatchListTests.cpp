/*
 * Checks how a pattern's matches become match-list content and how the MatchList widget shows it.
 * matchListContent turns the matches into per-card texts and colours, a caption, a scope line and
 * a note on eligible windows. The MatchList widget places those cards in a grid and dims the ones
 * whose ids are in the hidden set. The cases cover a normal five-match list, unusual matches, an
 * empty list, month names under a far-from-UTC time zone, and grid placement with dimming.
 */
#include "Detail/MatchList.hpp"

#include "DetailFixtures.hpp"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>

#include <gtest/gtest.h>

namespace orvanel {
namespace {

using test::ChartFixture;
using test::day;

// A fixed English (US) locale makes digit grouping ("12,480") and month names ("Feb 2019") the
// same on every machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Builds content for a three-month horizon; `hidden` holds match ids, and the scope defaults to
// all loaded assets.
MatchListContent list(const ChartFixture& f, std::set<std::string> hidden = {},
                      quorla::MatchScope scope = quorla::MatchScope::allAssets) {
    return matchListContent(f.pattern, scope, quorla::Horizon::threeMonths, hidden, kEnglish);
}

TEST(MatchList, CardTexts) {
    ChartFixture f;
    f.pattern.eligibleWindows = 12480;
    f.pattern.matches[0].start = day("2019-02-01");
    f.pattern.matches[0].end = day("2019-07-31");
    // The fixture's analogs are weighted 5:4:3:2:1, which sums to 15, so the first card's weight
    // reads 5/15 = 33.3%.
    f.setAgreement({5, 4, 3, 2, 1}); // the window is part of the match's id
    const auto content = list(f);
    EXPECT_EQ(content.caption, "5 WEIGHTED HISTORICAL MATCHES");
    EXPECT_EQ(content.scope, "All loaded assets");
    ASSERT_EQ(content.cards.size(), 5u);
    const auto& first = content.cards[0];
    EXPECT_EQ(first.symbol, "AAA");
    EXPECT_EQ(first.weight, "33.3% wt");
    EXPECT_EQ(first.name, "AAA Corp");
    EXPECT_EQ(first.category, "Stocks");
    EXPECT_EQ(first.closeness, "Similarity 0.9 \u00B7 distance 0.100");
    EXPECT_EQ(first.window, "Feb 2019 \u2192 Jul 2019");
    EXPECT_EQ(first.next, "NEXT 3M");
    // The first analog ends flat, so it projects +0.00% and still gets the rising colour, mint;
    // the fifth ends at +20%.
    EXPECT_EQ(first.projected, "+0.00%");
    EXPECT_EQ(first.projectedColor.light, Palette::mint.light);
    EXPECT_EQ(first.color.color.light, Palette::sky.light);
    EXPECT_EQ(content.cards[4].projected, "+20.00%");
    // The note opens with the eligible count, grouped by the locale, and then states the pattern's
    // independentEpisodes count.
    EXPECT_TRUE(content.windowsNote.startsWith("12,480 eligible historical windows \u00B7 "));
    EXPECT_TRUE(content.windowsNote.contains(QString::number(f.pattern.independentEpisodes()) +
                                             " distinct outcome periods among these matches."));
    EXPECT_EQ(list(f, {}, quorla::MatchScope::sameCategory).scope, "Same category");
}

TEST(MatchList, UnusualMatches) {
    ChartFixture f;
    auto& strict = f.pattern.matches[1];
    strict.strictMetrics = quorla::StrictMatchMetrics{0.9734, 0.1234};
    auto& bare = f.pattern.matches[2];
    bare.category.reset();
    bare.forwardPath.clear(); // no outcome: 0 projected, and the agreement leaves it out
    f.pattern.matches[3].forwardPath.back() = 0.9;
    f.setAgreement({5, 4, 3, 2, 1});
    // Hides the fifth match by its id, after setAgreement, because the id depends on the match's
    // window.
    const auto content = list(f, {f.pattern.matches[4].id()});
    // Strict metrics replace the similarity/distance line: 0.9734 shows as a 97.3% shape score and
    // 0.1234 as aligned error 0.12.
    EXPECT_TRUE(content.cards[1].closeness.startsWith("Shape 97.3% \u00B7 aligned error 0.12"));
    EXPECT_EQ(content.cards[2].category, "Historical asset");
    // With no category, the text falls back to "Historical asset" while the icon still uses the
    // stocks class.
    EXPECT_EQ(content.cards[2].iconCategory, quorla::AssetClass::stocks);
    EXPECT_EQ(content.cards[2].projected, "+0.00%");
    // The agreement left this match out, so it has no weight and shows a dash.
    EXPECT_EQ(content.cards[2].weight, "\u2014 wt");
    EXPECT_EQ(content.cards[3].projected, "-10.00%");
    EXPECT_EQ(content.cards[3].projectedColor.light, Palette::down.light);
    // A hidden card reads 0.45 opacity; a visible card reads 1.
    EXPECT_DOUBLE_EQ(content.cards[4].opacity(), 0.45);
    EXPECT_DOUBLE_EQ(content.cards[3].opacity(), 1);
    EXPECT_EQ(content.cards[4].color.color.light, Palette::teal.light); // hidden keeps its colour
}

TEST(MatchList, NoMatches) {
    // ChartFixture(0) has no matches, yet the caption and the note still print a count of zero.
    ChartFixture f(0);
    const auto content = list(f);
    EXPECT_EQ(content.caption, "0 WEIGHTED HISTORICAL MATCHES");
    EXPECT_TRUE(content.cards.empty());
    EXPECT_TRUE(content.windowsNote.contains(" eligible historical windows \u00B7 0 distinct outcome periods"));
}

TEST(MatchList, MonthsInUtcWhateverTheZone) {
    // The previous TZ value is kept so it can be put back at the end of the test.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Pacific/Kiritimati"); // UTC+14: local midnight of the first is still the previous day in UTC
    EXPECT_EQ(matchMonth(day("2019-02-01"), kEnglish), "Feb 2019");
    // The last second of 31 July still reads July, so both ends of a day map to the right UTC
    // month.
    EXPECT_EQ(matchMonth(day("2019-07-31").addingSeconds(86399), kEnglish), "Jul 2019");
    qputenv("TZ", previous);
}

TEST(MatchList, GridKeepsPlacesAndDimsHiddenCards) {
    test::app();
    ChartFixture f(4);
    // With four cards, the grid has two rows and the fourth card starts the second row at column
    // 0, so a row holds three cards.
    MatchList view(list(f), nullptr);
    auto* grid = view.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 2);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(view.cards()[3]), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);

    // Hiding a match puts a QGraphicsOpacityEffect at 0.45 on that card only; the other cards get
    // no effect.
    view.setHiddenMatches({f.pattern.matches[1].id()});
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view.cards()[1]->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.45);
    EXPECT_EQ(view.cards()[0]->graphicsEffect(), nullptr);
    // Clearing the hidden set removes the effect entirely instead of resetting it to full opacity.
    view.setHiddenMatches({});
    EXPECT_EQ(view.cards()[1]->graphicsEffect(), nullptr);
}

} // namespace
} // namespace orvanel
