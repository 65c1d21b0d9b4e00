/*
 * Registers itself as the desktop URL handler for one scheme on construction, records each URL
 * delivered to its open slot, and removes the handler on destruction.
 */
#include "UrlCatcher.hpp"

namespace orvanel::test {

UrlCatcher::UrlCatcher(QString scheme) : scheme_(std::move(scheme)) {
    QDesktopServices::setUrlHandler(scheme_, this, "open");
}

UrlCatcher::~UrlCatcher() { QDesktopServices::unsetUrlHandler(scheme_); }

void UrlCatcher::open(const QUrl& url) { opened.push_back(url); }

} // namespace orvanel::test
