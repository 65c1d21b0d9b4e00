/*
 * Builds display lists for the on-chain price chart and its volume strip. onchainChartItems maps
 * bar closes, the analysis's levels and the chosen formation's boundaries and anchors into axis
 * units: time, and price or its log10. It gathers the extents on the way, then pads them. Through
 * x and y it places grid lines, price and time labels, the price line, dashed levels, boundaries
 * and the formation with labelled anchor dots, each on its OnchainLayer. onchainVolumeItems scales
 * each bar's volume to the pane height across the plot width. onchainAxisTime formats axis times
 * with ICU for a locale and zone.
 */
#include "Onchain/OnchainChartDrawing.hpp"

#include "Onchain/OnchainBars.hpp"
#include "Onchain/OnchainList.hpp"
#include "Widgets/SystemColors.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace orvanel {

using quorla::OnchainToken;

namespace {

// Top margin; the price axis takes kAxisWidth on the right and the time axis kTimeAxisHeight
// below.
constexpr double kTop = 8;
constexpr double kAxisWidth = 62;
constexpr double kTimeAxisHeight = 22;

// The smallest and largest of some values.
struct Extent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // An extent with nothing added has lo = +∞ above hi = −∞, so it is empty; NaN bounds also
    // count as empty.
    bool empty() const { return !(lo <= hi); }
    // Where v lies between lo and hi, 0 to 1; halved first so that no difference overflows.
    double fraction(double v) const {
        // For lo = −1e308 and hi = 1e308, hi − lo would overflow to infinity, while the halves
        // give a span of 1e308. A zero span places every value at 0.5.
        const double span = hi / 2 - lo / 2;
        return span > 0 ? (v / 2 - lo / 2) / span : 0.5;
    }
};

ChartItem polyline(int layer, std::vector<QPointF> points, AdaptiveColor color, double opacity, ChartStroke stroke) {
    ChartItem item{.layer = layer, .kind = ChartItem::Kind::polyline, .color = color, .opacity = opacity};
    item.points = std::move(points);
    item.stroke = std::move(stroke);
    return item;
}

ChartItem label(int layer, QString text, double size, AdaptiveColor color, TextAnchor anchor, QPointF at) {
    ChartItem item{.layer = layer, .kind = ChartItem::Kind::text, .color = color};
    item.text = std::move(text);
    item.font = {size, false, false};
    item.anchor = anchor;
    item.at = at;
    return item;
}

// A round step near span / count: 1, 2, 2.5 or 5 times a power of ten.
double niceStep(double span, int count) {
    const double rough = span / count;
    if (!(rough > 0) || !std::isfinite(rough)) return 0;
    // For span 730 and count 4, rough is 182.5 and magnitude is 100. Factor 1 gives 100 < 182.5,
    // so the step is 200.
    const double magnitude = std::pow(10, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * magnitude >= rough) return factor * magnitude;
    return 10 * magnitude;
}

// About four time marks: the first whole step of hours or days that gives at most four.
double timeStep(double span) {
    // A three-day span of 259200 s gives 6 marks at 12 hours and 3 at 24 hours, so the step is
    // 86400.
    for (const double hours : {1, 2, 3, 4, 6, 8, 12, 24, 48, 72, 168, 336, 720, 2160, 8760})
        if (span / (hours * 3600) <= 4) return hours * 3600;
    // Spans above four years fall back to a round step.
    return niceStep(span, 4);
}

} // namespace

