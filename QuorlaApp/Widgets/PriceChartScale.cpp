/*
 * Keeps the chart scale as an int property on a widget and resolves it by walking up the parent
 * chain to the nearest widget that holds it.
 */
#include "Widgets/PriceChartScale.hpp"

#include <QVariant>
#include <QWidget>

namespace orvanel {
namespace {

constexpr const char* kProperty = "priceChartScale";

} // namespace

quorla::ChartScale priceChartScale(const QWidget* widget) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        const QVariant value = current->property(kProperty);
        if (value.isValid())
            return value.toInt() == static_cast<int>(quorla::ChartScale::logarithmic) ? quorla::ChartScale::logarithmic
                                                                                     : quorla::ChartScale::linear;
    }
    return quorla::ChartScale::linear;
}

void setPriceChartScale(QWidget* widget, quorla::ChartScale scale) {
    widget->setProperty(kProperty, static_cast<int>(scale));
    widget->update();
    // Each descendant is repainted too, since charts deeper inside read the scale from this
    // ancestor on their next paint.
    for (QWidget* child : widget->findChildren<QWidget*>()) child->update();
}

} // namespace orvanel
