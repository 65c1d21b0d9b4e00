#pragma once

#include <QWidget>

namespace orvanel {

// A one-point separator in the palette's line colour.
class Rule : public QWidget {
    Q_OBJECT
public:
    explicit Rule(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanel
