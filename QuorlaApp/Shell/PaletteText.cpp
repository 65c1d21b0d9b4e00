/*
 * A single-line text widget painted in an adaptive colour. Its size hint is the text's full
 * advance and the font height, rounded up. A truncatable instance may shrink to zero width, and
 * painting then elides the text with a trailing ellipsis.
 */
#include "Shell/PaletteText.hpp"

#include <QPainter>

#include <cmath>

namespace orvanel {

PaletteText::PaletteText(QString text, QFont font, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PaletteText::setText(QString text) {
    // Unchanged text skips the layout pass and the repaint.
    if (text == text_) return;
    text_ = std::move(text);
    updateGeometry();
    update();
}

void PaletteText::setColor(AdaptiveColor color) {
    color_ = color;
    update();
}

void PaletteText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void PaletteText::setTruncatable(bool truncatable) {
    truncatable_ = truncatable;
    // Preferred lets the layout squeeze the widget below its hint. Fixed keeps it at the full text
    // width.
    setSizePolicy(truncatable ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

QSize PaletteText::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up so fractional widths keep the last pixel. An advance of 40.3 gives a width of 41.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), static_cast<int>(std::ceil(metrics.height()))};
}

QSize PaletteText::minimumSizeHint() const { return truncatable_ ? QSize(0, sizeHint().height()) : sizeHint(); }

void PaletteText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_.resolve());
    const QFontMetricsF metrics(font());
    painter.drawText(QRectF(rect()), alignment_ | Qt::TextSingleLine,
                     metrics.elidedText(text_, Qt::ElideRight, width()));
}

} // namespace orvanel
