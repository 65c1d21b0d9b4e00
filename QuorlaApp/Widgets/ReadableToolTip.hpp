#pragma once

#include <QString>

class QApplication;

namespace orvanel {

// Tooltips at a readable width: a long plain text wraps into lines of about 360 points instead of
// running in one line as wide as the screen.
namespace ReadableToolTip {

inline constexpr int kWidth = 360;

// The tooltip for a plain text: the text itself when it fits one line of that width and cannot be
// taken for markup, else the same words as rich text that shows them as written and wraps at that width.
QString text(const QString& plain);

// Shows every widget's tooltip that way (an event filter on the application): tooltips are plain text,
// also where they carry a provider's or a file's words.
void installEverywhere(QApplication& application);

} // namespace ReadableToolTip

} // namespace orvanel
