/*
 * Builds the application's default font at a pixel size, weight and letter spacing through
 * TextStyle.
 */
#include "Widgets/UiFont.hpp"

#include "Widgets/PaintedControls.hpp"

#include <QGuiApplication>

namespace orvanel {

QFont uiFont(int pixelSize, QFont::Weight weight, double letterSpacing) {
    return TextStyle{static_cast<double>(pixelSize), weight, letterSpacing}.font(QGuiApplication::font());
}

} // namespace orvanel
