/*
 * Draws a button as nothing but its title text, sized to that text and painted in a colour that is
 * resolved again at each paint and faded while pressed.
 */
#include "Shell/TextButton.hpp"

#include <QPainter>

#include <cmath>

namespace orvanel {

TextButton::TextButton(const QString& title, QFont font, AdaptiveColor color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    setText(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Both the text advance and the height are rounded up, so the fixed size never cuts off part
    // of the last glyph or the descenders.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    QColor color = color_.resolve();
    // While the button is held down, the same resolved colour is drawn at 60 % opacity instead of
    // a different colour.
    if (isDown()) color.setAlphaF(0.6f);
    painter.setPen(color);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace orvanel
