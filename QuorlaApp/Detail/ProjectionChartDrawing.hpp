#pragma once

#include "Detail/PatternPalette.hpp"
#include "Shell/Palette.hpp"

#include "Forecasting/PatternResult.hpp"
#include "Store/Asset.hpp"
#include "Store/ChartScale.hpp"
#include "Store/Horizon.hpp"

#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvanel {

// What the projection chart is drawn from.
struct ProjectionChartInputs {
    const quorla::PatternResult& pattern;
    const quorla::Asset& asset;
    quorla::Horizon forecast = quorla::Horizon::sixMonths;
    quorla::ChartScale scale = quorla::ChartScale::linear;
    const std::set<std::string>& hiddenMatches;
    bool showHistorical = true;
};

// The chart's layers, back to front.
enum class ChartLayer {
    message,
    futureBackground,
    priceGrid,
    priceLabels,
    currentPriceLine,
    scenarioBand,
    matchPaths,
    ownLine,
    estimateLine,
    nowDivider,
    currentPriceDot,
    labels,
    timeTicks,
    hoverReadout,
};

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

    friend bool operator==(const ChartFont&, const ChartFont&) = default;
};

// Where a text's anchor point sits: its leading edge, its trailing edge or its centre, always at the
// text's vertical centre.
enum class TextAnchor { leading, trailing, center };

struct ChartItem {
    enum class Kind { polyline, polygon, rect, ellipse, roundedRect, text };

    ChartLayer layer = ChartLayer::message;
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
    // The match position a match path belongs to, -1 otherwise.
    int match = -1;
};

struct ProjectionChartDrawing {
    std::vector<ChartItem> items;
    // The plot rectangle, where hovering shows a read-out; empty when nothing is plotted.
    QRectF plot;
    double nowX = 0;
    // The price axis in axis units (prices, or their logarithms), bottom to top.
    quorla::ChartScale scale = quorla::ChartScale::linear;
    double lo = 0;
    double range = 1;

    // The height of a price in the plot; unplaceable prices sit on the bottom edge.
    double y(double price) const;
};

// The whole chart for a canvas of `size` points, with the read-out for a pointer at `hover`.
ProjectionChartDrawing projectionChartDrawing(const ProjectionChartInputs& inputs, QSizeF size, bool dark,
                                              std::optional<QPointF> hover, const QLocale& locale = QLocale());

// "MMM yyyy" of the date's UTC month in the locale.
QString chartDateLabel(quorla::Date date, const QLocale& locale = QLocale());

QString projectionChartAccessibilityLabel(const quorla::PatternResult& pattern, const quorla::Asset& asset,
                                          quorla::ChartScale scale);

inline constexpr const char* kLogScaleUnavailableText =
    "Log scale requires positive prices. Select Linear to view this history.";

} // namespace orvanel
