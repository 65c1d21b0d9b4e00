#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Screening/ConfluenceResult.hpp"
#endif

#include <QString>

#include <functional>
#include <string>

namespace orvanel {

// What the detail pane shows of one asset's confluence on the Signal Confluence screen.
struct ConfluenceDetail {
    quorla::ConfluenceResult result;
    QString context;         // formation timeframe and periods of the screen
    QString strengthContext; // the asset's return and rank comparison day
    std::function<void(const std::string& source)> openSource;
};

} // namespace orvanel
