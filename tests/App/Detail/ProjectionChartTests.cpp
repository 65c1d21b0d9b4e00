/*
 * Checks projectionChartDrawing, which turns a pattern, its asset and view options into a flat
 * display list of layer-tagged ChartItems. The result also exposes the plot rectangle, the "now" x
 * position, the value range and a price-to-y mapping. A table of cases each edits a default
 * fixture and options, draws, and checks one edge: inputs that draw nothing, the log-scale
 * message, flat prices, canvas sizes against region labels and ticks, hidden or dropped matches,
 * peer paths, the band, and hover read-outs. Separate tests fix layer order and strokes, date-row
 * spacing, the palette, MatchWeights lookup by id, the accessibility label, and hover handling in
 * the ProjectionChart widget.
 */
#include "Detail/MatchWeights.hpp"
#include "Detail/PatternPalette.hpp"
#include "Detail/ProjectionChart.hpp"
#include "Detail/ProjectionChartDrawing.hpp"

#include "DetailFixtures.hpp"

#include "Store/ChartTimeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace orvanel {
namespace {

using test::ChartFixture;
using Kind = ChartItem::Kind;

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Defaults: a 900 × 490 canvas, linear scale, six-month forecast, history overlays on, light theme
// and no hover.
struct ChartOptions {
    QSizeF size{900, 490};
    quorla::ChartScale scale = quorla::ChartScale::linear;
    quorla::Horizon forecast = quorla::Horizon::sixMonths;
    std::set<std::string> hidden;
    bool showHistorical = true;
    bool dark = false;
    std::optional<QPointF> hover;
};

ProjectionChartDrawing draw(const ChartFixture& fixture, const ChartOptions& options) {
    test::app(); // tick labels are measured in the system font
    const ProjectionChartInputs inputs{fixture.pattern, fixture.asset, options.forecast, options.scale, options.hidden,
                                       options.showHistorical};
    // Uses the English locale for dates and month names.
    return projectionChartDrawing(inputs, options.size, options.dark, options.hover, kEnglish);
}

// Keeps draw order, so the items come back in the order they are painted.
std::vector<const ChartItem*> inLayer(const ProjectionChartDrawing& drawing, ChartLayer layer) {
    std::vector<const ChartItem*> found;
    for (const auto& item : drawing.items)
        if (item.layer == layer) found.push_back(&item);
    return found;
}

const ChartItem* textItem(const ProjectionChartDrawing& drawing, const QString& prefix) {
    for (const auto& item : drawing.items)
        if (item.kind == Kind::text && item.text.startsWith(prefix)) return &item;
    return nullptr;
}

// Each visible match draws its history and then its projection, so it has two items, or one when
// overlays are off.
std::vector<const ChartItem*> matchPaths(const ProjectionChartDrawing& drawing, int position) {
    std::vector<const ChartItem*> found;
    for (const auto* item : inLayer(drawing, ChartLayer::matchPaths))
        if (item->match == position) found.push_back(item);
    return found;
}

// Compares both the light and the dark variant.
bool sameColor(AdaptiveColor a, AdaptiveColor b) { return a.light == b.light && a.dark == b.dark; }

// `setup` changes a default fixture and options; `check` receives the drawing along with them.
struct ChartCase {
    const char* name;
    std::function<void(ChartFixture&, ChartOptions&)> setup;
    std::function<void(const ProjectionChartDrawing&, const ChartFixture&, const ChartOptions&)> check;
};

void expectEmpty(const ProjectionChartDrawing& drawing, const ChartFixture&, const ChartOptions&) {
    EXPECT_TRUE(drawing.items.empty());
}

// The message must be the only item, centred on the canvas, in the muted colour.
void expectOnlyLogMessage(const ProjectionChartDrawing& drawing, const ChartFixture&, const ChartOptions& options) {
    ASSERT_EQ(drawing.items.size(), 1u);
    const auto& message = drawing.items.front();
    EXPECT_EQ(message.text, "Log scale requires positive prices. Select Linear to view this history.");
    EXPECT_EQ(message.anchor, TextAnchor::center);
    EXPECT_EQ(message.at, QPointF(options.size.width() / 2, options.size.height() / 2));
    EXPECT_EQ(message.font, (ChartFont{12, false, false}));
    EXPECT_TRUE(sameColor(message.color, Palette::muted));
}

// Checks that the own price line is drawn and no message appears.
void expectPlotted(const ProjectionChartDrawing& drawing, const ChartFixture&, const ChartOptions&) {
    EXPECT_FALSE(inLayer(drawing, ChartLayer::ownLine).empty());
    EXPECT_TRUE(inLayer(drawing, ChartLayer::message).empty());
}

// Every series flat at the same price.
void flatAt100(ChartFixture& fixture) {
    for (auto& bar : fixture.asset.bars) bar.close = 100;
    // 49 history points and 10 forward points, all at 1, so every price equals the close of 100.
    fixture.pattern.observedPath.assign(49, 1);
    for (auto& m : fixture.pattern.matches) {
        m.historicalPath.assign(49, 1);
        m.forwardPath.assign(10, 1);
    }
    auto& estimate = *fixture.pattern.estimate;
    for (auto* path : {&estimate.path, &estimate.lowerPath, &estimate.upperPath}) path->assign(10, 1);
    for (auto& path : estimate.peerPaths) path.assign(10, 1);
}

// The expected path opacity for relative weight w: a base of 0.26 (light) or 0.18 (dark) plus
// 0.67·√w. For example, w = 1 in light gives 0.93.
double opacityOf(double w, bool dark) { return (dark ? 0.18 : 0.26) + 0.67 * std::sqrt(w); }

const ChartCase kCases[] = {
    {"EmptyObservedPath", [](ChartFixture& f, ChartOptions&) { f.pattern.observedPath.clear(); }, expectEmpty},
    {"LastObservedValueZero", [](ChartFixture& f, ChartOptions&) { f.pattern.observedPath.back() = 0; }, expectEmpty},
    {"AssetWithoutBars", [](ChartFixture& f, ChartOptions&) { f.asset.bars.clear(); }, expectEmpty},
    {"NoQueryStart", [](ChartFixture& f, ChartOptions&) { f.pattern.queryStart.reset(); }, expectEmpty},
    {"QueryStartAfterLastBar", [](ChartFixture& f, ChartOptions&) { f.pattern.queryStart = test::day("2025-01-02"); },
     expectEmpty},
    {"LogWithNonPositiveScenario",
     [](ChartFixture& f, ChartOptions& o) {
         o.scale = quorla::ChartScale::logarithmic;
         // A negative scenario value cannot go on a log axis, so only the message is drawn.
         f.pattern.estimate->peerPaths[2][4] = -0.1;
     },
     expectOnlyLogMessage},
    {"LogMessageComesBeforeTheTimeAxisCheck",
     [](ChartFixture& f, ChartOptions& o) {
         o.scale = quorla::ChartScale::logarithmic;
         f.pattern.queryStart.reset();
         // The query start is missing as well, yet the message still appears, so the positivity
         // check runs first.
         f.pattern.estimate->lowerPath[3] = 0;
     },
     expectOnlyLogMessage},
    {"LogIgnoresHiddenMatches",
     [](ChartFixture& f, ChartOptions& o) {
         o.scale = quorla::ChartScale::logarithmic;
         f.pattern.estimate->peerPaths[2][4] = -0.1;
         // The bad value belongs to a hidden match, so it does not block the log scale.
         o.hidden.insert(f.pattern.matches[2].id());
     },
     expectPlotted},
    {"LogIgnoresHistoriesWhenOverlaysAreOff",
     [](ChartFixture& f, ChartOptions& o) {
         o.scale = quorla::ChartScale::logarithmic;
         f.pattern.matches[1].historicalPath[3] = 0;
         // Histories are not drawn with overlays off, so their zero is ignored.
         o.showHistorical = false;
     },
     expectPlotted},
    {"LogCountsHistoriesWhenOverlaysAreOn",
     [](ChartFixture& f, ChartOptions& o) {
         o.scale = quorla::ChartScale::logarithmic;
         f.pattern.matches[1].historicalPath[3] = 0;
     },
     expectOnlyLogMessage},
    {"LinearNonFiniteValueDrawsNothing",
     [](ChartFixture& f, ChartOptions&) { f.pattern.estimate->upperPath[2] = NAN; }, expectEmpty},
    {"AllEqualLinear", [](ChartFixture& f, ChartOptions&) { flatAt100(f); },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         // A flat price of 100 is padded by 1 on each side to 99–101, split into six labels 0.4
         // apart, with the current price line at the plot's centre.
         EXPECT_DOUBLE_EQ(d.lo, 99);
         EXPECT_DOUBLE_EQ(d.lo + d.range, 101);
         const auto labels = inLayer(d, ChartLayer::priceLabels);
         ASSERT_EQ(labels.size(), 6u);
         EXPECT_EQ(labels.front()->text, "99.00");
         EXPECT_EQ(labels[1]->text, "99.40");
         EXPECT_EQ(labels.back()->text, "101.00");
         EXPECT_DOUBLE_EQ(labels.front()->at.y(), d.plot.bottom());
         EXPECT_DOUBLE_EQ(labels.back()->at.y(), d.plot.top());
         EXPECT_DOUBLE_EQ(inLayer(d, ChartLayer::currentPriceLine).front()->points[0].y(), d.plot.center().y());
     }},
    {"AllEqualLog",
     [](ChartFixture& f, ChartOptions& o) {
         flatAt100(f);
         o.scale = quorla::ChartScale::logarithmic;
     },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         // On a log scale, the padding is ±0.01 in ln, so the labels read 100·e^-0.01 ≈ 99.00 and
         // 100·e^0.01 ≈ 101.01.
         EXPECT_NEAR(d.lo, std::log(100) - 0.01, 1e-12);
         EXPECT_NEAR(d.range, 0.02, 1e-12);
         const auto labels = inLayer(d, ChartLayer::priceLabels);
         ASSERT_EQ(labels.size(), 6u);
         EXPECT_EQ(labels.front()->text, "99.00");
         EXPECT_EQ(labels.back()->text, "101.01");
         EXPECT_NEAR(d.y(100), d.plot.center().y(), 1e-9);
         EXPECT_EQ(textItem(d, "USD")->text, "USD \u00B7 Log");
     }},
    {"TinyCanvas", [](ChartFixture&, ChartOptions& o) { o.size = {97, 108}; },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         // The plot keeps margins of 6 left, 81 right, 29 top and 59 bottom, so a 97 × 108 canvas
         // leaves a 10 × 20 plot with no room for ticks or the scenarios label.
         EXPECT_EQ(d.plot, QRectF(6, 29, 10, 20));
         EXPECT_NE(textItem(d, "HISTORY"), nullptr);
         EXPECT_EQ(textItem(d, "SCENARIOS"), nullptr);
         EXPECT_TRUE(inLayer(d, ChartLayer::timeTicks).empty());
     }},
    {"ShortHistoryRegion", [](ChartFixture&, ChartOptions& o) { o.size = {445, 300}; },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         // A history region at most 180 points wide gets the short "HISTORY" label; a future
         // region wider than 115 keeps the scenarios label.
         ASSERT_LE(d.nowX - 6, 180);
         ASSERT_GT(d.plot.right() - d.nowX, 115);
         EXPECT_EQ(textItem(d, "HISTORY")->text, "HISTORY");
         EXPECT_EQ(textItem(d, "SCENARIOS")->text, "SCENARIOS \u00B7 6M");
     }},
    {"LongHistoryRegion", [](ChartFixture&, ChartOptions& o) { o.size = {448, 300}; },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         ASSERT_GT(d.nowX - 6, 180);
         EXPECT_EQ(textItem(d, "ALIGNED")->text, "ALIGNED HISTORY \u00B7 CALENDAR TIME");
     }},
    {"ShortFutureRegion", [](ChartFixture&, ChartOptions& o) { o.size = {318, 300}; },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         // At 115 points or less, the future region drops its label.
         ASSERT_LE(d.plot.right() - d.nowX, 115);
         EXPECT_EQ(textItem(d, "SCENARIOS"), nullptr);
     }},
    {"NarrowPlotTicks",
     [](ChartFixture& f, ChartOptions& o) {
         // 337 minus the 87 points of side margins leaves a plot width of 250.
         o.size = {337, 300}; // plot width 250
         f.pattern.queryStart = test::day("2015-01-01");
     },
     [](const ProjectionChartDrawing& d, const ChartFixture& f, const ChartOptions&) {
         ASSERT_DOUBLE_EQ(d.plot.width(), 250);
         const auto timeline = quorla::ChartTimeline::make(*f.pattern.queryStart, test::day("2024-12-31"),
                                                           test::day("2025-06-30"));
         std::vector<double> expected;
         for (const auto tick : timeline->ticks(2)) {
             const double x = 6 + 250 * timeline->fraction(tick);
             // A tick is kept only when it lies more than 65 points from both plot ends.
             if (x - 6 > 65 && 256 - x > 65) expected.push_back(x);
         }
         std::vector<double> drawn;
         for (const auto* item : inLayer(d, ChartLayer::timeTicks)) {
             if (item->kind != Kind::polyline) continue;
             drawn.push_back(item->points[0].x());
             EXPECT_GT(item->points[0].x(), 71);
             EXPECT_LT(item->points[0].x(), 191);
         }
         EXPECT_EQ(drawn, expected);
         EXPECT_EQ(drawn.size(), 1u); // Jan 2020 stays; Jan 2025 lies within 65 points of the right end
     }},
    {"HidingTheFirstMatch", [](ChartFixture& f, ChartOptions& o) { o.hidden.insert(f.pattern.matches[0].id()); },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         EXPECT_TRUE(matchPaths(d, 0).empty());
         const auto paths = matchPaths(d, 1);
         ASSERT_EQ(paths.size(), 2u);
         EXPECT_TRUE(sameColor(paths[0]->color, Palette::lilac));
         // Hiding match 0 does not rescale the others: match 1 keeps 4/5 of the largest weight.
         // Its history is drawn at 0.85 of the projection's opacity, with strokes of w + 0.7 and w
         // + 0.8.
         const double w = 4.0 / 5.0;
         EXPECT_NEAR(paths[0]->opacity, opacityOf(w, false) * 0.85, 1e-12);
         EXPECT_NEAR(paths[1]->opacity, opacityOf(w, false), 1e-12);
         EXPECT_DOUBLE_EQ(paths[0]->stroke.width, w + 0.7);
         EXPECT_DOUBLE_EQ(paths[1]->stroke.width, w + 0.8);
     }},
    {"DarkOpacities", [](ChartFixture&, ChartOptions& o) { o.dark = true; },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         const auto paths = matchPaths(d, 0);
         ASSERT_EQ(paths.size(), 2u);
         // In the dark theme, histories are drawn at 0.7 of the projection's opacity.
         EXPECT_NEAR(paths[0]->opacity, opacityOf(1, true) * 0.7, 1e-12);
         EXPECT_NEAR(paths[1]->opacity, opacityOf(1, true), 1e-12);
     }},
    {"DroppedAnalogKeepsTheOthersWeights",
     [](ChartFixture& f, ChartOptions&) {
         f.pattern.matches[1].forwardPath[4] = 0; // no usable outcome: the agreement leaves it out
         f.setAgreement({5, 4, 3, 2, 1});
     },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         ASSERT_EQ(matchPaths(d, 1).size(), 2u);
         // The dropped analog gets relative weight 0 and so the base opacity; the others stay
         // relative to the largest weight, 5.
         EXPECT_NEAR(matchPaths(d, 1)[1]->opacity, opacityOf(0, false), 1e-12);
         EXPECT_NEAR(matchPaths(d, 2)[1]->opacity, opacityOf(3.0 / 5.0, false), 1e-12);
         EXPECT_NEAR(matchPaths(d, 4)[1]->opacity, opacityOf(1.0 / 5.0, false), 1e-12);
     }},
    {"NoOverlays", [](ChartFixture&, ChartOptions& o) { o.showHistorical = false; },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         ASSERT_EQ(matchPaths(d, 0).size(), 1u);
         // With overlays off, only the dashed projection is drawn.
         EXPECT_EQ(matchPaths(d, 0)[0]->stroke.dash, (std::vector<double>{5, 4}));
     }},
    {"FewerPeerPathsThanMatches", [](ChartFixture& f, ChartOptions&) { f.pattern.estimate->peerPaths.pop_back(); },
     [](const ProjectionChartDrawing& d, const ChartFixture& f, const ChartOptions&) {
         const auto projection = matchPaths(d, 0).back();
         const double latest = f.asset.latest();
         // When there are fewer peer paths than matches, the projection follows the match's own
         // forward path scaled by the latest close, ending at the plot's right edge.
         EXPECT_NEAR(projection->points.back().y(), d.y(f.pattern.matches[0].forwardPath.back() * latest), 1e-9);
         EXPECT_NEAR(projection->points.back().x(), d.plot.right(), 1e-9);
     }},
    {"PeerPathsWhenCountsMatch", [](ChartFixture&, ChartOptions&) {},
     [](const ProjectionChartDrawing& d, const ChartFixture& f, const ChartOptions&) {
         const auto projection = matchPaths(d, 0).back();
         // When the counts match, the projection follows the estimate's peer path instead.
         EXPECT_NEAR(projection->points.back().y(), d.y(f.pattern.estimate->peerPaths[0].back() * f.asset.latest()),
                     1e-9);
     }},
    {"BandOfAnotherLength", [](ChartFixture& f, ChartOptions&) { f.pattern.estimate->lowerPath.pop_back(); },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         // A lower path whose length differs from the others drops the band but keeps the estimate
         // line.
         EXPECT_TRUE(inLayer(d, ChartLayer::scenarioBand).empty());
         EXPECT_FALSE(inLayer(d, ChartLayer::estimateLine).empty());
     }},
    {"BandShorterThanTwo",
     [](ChartFixture& f, ChartOptions&) {
         auto& e = *f.pattern.estimate;
         e.path = {1.0};
         e.lowerPath = {1.0};
         e.upperPath = {1.0};
     },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         // With a single point, neither the band nor the estimate line is drawn.
         EXPECT_TRUE(inLayer(d, ChartLayer::scenarioBand).empty());
         EXPECT_TRUE(inLayer(d, ChartLayer::estimateLine).empty());
     }},
    {"HoverOnTheDivider", [](ChartFixture&, ChartOptions&) {},
     [](const ProjectionChartDrawing& base, const ChartFixture& f, const ChartOptions& o) {
         auto options = o;
         options.hover = QPointF(base.nowX, 200);
         const auto d = draw(f, options);
         const auto readout = inLayer(d, ChartLayer::hoverReadout);
         // A read-out has four items: the vertical guide, the dot, the box and the text.
         ASSERT_EQ(readout.size(), 4u);
         EXPECT_EQ(readout[0]->points[0].x(), base.nowX);
         EXPECT_EQ(readout[0]->stroke, (ChartStroke{0.6, Qt::FlatCap, Qt::MiterJoin, {2, 3}}));
         // At the divider, the read-out tracks the estimate, drawn in mint, whose value there
         // equals the latest close of 50.25.
         EXPECT_TRUE(sameColor(readout[1]->color, Palette::mint));
         // The box sits 8 points inside the plot's top-left corner.
         EXPECT_EQ(readout[2]->rect, QRectF(14, 37, 310, 28));
         // The read-out's date comes back from the x position, so it may land a hair before midnight.
         EXPECT_TRUE(readout[3]->text.startsWith("2024-12-3"));
         EXPECT_TRUE(readout[3]->text.endsWith(" \u00B7 Estimate  50.25 USD")) << readout[3]->text.toStdString();
         EXPECT_EQ(readout[3]->at, QPointF(23, 51));
         EXPECT_TRUE(readout[3]->font.monospaced);
     }},
    {"HoverSnapsToTheNearestHistoryPoint", [](ChartFixture&, ChartOptions&) {},
     [](const ProjectionChartDrawing& base, const ChartFixture& f, const ChartOptions& o) {
         const double step = (base.nowX - 6) / 48;
         auto options = o;
         // History points are spaced evenly from the left edge to nowX, so a hover just past half
         // a step snaps to point 1.
         options.hover = QPointF(6 + step * 0.51, 100);
         const auto d = draw(f, options);
         const auto readout = inLayer(d, ChartLayer::hoverReadout);
         ASSERT_EQ(readout.size(), 4u);
         EXPECT_NEAR(readout[0]->points[0].x(), 6 + step, 1e-9);
         EXPECT_TRUE(sameColor(readout[1]->color, Palette::primaryText));
         // A history value is the observed ratio to the last observed point, times the latest
         // close; the own series is named TEST.
         const double value = f.pattern.observedPath[1] / f.pattern.observedPath.back() * f.asset.latest();
         EXPECT_TRUE(readout[3]->text.endsWith(QStringLiteral(" \u00B7 TEST  ") + QString::number(value, 'f', 2) +
                                               " USD"))
             << readout[3]->text.toStdString();
         EXPECT_TRUE(readout[3]->text.startsWith("2024-07-0"));
     }},
    {"HoverOutsideThePlot", [](ChartFixture&, ChartOptions& o) { o.hover = QPointF(5.5, 200); },
     [](const ProjectionChartDrawing& d, const ChartFixture& f, const ChartOptions& o) {
         // x = 5.5 lies left of the plot's edge at 6, and the second hover lies below the bottom,
         // so neither gets a read-out.
         EXPECT_TRUE(inLayer(d, ChartLayer::hoverReadout).empty());
         auto below = o;
         below.hover = QPointF(300, d.plot.bottom() + 1);
         EXPECT_TRUE(inLayer(draw(f, below), ChartLayer::hoverReadout).empty());
     }},
    {"TwentyMatches", [](ChartFixture& f, ChartOptions&) { f = ChartFixture(20); },
     [](const ProjectionChartDrawing& d, const ChartFixture&, const ChartOptions&) {
         const auto last = matchPaths(d, 19);
         ASSERT_EQ(last.size(), 2u);
         // Matches past the fifth use slate, and the twentieth fades to 0.65 of the usual opacity;
         // relative weights here run from 20/20 down to 1/20.
         EXPECT_TRUE(sameColor(last[1]->color, PatternPalette::slate));
         EXPECT_NEAR(last[1]->opacity, 0.65 * opacityOf(1.0 / 20.0, false), 1e-12);
         EXPECT_NEAR(matchPaths(d, 5)[1]->opacity, opacityOf(15.0 / 20.0, false), 1e-12);
     }},
};

