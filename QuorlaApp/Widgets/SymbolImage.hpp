#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace orvanel::SymbolImage {

// Our own small icon set, keyed by the symbol-image names the screens use ("star.fill", "drop.fill", …).
// A name without a drawing of its own gets a neutral placeholder so layouts never shift, and a warning.
void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);
bool hasDrawing(const QString& name);
QStringList knownNames(); // sorted

} // namespace orvanel::SymbolImage
