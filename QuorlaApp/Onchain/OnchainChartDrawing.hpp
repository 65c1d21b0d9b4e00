#pragma once

#include "Widgets/ChartDrawing.hpp"

#include "Acquisition/OnchainRecords.hpp"

#include <QByteArray>
#include <QLocale>
#include <QSizeF>

#include <string>
#include <vector>

namespace orvanel {

// The token price chart's layers, back to front.
namespace onchain_layer {
enum OnchainLayer : int { grid, axisLabels, priceLine, levels, boundaries, formation, anchors };
} // namespace onchain_layer
using onchain_layer::OnchainLayer;

struct OnchainChartInputs {
    const quorla::OnchainToken& row;
    int hours = 1;
    bool logarithmic = false;
    std::string patternChoice = "auto";
};

// The price chart: closes at the end of each bar, the analysis's positive levels, the picked formation's
// boundaries and anchors; prices on the right (their log10 plotted on a log scale), about four times below.
std::vector<ChartItem> onchainChartItems(const OnchainChartInputs& inputs, QSizeF size,
                                         const QLocale& locale = QLocale(), const QByteArray& timeZone = {});

// The volume strip: one bar per bar at its start, mint when it closed at or above its open, else down.
std::vector<ChartItem> onchainVolumeItems(const std::vector<std::vector<double>>& bars, int hours, QSizeF size);

// A time-axis label: abbreviated month, day and hour in the locale ("Dec 13, 5 PM").
QString onchainAxisTime(double unixSeconds, const QLocale& locale = QLocale(), const QByteArray& timeZone = {});

} // namespace orvanel
