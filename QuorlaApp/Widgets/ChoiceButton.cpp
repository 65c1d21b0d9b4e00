/*
 * Paints the frame shared by every choice button: a dimmed look when disabled and an optional
 * rounded background. Subclasses paint their content inside the padding.
 */
#include "Widgets/ChoiceButton.hpp"

#include <QPainter>
#include <QPainterPath>

namespace orvanel {

ChoiceButton::ChoiceButton(Look look, QWidget* parent) : QAbstractButton(parent), look_(look) {
    // A checkable button lets the checked state carry the current choice. Tab focus only keeps
    // clicks from taking focus.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
}

QSize ChoiceButton::sizeHint() const {
    const QSize content = contentSize();
    // Content of 40×14 with padding of 8 horizontally and 4 vertically gives a 56×22 hint.
    return {content.width() + look_.padding.left() + look_.padding.right(),
            content.height() + look_.padding.top() + look_.padding.bottom()};
}

void ChoiceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled buttons draw both background and content at 45% opacity.
    if (!isEnabled()) painter.setOpacity(0.45);
    if (const auto fill = background()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look_.cornerRadius, look_.cornerRadius);
        painter.fillPath(shape, fill->resolve());
    }
    paintContent(painter, QRectF(rect().marginsRemoved(look_.padding)), foreground().resolve());
}

} // namespace orvanel
