#pragma once

#include "Widgets/ConfluenceDetail.hpp"

#include <QWidget>

#include <functional>
#include <string>

namespace orvanel {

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