QString onchainAxisTime(double unixSeconds, const QLocale& locale, const QByteArray& timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    // The skeleton asks for abbreviated month, day and hour in the locale's preferred order and
    // hour cycle.
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    // A failure yields an empty label, never an exception.
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMdj"), status);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_FAILURE(status)) return {};
    // An empty zone leaves the formatter on ICU's default zone.
    if (!timeZone.isEmpty())
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone.constData())));
    icu::UnicodeString text;
    // ICU dates count milliseconds.
    format.format(static_cast<UDate>(unixSeconds * 1000), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

std::vector<ChartItem> onchainChartItems(const OnchainChartInputs& inputs, QSizeF size, const QLocale& locale,
                                         const QByteArray& timeZone) {
    const bool log = inputs.logarithmic;
    // In log mode a non-positive price cannot be plotted and is dropped.
    const auto plotted = [log](double price) -> std::optional<double> {
        if (!std::isfinite(price) || (log && !(price > 0))) return std::nullopt;
        return log ? std::log10(price) : price;
    };
    // Analyses are keyed by hours and "H", e.g. "4H" for four-hour bars.
    const auto* analysis = inputs.row.analysis(std::to_string(inputs.hours) + "H");
    const auto* pattern = onchainPattern(analysis, inputs.patternChoice);
    const AdaptiveColor formationColor = onchainFormationColor(pattern);

    // Everything in axis units first: time and transformed price.
    struct Point {
        double t, v;
        std::optional<std::string> caption;
    };
    Extent times, values;
    // Only accepted points widen the extents, so dropped prices never stretch the axes.
    const auto take = [&](double t, double price, std::optional<std::string> caption = {}) -> std::optional<Point> {
        const auto v = plotted(price);
        if (!v || !std::isfinite(t)) return std::nullopt;
        times.add(t);
        values.add(*v);
        return Point{t, *v, std::move(caption)};
    };
    std::vector<Point> closes;
    for (const auto& bar : onchainBars(inputs.row.candles, inputs.hours))
        if (auto p = take(bar[0] + inputs.hours * 3600.0, bar[4])) closes.push_back(*p);
    std::vector<double> levels;
    // Levels widen the price range but not the time range.
    if (analysis)
        for (const auto& level : analysis->levels)
            if (level.value > 0)
                if (const auto v = plotted(level.value)) {
                    levels.push_back(*v);
                    values.add(*v);
                }
    std::vector<std::vector<Point>> boundaries;
    std::vector<Point> anchors;
    if (pattern) {
        for (const auto& boundary : pattern->boundaries) {
            // Each boundary gets a line even if all its points are rejected.
            auto& line = boundaries.emplace_back();
            for (const auto& point : boundary.points)
                if (auto p = take(point.time, point.price)) line.push_back(*p);
        }
        for (const auto& anchor : pattern->anchors)
            if (auto p = take(anchor.time, anchor.price, anchor.label)) anchors.push_back(*p);
    }

    // With nothing to plot, a 0 to 1 range still lets the grid draw.
    if (values.empty()) values = Extent{0, 1};
    if (values.lo == values.hi) {
        // A flat linear price of 100 pads by 5, giving 95 to 105. In log mode a price of 1 (value
        // 0) pads by 0.05.
        const double pad = std::max(std::abs(values.lo) * 0.05, log ? 0.05 : 1e-9);
        values = Extent{values.lo - pad, values.hi + pad};
    } else {
        // The pad is 6% of the span on each side: 100 to 200 becomes 94 to 206.
        const double pad = (values.hi / 2 - values.lo / 2) * 0.12;
        values = Extent{values.lo - pad, values.hi + pad};
    }
    // A single time is widened by one bar length on each side.
    if (!times.empty() && times.lo == times.hi) times = Extent{times.lo - inputs.hours * 3600.0, times.hi + inputs.hours * 3600.0};

    // The plot leaves room for both axes but is never under 10 px in either direction.
    const QRectF plot(0, kTop, std::max(size.width() - kAxisWidth, 10.0),
                      std::max(size.height() - kTop - kTimeAxisHeight, 10.0));
    const auto x = [&](double t) { return plot.left() + plot.width() * times.fraction(t); };
    const auto y = [&](double v) { return plot.bottom() - plot.height() * values.fraction(v); };
    const ChartStroke solid2{2, Qt::RoundCap, Qt::RoundJoin, {}};

    std::vector<ChartItem> items;
    // Roughly four grid lines, with at most 12 drawn.
    const double step = niceStep(values.hi - values.lo, 4);
    if (step > 0) {
        const double first = std::ceil(values.lo / step) * step;
        for (int k = 0; k < 12 && first + k * step <= values.hi; ++k) {
            const double v = first + k * step;
            const double at = y(v);
            items.push_back(polyline(OnchainLayer::grid, {QPointF(plot.left(), at), QPointF(plot.right(), at)},
                                     Palette::line, 1, {1, Qt::FlatCap, Qt::MiterJoin, {}}));
            // Log values are turned back into prices. A linear value within step·1e-9 of zero,
            // left by rounding in first + k·step, prints as 0.
            items.push_back(label(OnchainLayer::axisLabels, onchainUSD(log ? std::pow(10, v) : std::abs(v) < step * 1e-9 ? 0 : v, locale), 9,
                                  Palette::muted, TextAnchor::leading, QPointF(plot.right() + 6, at)));
        }
    }
    if (!times.empty()) {
        const double tStep = timeStep(times.hi - times.lo);
        const double first = tStep > 0 ? std::ceil(times.lo / tStep) * tStep : times.lo;
        for (int k = 0; tStep > 0 && k < 12 && first + k * tStep <= times.hi; ++k) {
            const double t = first + k * tStep, at = x(t);
            // Time labels within 28 px of either plot edge are skipped.
            if (at - plot.left() < 28 || plot.right() - at < 28) continue;
            items.push_back(polyline(OnchainLayer::grid, {QPointF(at, plot.bottom()), QPointF(at, plot.bottom() + 4)},
                                     Palette::muted, 0.6, {1, Qt::FlatCap, Qt::MiterJoin, {}}));
            items.push_back(label(OnchainLayer::axisLabels, onchainAxisTime(t, locale, timeZone), 9, Palette::muted,
                                  TextAnchor::center, QPointF(at, plot.bottom() + 13)));
        }
    }

    std::vector<QPointF> line;
    line.reserve(closes.size());
    for (const auto& p : closes) line.emplace_back(x(p.t), y(p.v));
    // A price line needs at least two closes.
    if (line.size() >= 2) items.push_back(polyline(OnchainLayer::priceLine, std::move(line), Palette::primaryText, 1, solid2));
    for (const double v : levels)
        items.push_back(polyline(OnchainLayer::levels, {QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v))},
                                 SystemColors::blue, 0.6, {1, Qt::FlatCap, Qt::MiterJoin, {5, 4}}));
    for (const auto& boundary : boundaries) {
        std::vector<QPointF> points;
        for (const auto& p : boundary) points.emplace_back(x(p.t), y(p.v));
        items.push_back(polyline(OnchainLayer::boundaries, std::move(points), SystemColors::blue, 0.6,
                                 {1, Qt::FlatCap, Qt::MiterJoin, {4, 4}}));
    }
    if (!anchors.empty()) {
        std::vector<QPointF> points;
        for (const auto& p : anchors) points.emplace_back(x(p.t), y(p.v));
        // points is copied here because the dots below use it again.
        items.push_back(polyline(OnchainLayer::formation, points, formationColor, 1, solid2));
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            ChartItem dot{.layer = OnchainLayer::anchors, .kind = ChartItem::Kind::ellipse, .color = formationColor};
            dot.rect = QRectF(points[i].x() - 3, points[i].y() - 3, 6, 6);
            items.push_back(std::move(dot));
            // An anchor without a caption gets an empty label.
            items.push_back(label(OnchainLayer::anchors, QString::fromStdString(anchors[i].caption.value_or("")), 8,
                                  formationColor, TextAnchor::center, points[i] - QPointF(0, 10)));
        }
    }
    return items;
}