class ProjectionChartCases : public ::testing::TestWithParam<ChartCase> {};

TEST_P(ProjectionChartCases, DisplayList) {
    ChartFixture fixture;
    ChartOptions options;
    // Every case starts from a fresh default fixture and options.
    GetParam().setup(fixture, options);
    GetParam().check(draw(fixture, options), fixture, options);
}

// Each case is named after its `name` field.
INSTANTIATE_TEST_SUITE_P(EdgeCases, ProjectionChartCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectionChart, LayersStrokesAndLabels) {
    const ChartFixture fixture;
    ChartOptions options;
    options.hover = QPointF(600, 200);
    const auto d = draw(fixture, options);
    // 900 × 490: plot 813 × 402; 183 of 364 days have passed at the last bar.
    EXPECT_EQ(d.plot, QRectF(6, 29, 813, 402));
    // nowX sits 183/364 of the way across the 813-point plot.
    EXPECT_NEAR(d.nowX, 6 + 813.0 * 183 / 364, 1e-9);

    std::vector<int> runs;
    // Consecutive items in one layer collapse into one run, so the list shows the order in which
    // layers alternate.
    for (const auto& item : d.items)
        if (runs.empty() || runs.back() != item.layer) runs.push_back(item.layer);
    std::vector<int> expected{ChartLayer::futureBackground};
    // Each of the six price levels draws a grid line and then its label.
    for (int k = 0; k < 6; ++k) {
        expected.push_back(ChartLayer::priceGrid);
        expected.push_back(ChartLayer::priceLabels);
    }
    for (auto layer : {ChartLayer::currentPriceLine, ChartLayer::scenarioBand, ChartLayer::matchPaths,
                       ChartLayer::ownLine, ChartLayer::estimateLine, ChartLayer::nowDivider,
                       ChartLayer::currentPriceDot, ChartLayer::labels, ChartLayer::timeTicks,
                       ChartLayer::hoverReadout})
        expected.push_back(layer);
    EXPECT_EQ(runs, expected);

    // Matches paint in rank order, each history before its projection.
    const auto paths = inLayer(d, ChartLayer::matchPaths);
    // Ten items: five matches, each with a history and a projection.
    ASSERT_EQ(paths.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(paths[2 * i]->match, i);
        EXPECT_TRUE(sameColor(paths[2 * i]->color, PatternPalette::colors()[i].color));
        EXPECT_TRUE(paths[2 * i]->stroke.dash.empty());
        EXPECT_NEAR(paths[2 * i]->points.back().x(), d.nowX, 1e-9);
        EXPECT_EQ(paths[2 * i + 1]->points.front().x(), d.nowX);
        EXPECT_EQ(paths[2 * i + 1]->stroke.dash, (std::vector<double>{5, 4}));
    }
    const auto& band = *inLayer(d, ChartLayer::scenarioBand).front();
    // The band has 20 points: 10 along the upper path to the right edge, then 10 back along the
    // lower path.
    ASSERT_EQ(band.points.size(), 20u);
    EXPECT_EQ(band.points[0].x(), d.nowX);
    EXPECT_NEAR(band.points[9].x(), 819, 1e-9);
    // The upper band ends at 1.22 and the lower at 0.92 times the latest close of 50.25.
    EXPECT_NEAR(band.points[9].y(), d.y(1.22 * 50.25), 1e-9);
    EXPECT_NEAR(band.points[10].y(), d.y(0.92 * 50.25), 1e-9);
    EXPECT_DOUBLE_EQ(band.opacity, 0.1);

    const auto& own = *inLayer(d, ChartLayer::ownLine).front();
    EXPECT_EQ(own.stroke, (ChartStroke{2.2, Qt::RoundCap, Qt::RoundJoin, {}}));
    EXPECT_DOUBLE_EQ(own.opacity, 0.95);
    EXPECT_EQ(own.points.front().x(), 6);
    EXPECT_NEAR(own.points.back().x(), d.nowX, 1e-9);
    EXPECT_NEAR(own.points.back().y(), d.y(50.25), 1e-9);
    EXPECT_EQ(inLayer(d, ChartLayer::estimateLine).front()->stroke.width, 2.8);
    EXPECT_EQ(inLayer(d, ChartLayer::currentPriceLine).front()->stroke,
              (ChartStroke{0.8, Qt::FlatCap, Qt::MiterJoin, {2, 4}}));
    EXPECT_EQ(inLayer(d, ChartLayer::nowDivider).front()->stroke, (ChartStroke{1, Qt::FlatCap, Qt::MiterJoin, {4, 5}}));
    // The dot is an 8 × 8 square centred on nowX at the latest close.
    EXPECT_EQ(inLayer(d, ChartLayer::currentPriceDot).front()->rect, QRectF(d.nowX - 4, d.y(50.25) - 4, 8, 8));

    const struct {
        QString text;
        TextAnchor anchor;
        QPointF at;
        ChartFont font;
    } labels[] = {
        {"ALIGNED HISTORY \u00B7 CALENDAR TIME", TextAnchor::leading, {6, 9}, {8, true, false}},
        {"SCENARIOS \u00B7 6M", TextAnchor::leading, {d.nowX + 8, 9}, {8, true, false}},
        {"USD \u00B7 Linear", TextAnchor::trailing, {900, 9}, {8, false, false}},
        {"Jul 2024", TextAnchor::leading, {6, 451}, {9, false, false}},
        {"DATA THROUGH \u00B7 2024-12-31", TextAnchor::center, {d.nowX, 470}, {9, true, false}},
        {"Jun 2025", TextAnchor::trailing, {819, 451}, {9, false, false}},
    };
    // The labels come in table order: the region labels and scale at the top, then the start date,
    // data-through date and end date on the row 20 points below the plot.
    const auto drawnLabels = inLayer(d, ChartLayer::labels);
    ASSERT_EQ(drawnLabels.size(), std::size(labels));
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        EXPECT_EQ(drawnLabels[i]->text, labels[i].text);
        EXPECT_EQ(drawnLabels[i]->anchor, labels[i].anchor) << i;
        EXPECT_EQ(drawnLabels[i]->at, labels[i].at) << i;
        EXPECT_EQ(drawnLabels[i]->font, labels[i].font) << i;
    }

    // Eleven months for at most eight ticks: every third month from July.
    QStringList ticks;
    for (const auto* item : inLayer(d, ChartLayer::timeTicks))
        if (item->kind == Kind::text) ticks << item->text;
    EXPECT_EQ(ticks.join(","), "Oct 2024,Jan 2025,Apr 2025");
}

