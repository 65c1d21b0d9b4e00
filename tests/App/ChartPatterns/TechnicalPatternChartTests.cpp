/*
 * Tests the formation chart drawing by building a default Case, changing a few of its fields per
 * table row, and checking the ChartItems the drawing puts on named layers. Case holds every input
 * technicalPatternChartDrawing takes, and draw() passes them on with a fixed US-English locale.
 * onLayer filters a drawing's items by layer, and texts keeps only the text items of one layer.
 * Two separate tests cover where the visible window starts and the accessibility label's wording.
 */
#include "ChartPatterns/TechnicalPatternChartDrawing.hpp"

#include "Store/Dates.hpp"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace orvanel {
namespace {

using namespace technical_layer;
using quorla::PriceBar;
using quorla::TechnicalPattern;

// Tests name days as offsets from one fixed day number, so day(30) and day(130) are a hundred days
// apart.
quorla::Date day(int number) { return quorla::Dates::fromDayNumber(19700 + number); }

// Makes one bar per value, step days apart from firstDay; with step 7 and twenty values the bars
// fall on days 0, 7, … 133, which the tail tests use as weekly bars.
std::vector<PriceBar> closes(int firstDay, std::vector<double> values, int step = 1) {
    std::vector<PriceBar> bars;
    for (std::size_t i = 0; i < values.size(); ++i) bars.push_back({day(firstDay + static_cast<int>(i) * step), values[i]});
    return bars;
}

// A formation from day 30 to day 130 over daily closes of days 0…149.
struct Case {
    TechnicalPattern pattern;
    // 150 bars for days 0…149; their zero closes are replaced in the constructor.
    std::vector<PriceBar> bars = closes(0, std::vector<double>(150, 0), 1);
    // Empty by default; when filled with closes newer than the last bar, those closes are drawn as
    // a dashed tail.
    std::vector<PriceBar> daily;
    quorla::ChartScale scale = quorla::ChartScale::linear;
    // When true, date labels count days back from the axis end instead of showing calendar dates.
    bool relative = false;
    QSizeF size{600, 300};
    // A pointer position in drawing coordinates; without one no hover readout is drawn.
    std::optional<QPointF> hover;

