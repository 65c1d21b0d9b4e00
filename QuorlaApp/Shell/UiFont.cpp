/*
 * Builds a font from the application's default font with the given pixel size and weight, and
 * applies absolute letter spacing only when it is nonzero.
 */
#include "Shell/UiFont.hpp"

#include <QGuiApplication>

namespace orvanel {

QFont uiFont(int pixelSize, QFont::Weight weight, double letterSpacing) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

} // namespace orvanel
