#pragma once

#include "Widgets/ChartShareRequest.hpp"
#include "Widgets/Palette.hpp"

#include <QWidget>

#include "Store/Asset.hpp"

namespace orvanel {

// A fixed 1200 × 800 card framing a chart with the asset, a title, a summary, a note and the data line.
// The newsletter variant keeps only the identity row, the title, the summary and a taller chart.
class ChartShareCard : public QWidget {
    Q_OBJECT
public:
    // Takes the chart.
    ChartShareCard(const quorla::Asset& asset, const QString& title, const QString& summary, const QString& note,
                   quorla::Date date, QWidget* chart, bool newsletter, quorla::Date referenceDate,
                   QWidget* parent = nullptr);

    // "DEMO · " for demo assets, "Data through yyyy-MM-dd · " and the source.
    static QString dataLine(const quorla::Asset& asset, quorla::Date date);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Renders a view to PNG under one appearance, one point to one pixel.
namespace ChartShareRenderer {
QByteArray png(QWidget& view, ColorScheme scheme);
// The standard (not newsletter) card of a share request.
QByteArray png(const ChartShareRequest& request, ColorScheme scheme, quorla::Date referenceDate);
} // namespace ChartShareRenderer

} // namespace orvanel
