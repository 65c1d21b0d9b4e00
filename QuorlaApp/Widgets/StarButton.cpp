/*
 * Paints a 14 by 14 star that fills its 12-point symbol box, outlined or filled depending on the
 * state the owner passes to setStarred.
 */
#include "Widgets/StarButton.hpp"

#include "Widgets/Palette.hpp"
#include "Widgets/SymbolImage.hpp"

#include <QPainter>

namespace orvanel {

StarButton::StarButton(QWidget* parent) : QAbstractButton(parent) {
    // The button does not toggle itself; its state changes only through setStarred.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(14, 14);
}

void StarButton::setStarred(bool starred) {
    starred_ = starred;
    // The accessible name is the same symbol name that paintEvent draws.
    setAccessibleName(starred ? QStringLiteral("star.fill") : QStringLiteral("star"));
    update();
}

void StarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SymbolImage::paint(painter, starred_ ? QStringLiteral("star.fill") : QStringLiteral("star"), QRectF(1, 1, 12, 12),
                       Palette::mint.resolve());
}

} // namespace orvanel
