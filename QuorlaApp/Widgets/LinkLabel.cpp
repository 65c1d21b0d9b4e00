/*
 * A label that opens its URL with the desktop's default handler, either by mouse or by key once it
 * has Tab focus; the URL also serves as its tooltip.
 */
#include "Widgets/LinkLabel.hpp"

#include "Widgets/Palette.hpp"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>

namespace orvanel {

LinkLabel::LinkLabel(const QString& text, QUrl url, QWidget* parent)
    : DetailLabel(text, 10, QFont::Normal, Palette::mint, parent), url_(std::move(url)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(url_.toString());
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Opens only if the release lands inside the label, so pressing and then dragging off cancels
    // the click.
    if (rect().contains(event->position().toPoint())) QDesktopServices::openUrl(url_);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: QDesktopServices::openUrl(url_); break;
    // All other keys keep the base label's handling.
    default: DetailLabel::keyPressEvent(event);
    }
}

} // namespace orvanel