std::vector<ChartItem> onchainVolumeItems(const std::vector<std::vector<double>>& bars, int hours, QSizeF size) {
    std::vector<ChartItem> items;
    const double length = hours * 3600.0;
    Extent times;
    double highest = 0;
    // Only bars with a finite volume shape the time range, each from its start to its end.
    for (const auto& bar : bars)
        if (bar.size() == 6 && std::isfinite(bar[5])) {
            times.add(bar[0]);
            times.add(bar[0] + length);
            highest = std::max(highest, bar[5]);
        }
    // Nothing is drawn when no volume is positive and finite.
    if (times.empty() || !(highest > 0) || !std::isfinite(highest)) return items;
    // The same width as the price plot whenever that plot is wider than 10 px, so bars line up
    // with it.
    const double width = size.width() - kAxisWidth;
    items.reserve(bars.size());
    for (const auto& bar : bars) {
        if (bar.size() != 6 || !std::isfinite(bar[5]) || !(bar[5] > 0)) continue;
        const double left = width * times.fraction(bar[0]), right = width * times.fraction(bar[0] + length);
        // Heights scale to the highest volume, which fills the pane.
        const double height = size.height() * bar[5] / highest;
        ChartItem item{.layer = 0, .kind = ChartItem::Kind::rect,
                       .color = bar[4] >= bar[1] ? Palette::mint : Palette::down, .opacity = 0.5};
        // The gap is 15% of the bar's width, at most 1 px a side. The drawn width never falls
        // below 0.5.
        const double gap = std::min(1.0, (right - left) * 0.15);
        item.rect = QRectF(left + gap, size.height() - height, std::max(right - left - 2 * gap, 0.5), height);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace orvanel
