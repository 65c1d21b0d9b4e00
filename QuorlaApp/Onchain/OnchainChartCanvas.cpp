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
    // A long history makes a long list: it is made again only when the size changes.
    if (!items_ || itemsSize_ != size()) {
        items_ = drawing_(QSizeF(size()));
        itemsSize_ = size();
    }
    QPainter painter(this);
    paintChartDrawing(painter, *items_, AppearanceState::isDark());
}

} // namespace orvanel
