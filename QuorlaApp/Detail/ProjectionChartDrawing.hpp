#pragma once

#include "Detail/PatternPalette.hpp"
#include "Widgets/ChartDrawing.hpp"
#include "Widgets/Palette.hpp"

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

// The chart's layers, back to front; an item's `layer` holds one of them.
namespace projection_layer {
enum ChartLayer : int {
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
} // namespace projection_layer
using projection_layer::ChartLayer;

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

} // namespace orvanel
