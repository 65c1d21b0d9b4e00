/*
 * A choice button whose content is its text, sized by the font's metrics and drawn centred in the
 * foreground colour the base class passes.
 */
#include "Widgets/TextChoiceButton.hpp"

#include <QPainter>

namespace orvanel {

TextChoiceButton::TextChoiceButton(const QString& text, Look look, QWidget* parent) : ChoiceButton(look, parent) {
    setText(text);
}

QSize TextChoiceButton::contentSize() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

void TextChoiceButton::paintContent(QPainter& painter, const QRectF& content, const QColor& foreground) {
    painter.setFont(font());
    painter.setPen(foreground);
    painter.drawText(content, Qt::AlignCenter, text());
}

} // namespace orvanel