// The date row under the plot (start label, ticks, end label) never repeats a label and never lets two
// of them touch, whatever the span and the width.
TEST(ProjectionChart, DateLabelsNeitherRepeatNorOverlap) {
    const struct {
        const char* queryStart;
        quorla::Horizon forecast;
        double width;
    } cases[] = {
        {"1999-12-20", quorla::Horizon::sixMonths, 640},  // a tick a few weeks after the start
        {"2024-07-01", quorla::Horizon::tenYears, 900},   // ticks near the far end
        {"2012-06-15", quorla::Horizon::threeMonths, 700},
        {"2024-10-01", quorla::Horizon::threeMonths, 1400},
        {"2015-01-01", quorla::Horizon::fiveYears, 480},
        {"2024-12-01", quorla::Horizon::twelveMonths, 520},
    };
    for (const auto& row : cases) {
        ChartFixture fixture;
        fixture.pattern.queryStart = test::day(row.queryStart);
        ChartOptions options;
        options.forecast = row.forecast;
        options.size = {row.width, 420};
        const auto d = draw(fixture, options);
        struct Span {
            QString text;
            double left, right;
        };
        std::vector<Span> spans;
        for (const auto& item : d.items) {
            // Date-row labels sit 20 points below the plot's bottom.
            if (item.kind != Kind::text || item.at.y() != d.plot.bottom() + 20) continue;
            const double width = chartTextWidth(item.text, item.font);
            // Each label's left edge depends on its anchor: the point itself, one width back, or
            // half a width back.
            const double left = item.anchor == TextAnchor::leading    ? item.at.x()
                                : item.anchor == TextAnchor::trailing ? item.at.x() - width
                                                                      : item.at.x() - width / 2;
            spans.push_back({item.text, left, left + width});
        }
        const std::string where = std::string(row.queryStart) + " " + std::to_string(row.width);
        ASSERT_GE(spans.size(), 2u) << where;
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
        for (std::size_t i = 1; i < spans.size(); ++i) {
            // Labels must leave a strict gap, and no text may appear twice.
            EXPECT_GT(spans[i].left, spans[i - 1].right) << where << ": " << spans[i - 1].text.toStdString() << " / "
                                                         << spans[i].text.toStdString();
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(spans[i].text, spans[j].text) << where;
        }
        // Every tick mark that is drawn carries its label.
        int marks = 0;
        for (const auto* item : inLayer(d, ChartLayer::timeTicks)) marks += item->kind == Kind::polyline;
        // The start and end labels plus one label per drawn tick mark.
        EXPECT_EQ(marks + 2, static_cast<int>(spans.size())) << where;
    }
}