    Case() {
        // Closes cycle through 100…109, so the price range is never flat unless a row sets it so.
        for (std::size_t i = 0; i < bars.size(); ++i) bars[i].close = 100 + static_cast<double>(i % 10);
        pattern.start = day(30);
        pattern.end = day(130);
    }
    // The fixed English (US) locale keeps checked texts such as "49.99" and month names the same
    // on every machine.
    TechnicalPatternChartDrawing draw() const {
        return technicalPatternChartDrawing({pattern, bars, scale, daily, relative}, size, hover,
                                            QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

// Items keep their drawing order, which the checks rely on when they index the result.
std::vector<ChartItem> onLayer(const TechnicalPatternChartDrawing& drawing, int layer) {
    std::vector<ChartItem> items;
    std::copy_if(drawing.items.begin(), drawing.items.end(), std::back_inserter(items),
                 [&](const ChartItem& item) { return item.layer == layer; });
    return items;
}

QStringList texts(const TechnicalPatternChartDrawing& drawing, int layer) {
    QStringList out;
    for (const auto& item : onLayer(drawing, layer))
        if (item.kind == ChartItem::Kind::text) out << item.text;
    return out;
}

// The window leads the start by 22% of the formation's span or ten days, whichever is more: 100
// days gives 22, so it opens at day 8; days 30…50 give 4.4, so ten days wins and it opens at day
// 20.
TEST(TechnicalPatternChart, WindowLeadsTheFormationByASpanShareOrTenDays) {
    Case wide;
    EXPECT_EQ(visibleTechnicalBars(wide.pattern, wide.bars).front().date, day(8)); // 22 % of 100 days
    Case narrow;
    narrow.pattern.end = day(50);
    EXPECT_EQ(visibleTechnicalBars(narrow.pattern, narrow.bars).front().date, day(20)); // at least ten days
}

TEST(TechnicalPatternChart, EdgeCases) {
    // Each row names a case, edits a fresh Case and checks the drawing that results.
    const struct {
        const char* name;
        std::function<void(Case&)> set;
        std::function<void(const TechnicalPatternChartDrawing&)> check;
    } table[] = {
        {"no bars draw nothing", [](Case& c) { c.bars.clear(); },
         [](const auto& d) { EXPECT_TRUE(d.items.empty()); }},
        {"one bar draws nothing", [](Case& c) { c.bars = closes(140, {5}); },
         [](const auto& d) { EXPECT_TRUE(d.items.empty()); }},
        {"weekly bars continue dashed through newer daily closes",
         [](Case& c) {
             // The weekly bars end on day 133, the day the daily closes begin, so days 134…136 are
             // the newer ones.
             c.bars = closes(0, std::vector<double>(20, 100), 7);
             c.daily = closes(133, {101, 102, 103, 104});
         },
         [](const auto& d) {
             const auto tail = onLayer(d, incompletePeriod);
             ASSERT_EQ(tail.size(), 1u);
             EXPECT_EQ(tail[0].points.size(), 4u); // the last weekly close and the three newer days
             EXPECT_EQ(tail[0].stroke.dash, (std::vector<double>{5, 4}));
             EXPECT_DOUBLE_EQ(tail[0].points.back().x(), d.plot.right()); // the axis runs to the last daily close
         }},
        {"daily bars ending on the same day have no tail", [](Case& c) { c.daily = c.bars; },
         [](const auto& d) { EXPECT_TRUE(onLayer(d, incompletePeriod).empty()); }},
        {"equal closes sit mid-plot", [](Case& c) { for (auto& bar : c.bars) bar.close = 50; },
         [](const auto& d) {
             const auto line = onLayer(d, priceLine);
             ASSERT_EQ(line.size(), 1u);
             // The same 0.01 is added above and below a flat range, so the flat line lands exactly
             // at the plot's centre.
             EXPECT_NEAR(line[0].points.front().y(), d.plot.center().y(), 1e-9);
             EXPECT_EQ(texts(d, gridLabels).front(), "49.99"); // bottom = 50 − 0.01
         }},
        {"log scale with a zero close says why it is empty",
         [](Case& c) {
             // A zero close cannot be placed on a log axis, so the drawing becomes a single text
             // item; the next row shows the same data draws on the linear scale.
             c.scale = quorla::ChartScale::logarithmic;
             c.bars[140].close = 0;
         },
         [](const auto& d) {
             ASSERT_EQ(d.items.size(), 1u);
             EXPECT_EQ(d.items[0].text, kLogScaleUnavailableText);
         }},
        {"the same zero close draws on the linear scale", [](Case& c) { c.bars[140].close = 0; },
         [](const auto& d) { EXPECT_EQ(onLayer(d, priceLine).size(), 1u); }},
        {"grid labels below 1 take four decimals",
         [](Case& c) {
             // Closes alternate between 1.35 and 0.65, so the lowest grid label falls below 1 and
             // the fifth above it.
             for (std::size_t i = 0; i < c.bars.size(); ++i) c.bars[i].close = i % 2 ? 0.65 : 1.35;
         },
         [](const auto& d) {
             const auto labels = texts(d, gridLabels);
             EXPECT_EQ(labels[0], "0.5450");
             EXPECT_EQ(labels[4], "1.46");
         }},
        {"anchor labels above or below their neighbour, Neckline twice at most",
         [](Case& c) {
             // Anchor A on day 9 lies before the formation start but inside the window that opens
             // on day 8, right by the left edge.
             c.pattern.anchors = {{day(9), 10, "A"}, {day(60), 12, "Neckline"}, {day(90), 11, "C"},
                                  {day(120), 10.5, "Neckline"}};
         },
         [](const auto& d) {
             const auto labels = onLayer(d, anchorLabels);
             ASSERT_EQ(labels.size(), 4u);
             const auto points = onLayer(d, anchorPoints);
             // Positive offsets put a label below its point, since y grows downward in Qt
             // coordinates; A and C sit below, the higher first Neckline above.
             EXPECT_NEAR(labels[0].at.y() - points[0].rect.center().y(), 16, 1e-9);
             EXPECT_NEAR(labels[1].at.y() - points[1].rect.center().y(), -16, 1e-9);
             EXPECT_NEAR(labels[2].at.y() - points[2].rect.center().y(), 16, 1e-9);
             EXPECT_EQ(labels[1].text, "Neckline");
             EXPECT_EQ(labels[3].text, "");
             EXPECT_DOUBLE_EQ(labels[0].at.x(), 48); // kept clear of the left edge
         }},
        {"Gartley completion and failure marks",
         [](Case& c) {
             // A Gartley formation marks its confirmation "D COMPLETION", where the later row's
             // default kind says "BREAKOUT".
             c.pattern.kind = quorla::TechnicalPatternKind::gartley;
             c.pattern.confirmedAt = day(135);
             c.pattern.failedAt = day(140);
         },
         [](const auto& d) {
             EXPECT_EQ(texts(d, confirmation), QStringList{"D COMPLETION"});
             const auto failed = onLayer(d, failure);
             ASSERT_EQ(failed.size(), 2u);
             EXPECT_EQ(failed[1].text, "FAILED");
             EXPECT_DOUBLE_EQ(failed[1].at.y(), 49);
         }},
        {"a later confirmation stretches the time axis",
         [](Case& c) {
             // Day 170 lies past the last bar on day 149, so the axis runs to 170 and the price
             // line stops more than 50 points short of the right edge.
             c.pattern.confirmedAt = day(170);
             // Relative labels count back from the axis end: 170 − 8 = 162 days for the first
             // label, "Latest close" for the last.
             c.relative = true;
         },
         [](const auto& d) {
             EXPECT_EQ(texts(d, confirmation), QStringList{"BREAKOUT"});
             const auto labels = texts(d, dateLabels);
             EXPECT_EQ(labels.back(), "Latest close");
             EXPECT_EQ(labels.front(), "162d earlier"); // days 8…170
             EXPECT_LT(onLayer(d, priceLine)[0].points.back().x(), d.plot.right() - 50);
         }},
        {"calendar date labels", [](Case&) {},
         [](const auto& d) { EXPECT_EQ(texts(d, dateLabels).front(), "Dec 17, 23"); }},
        {"hovering between two bars reads the earlier one",
         [](Case& c) {
             // Side margins of 8 and 80 leave a 200-point plot in a 288-wide drawing; x 58 is 50
             // points in, halfway between day 0 and day 1, and the readout takes day 0.
             c.bars = closes(0, {1, 2, 3});
             c.pattern.start = day(1);
             c.pattern.end = day(2);
             c.size = {88 + 200, 300};
             c.hover = QPointF(8 + 50, 100);
         },
         [](const auto& d) {
             const auto readout = texts(d, hoverReadout);
             ASSERT_EQ(readout.size(), 1u);
             EXPECT_EQ(readout[0], QString::fromStdString(quorla::Dates::string(day(0))) + " \u00b7 1.00");
         }},
        {"hovering over the tail says daily",
         [](Case& c) {
             c.bars = closes(0, std::vector<double>(20, 100), 7);
             c.daily = closes(133, {101, 102});
             // One point left of the plot's right edge, which is 80 points in from the drawing's
             // edge, lies on the dashed daily tail.
             c.hover = QPointF(600 - 80 - 1, 100);
         },
         [](const auto& d) { EXPECT_TRUE(texts(d, hoverReadout).front().endsWith(" \u00b7 daily")); }},
        {"hovering in the margin shows nothing", [](Case& c) { c.hover = QPointF(4, 100); },
         [](const auto& d) { EXPECT_TRUE(onLayer(d, hoverReadout).empty()); }},
        {"a narrow chart keeps a 20-point plot",
         [](Case& c) {
             // 100 minus the 88 points of margins would leave 12, below the 20-point plot width
             // the drawing keeps.
             c.size = {100, 300};
             c.hover = QPointF(20, 100);
         },
         [](const auto& d) {
             EXPECT_DOUBLE_EQ(d.plot.width(), 20);
             const auto panel = onLayer(d, hoverReadout)[1];
             EXPECT_DOUBLE_EQ(panel.rect.width(), 6);
         }},
    };
    // A fresh Case per row keeps rows independent; SCOPED_TRACE names the row in any failure.
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Case c;
        row.set(c);
        row.check(c.draw());
    }
}

// The label joins the kind, status and direction names and then describes the chart, here with
// "Log" for the logarithmic scale.
TEST(TechnicalPatternChart, AccessibilityLabel) {
    TechnicalPattern pattern;
    pattern.kind = quorla::TechnicalPatternKind::doubleBottom;
    pattern.status = quorla::TechnicalPatternStatus::confirmed;
    pattern.direction = quorla::TechnicalDirection::bullish;
    EXPECT_EQ(technicalPatternAccessibilityLabel(pattern, quorla::ChartScale::logarithmic),
              "Double bottom, Confirmed, Bullish. Log closing-price chart with labeled formation points and breakout "
              "boundaries.");
}

} // namespace
} // namespace orvanel
