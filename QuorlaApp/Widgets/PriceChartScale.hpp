#pragma once

#include "Store/ChartScale.hpp"

class QWidget;

namespace orvanel {

// The price axis that chart views draw with: set on a widget, it holds for everything inside it.
// A chart with no setting above it draws on the linear scale.
quorla::ChartScale priceChartScale(const QWidget* widget);
// Stores the scale on the widget and repaints what is inside it.
void setPriceChartScale(QWidget* widget, quorla::ChartScale scale);

} // namespace orvanel
