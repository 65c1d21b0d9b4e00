#pragma once

#include "Widgets/Palette.hpp"

#include <QString>

#include <functional>

#include "Store/Asset.hpp"

class QWidget;

namespace orvanel {

// What a view hands to the share button: the card's texts, the data date and a maker of a fresh chart.
struct ChartShareRequest {
    quorla::Asset asset;
    QString title, summary, note;
    quorla::Date date;
    std::function<QWidget*()> chart;
};

// Makes a "Share on X" button that asks for its request when pressed, in the colour of the row it ends.
using ChartShareButtonMaker =
    std::function<QWidget*(std::function<ChartShareRequest()> request, AdaptiveColor tone, QWidget* parent)>;

} // namespace orvanel