TEST(ProjectionChart, DataThroughLabelStaysInside) {
    ChartFixture fixture;
    fixture.pattern.queryStart = test::day("2024-12-10");
    ChartOptions options;
    options.forecast = quorla::Horizon::twelveMonths;
    const auto early = draw(fixture, options);
    // The data-through label is pulled inward so its centre stays 58 points from either plot end:
    // 6 + 58 = 64 on the left, 819 − 58 on the right.
    EXPECT_EQ(textItem(early, "DATA THROUGH")->at.x(), 64);
    EXPECT_EQ(textItem(early, "SCENARIOS")->text, "SCENARIOS \u00B7 1Y");
    fixture.pattern.queryStart = test::day("2015-01-01");
    options.forecast = quorla::Horizon::threeMonths;
    EXPECT_EQ(textItem(draw(fixture, options), "DATA THROUGH")->at.x(), 819 - 58);
}

TEST(ProjectionChart, AccessibilityLabelNamesEveryMatch) {
    ChartFixture fixture;
    // The label names the scale, the asset, and every match symbol in order.
    EXPECT_EQ(projectionChartAccessibilityLabel(fixture.pattern, fixture.asset, quorla::ChartScale::logarithmic),
              "Log price chart for TEST, with matched historical paths and projections from AAA, BBB, CCC, DDD, EEE.");
}

