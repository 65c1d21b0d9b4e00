/*
 * Draws a separator 1 unit thick that stretches along its orientation and stays fixed across it,
 * filled in the palette's line colour resolved afresh on every paint.
 */
#include "Shell/Rule.hpp"

#include "Shell/Palette.hpp"

#include <QPainter>

namespace orvanel {

Rule::Rule(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Rule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::line.resolve());
}

} // namespace orvanel
