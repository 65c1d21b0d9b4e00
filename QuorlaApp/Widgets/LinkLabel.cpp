#include "Widgets/LinkLabel.hpp"

#include "Widgets/Palette.hpp"

#include <QDesktopServices>
#include <QMouseEvent>

namespace orvanel {

LinkLabel::LinkLabel(const QString& text, QUrl url, QWidget* parent)
    : DetailLabel(text, 10, QFont::Normal, Palette::mint, parent), url_(std::move(url)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(url_.toString());
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) QDesktopServices::openUrl(url_);
}

} // namespace orvanel
