/*
 * Supplies a UrlOpener that hands addresses to the desktop's default handler.
 */
#include "Widgets/UrlOpener.hpp"

#include <QDesktopServices>

namespace orvanel {

UrlOpener desktopUrlOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

} // namespace orvanel
