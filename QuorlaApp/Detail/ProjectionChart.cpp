/*
 * Holds the projection chart's inputs and paints the display list that projectionChartDrawing
 * builds from them. Each data setter stores its input and calls invalidate, which marks the cached
 * base image stale and schedules a repaint. setHover leaves the cache alone, so moving the pointer
 * redraws only the read-out. paint builds the whole drawing on every call. It repaints every item
 * except the read-out into base_ only when the cache is stale, then draws the read-out items
 * directly onto the painter, above the cached image.
 */
#include "Detail/ProjectionChart.hpp"

#include "Widgets/DetailLabel.hpp"

#include <QPainter>

#include <functional>

namespace orvanel {

// Only the item list is passed on, so the plot frame and axis fields of the drawing take no part
// in painting.
void paintChartDrawing(QPainter& painter, const ProjectionChartDrawing& drawing, bool dark,
                       const std::function<bool(const ChartItem&)>& include) {
    paintChartDrawing(painter, drawing.items, dark, include);
}

ProjectionChart::ProjectionChart(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Gives the widget an accessible name built from the empty default pattern and asset before
    // any setData call.
    refreshAccessibleName();
}

void ProjectionChart::setData(quorla::PatternResult pattern, quorla::Asset asset) {
    pattern_ = std::move(pattern);
    asset_ = std::move(asset);
    hover_.set(std::nullopt);
    refreshAccessibleName();
    invalidate();
}

// The accessible name is built from pattern, asset and scale only, so this setter and the next two
// do not refresh it.
void ProjectionChart::setForecast(quorla::Horizon forecast) {
    forecast_ = forecast;
    invalidate();
}

void ProjectionChart::setScale(quorla::ChartScale scale) {
    // The readout's price belongs to the scale it was read on.
    if (scale != scale_) hover_.set(std::nullopt);
    scale_ = scale;
    refreshAccessibleName();
    invalidate();
}

void ProjectionChart::setHiddenMatches(std::set<std::string> hidden) {
    hidden_ = std::move(hidden);
    invalidate();
}

void ProjectionChart::setShowHistorical(bool show) {
    showHistorical_ = show;
    invalidate();
}

// Does not call invalidate: base_ stays valid, and the next paint redraws only the hoverReadout
// layer over it.
void ProjectionChart::setHover(std::optional<QPointF> hover) { hover_.set(hover); }

ProjectionChartDrawing ProjectionChart::drawing() const {
    const ProjectionChartInputs inputs{pattern_, asset_, forecast_, scale_, hidden_, showHistorical_};
    return projectionChartDrawing(inputs, size(), AppearanceState::isDark(), hover_.point());
}

void ProjectionChart::invalidate() {
    baseValid_ = false;
    update();
}

void ProjectionChart::paint(QPainter& painter) {
    const bool dark = AppearanceState::isDark();
    // The full drawing is built even when the cache is valid, because the read-out items are taken
    // from it.
    const auto full = drawing();
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The cache is rebuilt when an input changed, the appearance flipped, or the pixel size or
    // device pixel ratio differs, for example after the window moves to a screen with another
    // scale factor.
    if (!baseValid_ || baseDark_ != dark || base_.size() != pixels || base_.devicePixelRatio() != ratio) {
        base_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        base_.setDevicePixelRatio(ratio);
        // Starts transparent because the widget paints on a translucent background and the image
        // is drawn over it.
        base_.fill(Qt::transparent);
        QPainter basePainter(&base_);
        paintChartDrawing(basePainter, full, dark,
                          [](const ChartItem& item) { return item.layer != ChartLayer::hoverReadout; });
        baseValid_ = true;
        baseDark_ = dark;
    }
    painter.drawImage(QPointF(0, 0), base_);
    paintChartDrawing(painter, full, dark, [](const ChartItem& item) { return item.layer == ChartLayer::hoverReadout; });
}

void ProjectionChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter);
}

void ProjectionChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Marks the cache stale directly rather than relying only on the pixel-size comparison in
    // paint.
    baseValid_ = false;
}

void ProjectionChart::refreshAccessibleName() {
    setAccessibleName(projectionChartAccessibilityLabel(pattern_, asset_, scale_));
}

} // namespace orvanel
