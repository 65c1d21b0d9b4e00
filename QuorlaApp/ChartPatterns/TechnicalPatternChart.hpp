#pragma once

#include "ChartPatterns/TechnicalPatternChartDrawing.hpp"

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
    const std::optional<QPointF>& hover() const { return hover_; }
    TechnicalPatternChartDrawing drawing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    quorla::TechnicalPattern pattern_;
    std::vector<quorla::PriceBar> bars_;
    std::vector<quorla::PriceBar> dailyBars_;
    quorla::ChartScale scale_ = quorla::ChartScale::linear;
    bool relativeTimeLabels_ = false;
    std::optional<QPointF> hover_;
};

} // namespace orvanel
