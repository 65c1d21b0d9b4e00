#pragma once

#include <QUrl>

#include <functional>

namespace orvanel {

// Opens an address with the user's default application; true when the desktop took it. Views take one so
// tests can watch what would open.
using UrlOpener = std::function<bool(const QUrl&)>;

UrlOpener desktopUrlOpener();

} // namespace orvanel
