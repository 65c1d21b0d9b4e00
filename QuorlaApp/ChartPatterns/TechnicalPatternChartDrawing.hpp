#pragma once

#include "Widgets/ChartDrawing.hpp"

#include "ChartPatterns/TechnicalPattern.hpp"
#include "Store/ChartScale.hpp"
#include "Store/PriceBar.hpp"

#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace orvanel {

// What the formation chart is drawn from.
struct TechnicalPatternChartInputs {
    const quorla::TechnicalPattern& pattern;
    // Closes on the formation's timeframe, ascending.
    const std::vector<quorla::PriceBar>& bars;
    quorla::ChartScale scale = quorla::ChartScale::linear;
    // The asset's daily closes; those newer than the last drawn timeframe bar continue the line, dashed.
    const std::vector<quorla::PriceBar>& dailyBars;
    // "42d earlier" … "Latest close" instead of calendar dates.
    bool relativeTimeLabels = false;
};

// The chart's layers, back to front.
namespace technical_layer {
enum ChartLayer : int {
    message,
    band,
    grid,
    gridLabels,
    boundaries,
    priceLine,
    incompletePeriod,
    anchorLine,
    anchorPoints,
    anchorLabels,
    confirmation,
    failure,
    dateLabels,
    hoverReadout,
};
} // namespace technical_layer

struct TechnicalPatternChartDrawing {
    std::vector<ChartItem> items;
    // Where hovering shows a read-out; empty when nothing is plotted.
    QRectF plot;
};

// The bars of the window around the formation: from a lead of 22 % of its span (at least ten days)
// before its start to the last bar.
std::vector<quorla::PriceBar> visibleTechnicalBars(const quorla::TechnicalPattern& pattern,
                                                   const std::vector<quorla::PriceBar>& bars);

// The whole chart for a canvas of `size` points, with the read-out for a pointer at `hover`.
TechnicalPatternChartDrawing technicalPatternChartDrawing(const TechnicalPatternChartInputs& inputs, QSizeF size,
                                                          std::optional<QPointF> hover,
                                                          const QLocale& locale = QLocale());

// "MMM d, yy" of the UTC day in the locale.
QString technicalChartDateLabel(quorla::Date date, const QLocale& locale = QLocale());

QString technicalPatternAccessibilityLabel(const quorla::TechnicalPattern& pattern, quorla::ChartScale scale);

} // namespace orvanel
