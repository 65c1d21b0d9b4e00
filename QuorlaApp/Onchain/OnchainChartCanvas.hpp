#pragma once

#include "Widgets/ChartDrawing.hpp"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace orvanel {

// Paints the display list its drawing function makes for the canvas's current size.
class OnchainChartCanvas : public QWidget {
public:
    using Drawing = std::function<std::vector<ChartItem>(QSizeF size)>;

    OnchainChartCanvas(Drawing drawing, int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Drawing drawing_;
    std::optional<std::vector<ChartItem>> items_;
    QSize itemsSize_;
};

} // namespace orvanel
