#pragma once

// Qt before the core: moc parses the standard library's concepts header only after Qt's own.
#include <QWidget>

#include "Widgets/Palette.hpp"

#include "Forecasting/PatternResult.hpp"
#include "Forecasting/SignalSummary.hpp"
#include "Store/Asset.hpp"
#include "Store/ChartScale.hpp"

#include <optional>
#include <vector>

namespace orvanel {

// One analog's chip under the chart.
struct ChartPreviewChip {
    QString heading;    // "01   MSFT"
    QString similarity; // "0.9 similarity" or "91.2% shape"
    QString name;
    QString period;     // "2019-02-01 → 2019-07-31"
    QString projected;  // "+4.20%", "—" when not a finite number
    AdaptiveColor projectedColor;
    std::size_t position = 0;
};

// Every text of the card that follows its inputs.
struct ChartPreviewContent {
    QString title;      // "GOLD · Historical matches & projections"
    QString horizons;   // "6M → 6M   ·   LINEAR"
    QString legend;     // "Observed: GOLD · Colors: weighted analogs · Green: estimate · Band: peer scenario range"
    QString source;     // "Source: Yahoo Finance · as of 2024-12-31"
    QString note;
    std::vector<ChartPreviewChip> chips;
};

ChartPreviewContent chartPreviewContent(const quorla::Asset& asset, const quorla::PatternResult& pattern,
                                        quorla::ChartScale scale);

// The dark card of one asset's five closest analogs that the chart preview mode publishes: header,
// projection chart, analog chips, legend and note, the agreement card and the method panel.
class ChartPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1180;

    ChartPreview(const quorla::Asset& asset, const quorla::PatternResult& pattern, quorla::ChartScale scale,
                 const std::optional<quorla::SignalSummary>& signal, QWidget* parent = nullptr);

    // The card at its own size, one pixel per point, in the dark appearance.
    QImage render();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanel
