/*
 * Draws the accent-coloured focus ring and decides where and when it appears. `control` maps a
 * focused widget to the widget that should carry the ring, `shows` says whether a ring belongs on
 * it now, and `paint` strokes the ring around that control's rectangle. The functions share no
 * state. A caller resolves the control first, asks `shows`, and only then paints.
 */
#include "Widgets/FocusRing.hpp"

#include "Widgets/Palette.hpp"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace orvanel::FocusRing {

void paint(QPainter& painter, const QRectF& control, double radius) {
    constexpr double width = 2;
    // The pen is centred on the path, so the path sits half a pen width inside `kMargin`. With
    // `kMargin` 3 and width 2 the offset is 2, and the stroke covers 1 to 3 pixels outside the
    // control, which leaves a one-pixel gap.
    const double offset = kMargin - width / 2; // the ring's middle line
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::action.resolve(), width));
    // Growing the corner radius by the same offset keeps the ring concentric with the control's
    // corners; the default radius of 5 becomes 7.
    painter.drawRoundedRect(control.adjusted(-offset, -offset, offset, offset), radius + offset, radius + offset);
    painter.restore();
}

QWidget* control(QWidget* focusWidget) {
    if (!focusWidget || focusWidget->isWindow()) return nullptr;
    // A combo box or spin box passes focus to an inner text field, so the ring goes around the
    // whole box instead.
    if (QWidget* parent = focusWidget->parentWidget();
        parent && (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent)))
        return parent;
    return focusWidget;
}

bool shows(const QWidget& control, bool keyboardMovedFocus) {
    if (keyboardMovedFocus) return true;
    if (const auto* line = qobject_cast<const QLineEdit*>(&control)) return !line->isReadOnly();
    if (const auto* picker = qobject_cast<const QComboBox*>(&control)) return picker->isEditable();
    if (const auto* number = qobject_cast<const QAbstractSpinBox*>(&control)) return !number->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&control)) return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(&control)) return !rich->isReadOnly();
    return false;
}

} // namespace orvanel::FocusRing
