#include "Onchain/OnchainChartCanvas.hpp"

#include <QPainter>

namespace orvanel {

OnchainChartCanvas::OnchainChartCanvas(Drawing drawing, int height, QWidget* parent)
    : QWidget(parent), drawing_(std::move(drawing)) {
    setFixedHeight(height);
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OnchainChartCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChartDrawing(painter, drawing_(QSizeF(size())), AppearanceState::isDark());
}

} // namespace orvanel
