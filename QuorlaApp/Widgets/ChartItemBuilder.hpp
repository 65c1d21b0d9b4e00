/*
 * Declares a builder over a caller-owned vector of chart items, with one appending method per
 * drawable shape.
 */
#pragma once

#include "Widgets/ChartDrawing.hpp"

#include <vector>

namespace orvanel {

// Appends the items of a chart's display list, each on its layer.
class ChartItemBuilder {
public:
    explicit ChartItemBuilder(std::vector<ChartItem>& items) : items_(items) {}

    void line(int layer, std::vector<QPointF> points, AdaptiveColor color, double opacity, ChartStroke stroke,
              int match = -1);
    void fill(int layer, ChartItem::Kind kind, QRectF rect, AdaptiveColor color, double opacity, double radius = 0);
    void polygon(int layer, std::vector<QPointF> points, AdaptiveColor color, double opacity);
    void text(int layer, QString text, ChartFont font, AdaptiveColor color, TextAnchor anchor, QPointF at,
              double opacity = 1);

private:
    // The vector must outlive the builder. The builder never clears it, so several builders may
    // append to one list.
    std::vector<ChartItem>& items_;
};

} // namespace orvanel
