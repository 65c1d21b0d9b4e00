#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace orvanel {

// The keyboard focus ring: a line in the accent colour just outside a control, one pixel clear of its
// edge so it shows on filled, outlined and plain controls alike.
namespace FocusRing {

// How far the ring reaches outside the control.
inline constexpr int kMargin = 3;

void paint(QPainter& painter, const QRectF& control, double radius = 5);

// The control a focus widget is part of: the picker or number field around its own text field.
QWidget* control(QWidget* focusWidget);

// Text fields show the ring whenever they hold the focus, as their caret does; other controls once the
// keyboard has moved the focus in their window, so a click alone leaves no ring behind.
bool shows(const QWidget& control, bool keyboardMovedFocus);

} // namespace FocusRing
} // namespace orvanel