TEST(PatternPalette, NamedColoursThenFadingSlate) {
    const auto& colors = PatternPalette::colors();
    const AdaptiveColor named[] = {Palette::sky, Palette::lilac, Palette::amber, Palette::rose, Palette::teal};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(sameColor(colors[i].color, named[i]));
        EXPECT_EQ(colors[i].opacity, 1);
    }
    // From the sixth entry on, the palette uses slate, fading from opacity 1 at index 5 to 0.65 at
    // index 19.
    EXPECT_EQ(colors[5].color.light, 0x5A7086u);
    EXPECT_EQ(colors[5].color.dark, 0xA6B9CAu);
    EXPECT_DOUBLE_EQ(colors[5].opacity, 1);
    EXPECT_DOUBLE_EQ(colors[19].opacity, 0.65);
    // color() wraps around, so index 20 returns the first entry itself.
    EXPECT_EQ(&PatternPalette::color(20), &colors[0]);
    // Resolving a colour carries its opacity into the alpha channel.
    EXPECT_NEAR(colors[19].resolve(true).alphaF(), 0.65, 1e-4);
}

TEST(MatchWeights, FoundByIdNotPosition) {
    ChartFixture fixture;
    fixture.pattern.matches[2].forwardPath = {1.0}; // too short to be kept
    fixture.setAgreement({5, 4, 3, 2, 1});
    const MatchWeights weights(fixture.pattern);
    // With match 2 dropped, four weights remain, totalling 5 + 4 + 2 + 1 = 12.
    ASSERT_EQ(fixture.pattern.agreement.count(), 4);
    EXPECT_NEAR(*weights.weight(0), 5.0 / 12, 1e-12);
    EXPECT_FALSE(weights.weight(2));
    EXPECT_NEAR(*weights.weight(3), 2.0 / 12, 1e-12);
    // An index with no kept match, or past the end, has no weight.
    EXPECT_FALSE(weights.weight(7));
    EXPECT_DOUBLE_EQ(weights.relative(2), 0);
    // Relative weights divide by the largest weight, 5, so match 4 gets 1/5, while dropped match 2
    // gets 0.
    EXPECT_NEAR(weights.relative(4), 1.0 / 5, 1e-12);

    fixture.pattern.agreement = quorla::PatternAgreement::none();
    // Without an agreement, every match gets relative weight 1.
    EXPECT_DOUBLE_EQ(MatchWeights(fixture.pattern).relative(3), 1);
}

TEST(ProjectionChart, WidgetFollowsHover) {
    test::app();
    ChartFixture fixture;
    ProjectionChart chart;
    chart.resize(900, 490);
    chart.setData(fixture.pattern, fixture.asset);
    // setData also sets the accessible name from the current scale, linear by default.
    EXPECT_TRUE(chart.accessibleName().startsWith("Linear price chart for TEST"));
    chart.setHover(QPointF(600, 200));
    EXPECT_FALSE(inLayer(chart.drawing(), ChartLayer::hoverReadout).empty());
    // Clearing the hover redraws without a read-out.
    chart.setHover(std::nullopt);
    EXPECT_TRUE(inLayer(chart.drawing(), ChartLayer::hoverReadout).empty());
}

} // namespace
} // namespace orvanel
