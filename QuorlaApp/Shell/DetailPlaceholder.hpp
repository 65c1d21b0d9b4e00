#pragma once

#include <QWidget>

namespace orvanel {

// What the detail area shows when no asset is selected: a chart symbol over
// "Select an asset to explore its history.", centred, in the muted colour.
class DetailPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit DetailPlaceholder(QWidget* parent = nullptr);
    static constexpr const char* kText = "Select an asset to explore its history.";
};

} // namespace orvanel
