/*
 * Turns a pattern result and its asset into a layered display list, plus the plot frame and price
 * axis that y() and the hover read-out rely on. projectionChartDrawing rescales the observed path,
 * each match's history and projection, the band and the mean path into the asset's price units. It
 * fits the price axis to every series that will be shown, lays out a calendar timeline from the
 * query start through the forecast end, and emits the grid, band, paths, labels and time ticks. It
 * stops early, with whatever it has built so far, when there is no usable price, when the scale
 * cannot show the values, or when no timeline can be made.
 */
#include "Detail/ProjectionChartDrawing.hpp"

#include "Widgets/ChartItemBuilder.hpp"

#include "Detail/MatchWeights.hpp"
#include "Widgets/PriceText.hpp"

#include "Store/ChartTimeline.hpp"
#include "Store/Dates.hpp"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanel {
namespace {

using quorla::ChartScale;

// The plot's left and top edges; the top margin leaves room for the label row at y 9.
constexpr double kLeft = 6;
constexpr double kTop = 29;

std::vector<double> scaled(const std::vector<double>& values, double factor) {
    std::vector<double> result;
    result.reserve(values.size());
    for (const double value : values) result.push_back(value * factor);
    return result;
}

// Spreads the values evenly across the span. For example, 5 values with x0 100 and span 200 land
// at x 100, 150, 200, 250 and 300. The max with 2 keeps a single value at x0 instead of dividing
// by zero.
std::vector<QPointF> seriesPoints(const ProjectionChartDrawing& frame, const std::vector<double>& series, double x0,
                                  double span) {
    std::vector<QPointF> result;
    result.reserve(series.size());
    const double last = static_cast<double>(std::max<std::size_t>(series.size(), 2) - 1);
    for (std::size_t i = 0; i < series.size(); ++i)
        result.emplace_back(x0 + span * static_cast<double>(i) / last, frame.y(series[i]));
    return result;
}

// Series get round caps and joins. Rules use flat caps and miter joins, so their dashes end
// square.
ChartStroke seriesStroke(double width, std::vector<double> dash = {}) {
    return {width, Qt::RoundCap, Qt::RoundJoin, std::move(dash)};
}

ChartStroke ruleStroke(double width, std::vector<double> dash = {}) {
    return {width, Qt::FlatCap, Qt::MiterJoin, std::move(dash)};
}

void drawSeries(ChartItemBuilder& builder, const ProjectionChartDrawing& frame, ChartLayer layer, const std::vector<double>& series, double x0,
                double span, AdaptiveColor color, double opacity, ChartStroke stroke, int match = -1) {
    // A line needs two points, so an empty or single-value series draws nothing.
    if (series.size() < 2) return;
    builder.line(layer, seriesPoints(frame, series, x0, span), color, opacity, std::move(stroke), match);
}

// Snaps the pointer to the nearest sample: the observed line left of nowX, the estimate from nowX
// on. For example, with nowX 400, right 600, 11 estimate samples and the pointer at x 455, k =
// round(55 / 200 × 10) = 3, so the marker sits at x 460.
void addHoverReadout(ChartItemBuilder& builder, const ProjectionChartDrawing& frame, const quorla::ChartTimeline& timeline, QPointF p,
                     const std::vector<double>& ownLine, const std::vector<double>& estimateLine,
                     const quorla::Asset& asset, const QLocale& locale) {
    const double right = frame.plot.right(), bottom = frame.plot.bottom(), plotWidth = frame.plot.width();
    if (p.x() < kLeft || p.x() > right || p.y() < kTop || p.y() > bottom) return;
    const bool estimateSide = p.x() >= frame.nowX;
    const auto& series = estimateSide ? estimateLine : ownLine;
    const double x0 = estimateSide ? frame.nowX : kLeft;
    const double span = estimateSide ? right - frame.nowX : frame.nowX - kLeft;
    if (series.empty()) return;
    const double last = static_cast<double>(series.size() - 1);
    double k = std::round((p.x() - x0) / span * last);
    // A zero span makes the quotient infinite or NaN; both fall back to the first sample.
    if (!std::isfinite(k)) k = 0;
    k = std::clamp(k, 0.0, last);
    const double value = series[static_cast<std::size_t>(k)];
    // A one-sample series would divide by zero here, so it sits at x0.
    const double xs = series.size() == 1 ? x0 : x0 + span * k / last;
    const AdaptiveColor tone = estimateSide ? Palette::mint : Palette::primaryText;

    builder.line(ChartLayer::hoverReadout, {QPointF(xs, kTop), QPointF(xs, bottom)}, Palette::primaryText, 0.25,
                 ruleStroke(0.6, {2, 3}));
    builder.fill(ChartLayer::hoverReadout, ChartItem::Kind::ellipse, QRectF(xs - 3, frame.y(value) - 3, 6, 6), tone, 1);
    // The box is capped at 310 wide and otherwise keeps 16 clear of the plot width.
    builder.fill(ChartLayer::hoverReadout, ChartItem::Kind::roundedRect,
                 QRectF(14, 37, std::min(plotWidth - 16, 310.0), 28), Palette::panel, 0.95, 5);
    // Uses the same fraction-of-plot-width mapping as the time ticks, so the date matches the
    // axis.
    const auto date = timeline.date((xs - kLeft) / plotWidth);
    const QString who = estimateSide ? QStringLiteral("Estimate") : QString::fromStdString(asset.symbol);
    builder.text(ChartLayer::hoverReadout,
                 QString::fromStdString(quorla::Dates::string(date)) + QStringLiteral(" \u00B7 ") + who +
                     QStringLiteral("  ") + priceText(value, locale) + " " + QString::fromStdString(asset.currency),
                 {10, false, true}, tone, TextAnchor::leading, QPointF(23, 51));
}

} // namespace

