#pragma once

#include <QString>

class QApplication;

namespace orvanel {

// Tooltips at a readable width: a long plain text wraps into lines of about 360 points instead of
// running in one line as wide as the screen.
namespace ReadableToolTip {

inline constexpr int kWidth = 360;

// The tooltip for a plain text: the text itself when it fits one line of that width, else the same
// words as rich text that wraps at it.
QString text(const QString& plain);

// Shows every widget's plain tooltip that way (an event filter on the application).
void installEverywhere(QApplication& application);

} // namespace ReadableToolTip

} // namespace orvanel
