#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Screening/ConfluenceResult.hpp"
#endif

#include <QWidget>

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

// The overall stance with its tab count, the summary line, one card per source with its Open button,
// and a warning when directions conflict.
class ConfluenceEvidenceView : public QWidget {
    Q_OBJECT
public:
    explicit ConfluenceEvidenceView(ConfluenceDetail detail, QWidget* parent = nullptr);
    // "Open Vol Pinch ↗" and so on, in card order.
    QStringList openButtonTitles() const;
    void open(const std::string& source) const;

private:
    ConfluenceDetail detail_;
};

} // namespace orvanel