// For example, with lo 90, range 20, plot top 29 and height 100, a linear price of 95 gives 29 +
// 100 × (1 − 0.25) = 104.
double ProjectionChartDrawing::y(double price) const {
    double t = lo;
    if (const auto transformed = quorla::ChartScales::transform(scale, price)) t = *transformed;
    return plot.top() + plot.height() * (1 - (t - lo) / range);
}

QString chartDateLabel(quorla::Date date, const QLocale& locale) {
    // Formatted in UTC, so the month shown does not shift with the local time zone.
    const auto moment =
        QDateTime::fromMSecsSinceEpoch(std::llround(date.unixSeconds() * 1000), QTimeZone::utc());
    return locale.toString(moment, QStringLiteral("MMM yyyy"));
}

QString projectionChartAccessibilityLabel(const quorla::PatternResult& pattern, const quorla::Asset& asset,
                                          quorla::ChartScale scale) {
    // Symbols follow match order; repeated symbols are listed again.
    QStringList symbols;
    for (const auto& match : pattern.matches) symbols << QString::fromStdString(match.symbol);
    return (scale == ChartScale::logarithmic ? QStringLiteral("Log") : QStringLiteral("Linear")) +
           QStringLiteral(" price chart for ") + QString::fromStdString(asset.symbol) +
           QStringLiteral(", with matched historical paths and projections from ") + symbols.join(", ") + ".";
}

