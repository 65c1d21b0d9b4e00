/*
 * Turns a price series into points in widget space and paints them as a thin line.
 * sparklineDrawing only computes: it checks the series against the chart scale, maps each value
 * through that scale and spreads the results evenly across the width. The widget recomputes the
 * drawing on every paint from its stored values, the scale priceChartScale finds and its current
 * size, so setValues and setColor only store and schedule a repaint.
 */
#include "Widgets/Sparkline.hpp"

#include "Widgets/PriceChartScale.hpp"
#include "Widgets/UiFont.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvanel {

SparklineDrawing sparklineDrawing(const std::vector<double>& values, quorla::ChartScale scale, double width,
                                  double height) {
    SparklineDrawing drawing;
    // With fewer than two values there is no trend to draw, so the result stays Kind::nothing.
    if (values.size() < 2) return drawing;
    // When the scale cannot show these values, the result is the note rather than an empty box.
    if (!quorla::ChartScales::supports(scale, values)) {
        drawing.kind = SparklineDrawing::Kind::unavailableText;
        return drawing;
    }
    std::vector<double> plotted;
    plotted.reserve(values.size());
    for (const double value : values)
        if (const auto transformed = quorla::ChartScales::transform(scale, value)) plotted.push_back(*transformed);
    if (plotted.empty()) return drawing;

    const auto [lowIt, highIt] = std::minmax_element(plotted.begin(), plotted.end());
    const double low = *lowIt;
    // The floor stops a flat series from dividing by zero. Every point then has zero offset and
    // sits on the bottom margin line.
    const double range = std::max(*highIt - low, 0.00001);
    // A 2-unit margin is kept at top and bottom. For height 24, h is 20: the highest value lands
    // at y 2 and the lowest at y 22.
    const double h = height - 4;
    // plotted has at least one entry here. The max stops a single surviving value from dividing by
    // zero, and that point is placed at x 0.
    const double last = static_cast<double>(std::max<std::size_t>(plotted.size() - 1, 1));
    for (std::size_t i = 0; i < plotted.size(); ++i)
        drawing.points.emplace_back(width * static_cast<double>(i) / last, h * (1 - (plotted[i] - low) / range) + 2);
    drawing.kind = SparklineDrawing::Kind::line;
    return drawing;
}

Sparkline::Sparkline(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Price trend");
    setAttribute(Qt::WA_TranslucentBackground);
}

void Sparkline::setValues(std::vector<double> values) {
    values_ = std::move(values);
    update();
}

void Sparkline::setColor(AdaptiveColor color) {
    color_ = color;
    update();
}

void Sparkline::paintEvent(QPaintEvent*) {
    const auto drawing = sparklineDrawing(values_, priceChartScale(this), width(), height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (drawing.kind == SparklineDrawing::Kind::unavailableText) {
        painter.setFont(uiFont(9));
        painter.setPen(Palette::muted.resolve());
        painter.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(kSparklineUnavailableText));
        return;
    }
    if (drawing.kind != SparklineDrawing::Kind::line) return;
    QPainterPath path(drawing.points.front());
    for (std::size_t i = 1; i < drawing.points.size(); ++i) path.lineTo(drawing.points[i]);
    QPen pen(color_.resolve(), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(path);
}

} // namespace orvanel
