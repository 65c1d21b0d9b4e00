/*
 * Each method builds one ChartItem of one kind and fills just the fields that kind's painting
 * reads. It then appends the item to the caller's vector. Items keep their call order, and the
 * layer number is stored but nothing here sorts by it.
 */
#include "Widgets/ChartItemBuilder.hpp"

namespace orvanel {

void ChartItemBuilder::line(int layer, std::vector<QPointF> points, AdaptiveColor color, double opacity,
                            ChartStroke stroke, int match) {
    // The designated initialisers set the common fields; every other field keeps its default, so
    // match stays -1 unless given.
    ChartItem item{.layer = layer, .kind = ChartItem::Kind::polyline, .color = color, .opacity = opacity};
    item.points = std::move(points);
    item.stroke = std::move(stroke);
    item.match = match;
    items_.push_back(std::move(item));
}

// `kind` chooses rect, ellipse or roundedRect. Only roundedRect's painting reads the radius.
void ChartItemBuilder::fill(int layer, ChartItem::Kind kind, QRectF rect, AdaptiveColor color, double opacity,
                            double radius) {
    ChartItem item{.layer = layer, .kind = kind, .color = color, .opacity = opacity};
    item.rect = rect;
    item.cornerRadius = radius;
    items_.push_back(std::move(item));
}

void ChartItemBuilder::polygon(int layer, std::vector<QPointF> points, AdaptiveColor color, double opacity) {
    ChartItem item{.layer = layer, .kind = ChartItem::Kind::polygon, .color = color, .opacity = opacity};
    item.points = std::move(points);
    items_.push_back(std::move(item));
}

void ChartItemBuilder::text(int layer, QString text, ChartFont font, AdaptiveColor color, TextAnchor anchor, QPointF at,
                            double opacity) {
    // Text items carry no points or rect; the painter places them by `at` and the anchor alone.
    ChartItem item{.layer = layer, .kind = ChartItem::Kind::text, .color = color, .opacity = opacity};
    item.text = std::move(text);
    item.font = font;
    item.anchor = anchor;
    item.at = at;
    items_.push_back(std::move(item));
}

} // namespace orvanel