ProjectionChartDrawing projectionChartDrawing(const ProjectionChartInputs& inputs, QSizeF size, bool dark,
                                              std::optional<QPointF> hover, const QLocale& locale) {
    ProjectionChartDrawing drawing;
    ChartItemBuilder builder(drawing.items);
    const auto& pattern = inputs.pattern;
    const auto& asset = inputs.asset;
    const double latest = asset.latest();
    // Needs a positive last observed value and a positive latest price; the negated comparisons
    // also reject NaN. For example, a path ending at 1.25 with a latest price of 50 is scaled by
    // 40, so its last point is 50.
    if (pattern.observedPath.empty() || !(pattern.observedPath.back() > 0) || !(latest > 0)) return drawing;

    // Every series in the asset's price units, ending or starting at the last close.
    const std::vector<double> ownLine = scaled(pattern.observedPath, latest / pattern.observedPath.back());
    const auto& matches = pattern.matches;
    std::vector<std::vector<double>> histories, projections;
    histories.reserve(matches.size());
    projections.reserve(matches.size());
    for (const auto& match : matches) histories.push_back(match.history(latest));
    // Peer paths are used only when there is exactly one per match, so index i lines up; otherwise
    // each match's own projection is used.
    const bool peerProjections = pattern.estimate && pattern.estimate->peerPaths.size() == matches.size();
    for (std::size_t i = 0; i < matches.size(); ++i)
        projections.push_back(peerProjections ? scaled(pattern.estimate->peerPaths[i], latest)
                                              : matches[i].projection(latest));
    // The band and mean paths are relative to the latest price and are multiplied by it. Without
    // an estimate, the band is empty and is skipped below.
    const std::vector<double> bandLower = pattern.estimate ? scaled(pattern.estimate->lowerPath, latest) : std::vector<double>{};
    const std::vector<double> bandUpper = pattern.estimate ? scaled(pattern.estimate->upperPath, latest) : std::vector<double>{};
    const std::vector<double> estimateLine = scaled(pattern.meanPath(), latest);
    // Indices into matches are kept rather than copies, so colours and match positions stay tied
    // to each match's place in the result.
    std::vector<std::size_t> visible;
    for (std::size_t i = 0; i < projections.size(); ++i)
        if (!inputs.hiddenMatches.contains(matches[i].id())) visible.push_back(i);

    // Collects every value that will be drawn, so hidden matches, and histories when they are
    // turned off, do not stretch the axis.
    std::vector<double> plotted;
    const auto plot = [&plotted](const std::vector<double>& series) {
        plotted.insert(plotted.end(), series.begin(), series.end());
    };
    plot(ownLine);
    plot(estimateLine);
    plot(bandLower);
    plot(bandUpper);
    for (const auto i : visible) plot(projections[i]);
    if (inputs.showHistorical)
        for (const auto i : visible) plot(histories[i]);
    // On a linear scale an unsupported set of values returns an empty drawing silently; only the
    // logarithmic scale shows a message.
    if (!quorla::ChartScales::supports(inputs.scale, plotted)) {
        if (inputs.scale == ChartScale::logarithmic)
            builder.text(ChartLayer::message, kLogScaleUnavailableText, {12, false, false}, Palette::muted,
                         TextAnchor::center, QPointF(size.width() / 2, size.height() / 2));
        return drawing;
    }

    ProjectionChartDrawing& frame = drawing;
    frame.scale = inputs.scale;
    // Starts from an inverted range that the first value replaces.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const double value : plotted) {
        const double t = *quorla::ChartScales::transform(inputs.scale, value);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    // The floor gives flat data a nonzero height. On a linear axis where every value is 100, hi −
    // lo is 0, so the pad is max(0, 1) = 1 and the axis runs from 99 with range 2.
    const double floor = inputs.scale == ChartScale::logarithmic ? 0.01 : std::max(std::abs(hi) * 0.01, 0.001);
    // Adds 8% above and below. For example, values from 90 to 110 give a pad of 1.6, so lo is 88.4
    // and range is 23.2.
    const double pad = std::max((hi - lo) * 0.08, floor);
    frame.lo = lo - pad;
    frame.range = hi + pad - frame.lo;

    // The axis fields are already set, so y() still works when the drawing stops here without a
    // timeline.
    if (asset.bars.empty() || !pattern.queryStart) return drawing;
    const quorla::Date now = asset.bars.back().date;
    const quorla::Date end = quorla::Dates::month(now, quorla::rawValue(inputs.forecast));
    // The timeline runs from the query's start, through the last bar's date, to the forecast end.
    const auto timeline = quorla::ChartTimeline::make(*pattern.queryStart, now, end);
    if (!timeline) return drawing;

    // The right margin holds the price labels at right + 8; the bottom margin holds the date row
    // at bottom + 20 and the data-through label at bottom + 39. The minimums keep the plot
    // non-degenerate on tiny canvases.
    const double plotWidth = std::max(size.width() - 87, 10.0), plotHeight = std::max(size.height() - 88, 20.0);
    const double right = kLeft + plotWidth, bottom = kTop + plotHeight;
    frame.plot = QRectF(kLeft, kTop, plotWidth, plotHeight);
    // The divider sits in proportion to where the last bar falls on the timeline, so history and
    // future share one calendar scale.
    frame.nowX = kLeft + plotWidth * timeline->nowFraction();
    const double historySpan = frame.nowX - kLeft, futureSpan = right - frame.nowX;

    builder.fill(ChartLayer::futureBackground, ChartItem::Kind::rect,
                 QRectF(frame.nowX, kTop, futureSpan, plotHeight), Palette::mint, 0.025);

    // Six gridlines evenly spaced in axis units: 88.4 to 111.6 in steps of 4.64 in the example
    // above. On a log axis exp turns each step back into a price for its label.
    for (int k = 0; k <= 5; ++k) {
        const double t = frame.lo + frame.range * k / 5;
        const double price = inputs.scale == ChartScale::logarithmic ? std::exp(t) : t;
        const double y = frame.y(price);
        builder.line(ChartLayer::priceGrid, {QPointF(kLeft, y), QPointF(right, y)}, Palette::line, 1,
                     ruleStroke(0.7));
        builder.text(ChartLayer::priceLabels, priceText(price, locale), {9, false, true}, Palette::muted,
                     TextAnchor::leading, QPointF(right + 8, y));
    }

    const double latestY = frame.y(latest);
    builder.line(ChartLayer::currentPriceLine, {QPointF(kLeft, latestY), QPointF(right, latestY)}, Palette::mint,
                 0.15, ruleStroke(0.8, {2, 4}));

    const std::size_t bandCount = estimateLine.size();
    // The band is drawn only when both bounds match the mean path's length and hold at least two
    // points. The upper bound runs forward and the lower bound is appended reversed, so together
    // they close one polygon.
    if (bandLower.size() == bandCount && bandUpper.size() == bandCount && bandCount >= 2) {
        auto outline = seriesPoints(frame, bandUpper, frame.nowX, futureSpan);
        const auto lower = seriesPoints(frame, bandLower, frame.nowX, futureSpan);
        outline.insert(outline.end(), lower.rbegin(), lower.rend());
        builder.polygon(ChartLayer::scenarioBand, std::move(outline), Palette::mint, 0.1);
    }

    const MatchWeights weights(pattern);
    for (const auto i : visible) {
        const double w = weights.relative(i);
        // Opacity grows with the square root of the match's relative weight. In light mode, a
        // weight of 0.25 gives 0.26 + 0.67 × 0.5 = 0.595. The stroke also thickens by the weight.
        const double a = (dark ? 0.18 : 0.26) + 0.67 * std::sqrt(w);
        const auto& entry = PatternPalette::color(i);
        // The match index goes on each path item, so a drawn line can be traced back to its match.
        const int position = static_cast<int>(i);
        if (inputs.showHistorical)
            drawSeries(builder, frame, ChartLayer::matchPaths, histories[i], kLeft, historySpan, entry.color,
                       entry.opacity * a * (dark ? 0.7 : 0.85), seriesStroke(w + 0.7), position);
        drawSeries(builder, frame, ChartLayer::matchPaths, projections[i], frame.nowX, futureSpan, entry.color,
                   entry.opacity * a, seriesStroke(w + 0.8, {5, 4}), position);
    }

    drawSeries(builder, frame, ChartLayer::ownLine, ownLine, kLeft, historySpan, Palette::primaryText, 0.95,
               seriesStroke(2.2));
    drawSeries(builder, frame, ChartLayer::estimateLine, estimateLine, frame.nowX, futureSpan, Palette::mint, 1,
               seriesStroke(2.8));
    builder.line(ChartLayer::nowDivider, {QPointF(frame.nowX, kTop), QPointF(frame.nowX, bottom)},
                 Palette::muted, 0.6, ruleStroke(1, {4, 5}));
    builder.fill(ChartLayer::currentPriceDot, ChartItem::Kind::ellipse, QRectF(frame.nowX - 4, latestY - 4, 8, 8),
                 Palette::mint, 1);

    // The long label is used only when the history side is wider than 180, and the scenario label
    // only when the future side is wider than 115.
    builder.text(ChartLayer::labels,
                 historySpan > 180 ? QStringLiteral("ALIGNED HISTORY \u00B7 CALENDAR TIME") : QStringLiteral("HISTORY"),
                 {8, true, false}, Palette::muted, TextAnchor::leading, QPointF(kLeft, 9));
    if (futureSpan > 115)
        builder.text(ChartLayer::labels,
                     QStringLiteral("SCENARIOS \u00B7 ") + QString::fromStdString(quorla::label(inputs.forecast)),
                     {8, true, false}, Palette::mint, TextAnchor::leading, QPointF(frame.nowX + 8, 9));
    builder.text(ChartLayer::labels,
                 QString::fromStdString(asset.currency) + QStringLiteral(" \u00B7 ") +
                     (inputs.scale == ChartScale::logarithmic ? QStringLiteral("Log") : QStringLiteral("Linear")),
                 {8, false, false}, Palette::muted, TextAnchor::trailing, QPointF(size.width(), 9));
    const QString startLabel = chartDateLabel(timeline->start(), locale), endLabel = chartDateLabel(end, locale);
    builder.text(ChartLayer::labels, startLabel, {9, false, false}, Palette::muted, TextAnchor::leading,
                 QPointF(kLeft, bottom + 20));
    builder.text(ChartLayer::labels,
                 QStringLiteral("DATA THROUGH \u00B7 ") + QString::fromStdString(quorla::Dates::string(now)),
                 {9, true, false}, Palette::mint, TextAnchor::center,
                 QPointF(std::min(std::max(frame.nowX, 64.0), right - 58), bottom + 39));
    builder.text(ChartLayer::labels, endLabel, {9, false, false}, Palette::muted, TextAnchor::trailing,
                 QPointF(right, bottom + 20));

    // A tick whose label repeats or touches a neighbour's, the start and end labels included, is left out.
    constexpr double kLabelGap = 6;
    // Ticks must clear the start label on the left and the end label on the right, each with the
    // gap.
    double takenUpTo = kLeft + chartTextWidth(startLabel, {9, false, false}) + kLabelGap;
    const double endLabelLeft = right - chartTextWidth(endLabel, {9, false, false}) - kLabelGap;
    QString previousLabel = startLabel;
    // Asks for about one tick per 100 points, never fewer than 2; a 650-wide plot asks for 6.
    const auto maximum = std::max<std::int64_t>(2, static_cast<std::int64_t>(plotWidth / 100));
    for (const auto tick : timeline->ticks(maximum)) {
        const double x = kLeft + plotWidth * timeline->fraction(tick);
        // Ticks within 65 of either plot edge are skipped, leaving room for the start and end
        // labels.
        if (!(x - kLeft > 65 && right - x > 65)) continue;
        const QString label = chartDateLabel(tick, locale);
        const double half = chartTextWidth(label, {8, false, false}) / 2;
        // Monthly labels can repeat when ticks fall in the same month; a tick whose half-width
        // would overlap the previous label or reach the end label is also dropped.
        if (label == previousLabel || label == endLabel || x - half < takenUpTo || x + half > endLabelLeft) continue;
        builder.line(ChartLayer::timeTicks, {QPointF(x, bottom), QPointF(x, bottom + 4)}, Palette::muted,
                     0.5, ruleStroke(0.7));
        builder.text(ChartLayer::timeTicks, label, {8, false, false}, Palette::muted, TextAnchor::center,
                     QPointF(x, bottom + 20));
        takenUpTo = x + half + kLabelGap;
        previousLabel = label;
    }

    // Added last, on the hoverReadout layer, which is the one layer the widget's cached image
    // leaves out.
    if (hover) addHoverReadout(builder, frame, *timeline, *hover, ownLine, estimateLine, asset, locale);
    return drawing;
}

} // namespace orvanel
