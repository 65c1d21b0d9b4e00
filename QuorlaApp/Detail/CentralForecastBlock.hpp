#pragma once

// Qt before the core: moc reads this header through the section's, and parses the standard library's
// concepts header only after Qt's own.
#include <QWidget>

#include "Detail/PatternVariant.hpp"
#include "Widgets/Palette.hpp"

#include "Screening/ScreenResult.hpp"
#include "Store/Horizon.hpp"

#include <optional>

namespace quorla {
struct StrictEvidence;
struct WeightedEvidence;
} // namespace quorla

namespace orvanel {

// The measured endpoint coverage of the calibrated band for a method and horizons; none for the closest
// matches, and none where the evidence (null: not shipped) holds no figure.
std::optional<double> measuredCoverage(PatternVariant variant, quorla::Horizon lookback, quorla::Horizon forecast,
                                       const quorla::StrictEvidence* strict, const quorla::WeightedEvidence* weighted);

// The framed row of the projected return, the price it implies and the scenario or target range.
struct CentralForecastContent {
    QString caption;       // "6M CENTRAL FORECAST"
    QString value;         // "+4.20%"
    AdaptiveColor valueColor;
    QString priceCaption;  // "IMPLIED PRICE · USD"
    QString price;
    QString rangeCaption;  // "PEER SCENARIO RANGE" or "80% TARGET RANGE"
    std::optional<QString> range;    // "-7.00% to +12.00%"; none shows "Not available"
    std::optional<QString> coverage; // "Measured coverage: 81.4%"
};

// None when the result has no projection. Without evidence arguments, the shipped evidence.
std::optional<CentralForecastContent> centralForecastContent(const quorla::ScreenResult& result,
                                                             quorla::Horizon lookback, quorla::Horizon forecast,
                                                             const quorla::StrictEvidence* strict,
                                                             const quorla::WeightedEvidence* weighted);
std::optional<CentralForecastContent> centralForecastContent(const quorla::ScreenResult& result,
                                                             quorla::Horizon lookback, quorla::Horizon forecast);

// How the estimate mixes the analog signal with the drift anchor; none without an estimate.
std::optional<QString> estimateNote(const quorla::PatternResult& pattern);

class CentralForecastBlock : public QWidget {
public:
    CentralForecastBlock(const CentralForecastContent& content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanel
