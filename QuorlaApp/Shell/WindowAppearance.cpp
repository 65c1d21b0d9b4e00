/*
 * Sets the application palette for the current light or dark state, then asks every existing
 * widget to repaint.
 */
#include "Shell/WindowAppearance.hpp"

#include "Widgets/Palette.hpp"

#include <QApplication>
#include <QWidget>

namespace orvanel {

void applyAppearance() {
    QApplication::setPalette(standardPalette(AppearanceState::isDark()));
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

} // namespace orvanel
