#pragma once

#include "ChartPatterns/TechnicalPatternChartDrawing.hpp"
#include "Widgets/PointerHover.hpp"

#include <QWidget>

namespace orvanel {

// The formation chart canvas: closes around the formation with its boundaries, labelled anchors,
// breakout or failure marks and a read-out under the pointer. Any size paints, the share card's too.
class TechnicalPatternChart : public QWidget {
    Q_OBJECT
public:
    TechnicalPatternChart(quorla::TechnicalPattern pattern, std::vector<quorla::PriceBar> bars,
                          std::vector<quorla::PriceBar> dailyBars, QWidget* parent = nullptr);
    void setScale(quorla::ChartScale scale);
    void setRelativeTimeLabels(bool relative);
    void setHover(std::optional<QPointF> hover);
    const std::optional<QPointF>& hover() const { return hover_.point(); }
    TechnicalPatternChartDrawing drawing() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quorla::TechnicalPattern pattern_;
    std::vector<quorla::PriceBar> bars_;
    std::vector<quorla::PriceBar> dailyBars_;
    quorla::ChartScale scale_ = quorla::ChartScale::linear;
    bool relativeTimeLabels_ = false;
    PointerHover hover_{*this, [this] { update(); }};
};

} // namespace orvanel
