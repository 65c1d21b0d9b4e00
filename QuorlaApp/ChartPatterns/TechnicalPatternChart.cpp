/*
 * Keeps its own copies of pattern and bars, moved in at construction, and on every paint rebuilds
 * the whole drawing from them, its current size and the hover point. A scale change also refreshes
 * the accessible name, which names the scale.
 */
#include "ChartPatterns/TechnicalPatternChart.hpp"

#include <QPainter>

namespace orvanel {

TechnicalPatternChart::TechnicalPatternChart(quorla::TechnicalPattern pattern, std::vector<quorla::PriceBar> bars,
                                             std::vector<quorla::PriceBar> dailyBars, QWidget* parent)
    : QWidget(parent), pattern_(std::move(pattern)), bars_(std::move(bars)), dailyBars_(std::move(dailyBars)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(technicalPatternAccessibilityLabel(pattern_, scale_));
}

void TechnicalPatternChart::setScale(quorla::ChartScale scale) {
    scale_ = scale;
    setAccessibleName(technicalPatternAccessibilityLabel(pattern_, scale_));
    update();
}

void TechnicalPatternChart::setRelativeTimeLabels(bool relative) {
    relativeTimeLabels_ = relative;
    update();
}

// The hover helper, built with a callback that calls update(), triggers the repaint.
void TechnicalPatternChart::setHover(std::optional<QPointF> hover) { hover_.set(hover); }

TechnicalPatternChartDrawing TechnicalPatternChart::drawing() const {
    return technicalPatternChartDrawing({pattern_, bars_, scale_, dailyBars_, relativeTimeLabels_}, size(), hover_.point());
}

void TechnicalPatternChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The drawing is rebuilt on each paint, using the default locale.
    paintChartDrawing(painter, drawing().items, AppearanceState::isDark());
}

} // namespace orvanel
