#pragma once

#include "Widgets/Palette.hpp"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "Screening/VolatilityResult.hpp"

namespace orvanel {

// The middle of the finite values: sorted, the element at count / 2 (the upper middle for an even
// count); none without finite values.
std::optional<double> median(const std::vector<double>& values);

// Where the gauge's 11-point knob starts for a percentile in a gauge of `width`; none for a percentile
// that is not a number.
std::optional<double> gaugeKnobOffset(double percentile, double width);

// Every text and figure of the volatility-compression section.
struct VolatilityContent {
    // None: the history was too short for a volatility result; the section shows its notice instead.
    bool available = false;
    QString percentile;      // "8.4"
    AdaptiveColor percentileColor;
    double percentileValue = 0;
    std::vector<double> history; // the last 252 observations
    QString current;         // "42.0%"
    QString median;          // "30.0%"
    QString expansion;       // "55.0%"
    QString episodes;        // "of 12 prior episodes saw volatility expand ≥1.5× over the next 20 sessions."
    QString sampleNote;
};

VolatilityContent volatilityContent(const std::optional<quorla::VolatilityResult>& volatility);

// The pane's section on Vol Pinch.
class VolatilitySection : public QWidget {
    Q_OBJECT
public:
    VolatilitySection(const VolatilityContent& content, QWidget* parent = nullptr);
};

} // namespace orvanel
