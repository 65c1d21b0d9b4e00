#pragma once

#include "Widgets/Palette.hpp"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace orvanel {

// Charts are display lists: pure functions build the items, one painter draws them, and tests read them
// without a screen.
struct ChartStroke {
    double width = 1;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    // On and off lengths in points, starting with a dash.
    std::vector<double> dash;

    friend bool operator==(const ChartStroke&, const ChartStroke&) = default;
};

struct ChartFont {
    double size = 9;
    bool medium = false;
    bool monospaced = false;
    bool semibold = false;

    friend bool operator==(const ChartFont&, const ChartFont&) = default;
};

// How wide a text is in a chart font, as the painter draws it.
double chartTextWidth(const QString& text, const ChartFont& font);

// Where a text's anchor point sits: its leading edge, its trailing edge or its centre, always at the
// text's vertical centre.
enum class TextAnchor { leading, trailing, center };

struct ChartItem {
    enum class Kind { polyline, polygon, rect, ellipse, roundedRect, text };

    // The drawing's own layer number, back to front.
    int layer = 0;
    Kind kind = Kind::polyline;
    AdaptiveColor color;
    double opacity = 1;
    // Stroked polylines; for a polygon, its corners (filled).
    std::vector<QPointF> points;
    ChartStroke stroke;
    // Filled rectangles, ellipses and rounded rectangles.
    QRectF rect;
    double cornerRadius = 0;
    QString text;
    ChartFont font;
    TextAnchor anchor = TextAnchor::leading;
    QPointF at;
    // The series (a match position, say) an item belongs to, -1 otherwise.
    int match = -1;
};

// What a chart says instead of drawing a history that the logarithmic scale cannot show.
inline constexpr const char* kLogScaleUnavailableText =
    "Log scale requires positive prices. Select Linear to view this history.";

// Paints a display list, or the items `include` accepts; colours resolve for the given appearance.
void paintChartDrawing(QPainter& painter, const std::vector<ChartItem>& items, bool dark,
                       const std::function<bool(const ChartItem&)>& include = {});

} // namespace orvanel
