#pragma once

#include "Widgets/ChartDrawing.hpp"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace orvanel {

// Paints the display list its drawing function makes for the canvas's current size. A long chart is
// made and painted into an image on the computing pool instead (its drawing function runs there, so it owns
// what it reads), kept while the size, pixel ratio and appearance stay; until that image arrives the
// canvas shows the pane's plain background, and an image for an earlier size or appearance is dropped.
class OnchainChartCanvas : public QWidget {
    Q_OBJECT
public:
    using Drawing = std::function<std::vector<ChartItem>(QSizeF size)>;

    OnchainChartCanvas(Drawing drawing, int height, bool inBackground, QWidget* parent = nullptr);
    ~OnchainChartCanvas() override;

    // A paint now shows the chart: it is drawn on the interface thread, or its image for the current size
    // and appearance has arrived.
    bool ready() const { return !inBackground_ || imageKey_ == key(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Key {
        QSize size;
        qreal pixelRatio = 1;
        QRgb background = 0;
        bool dark = false;
        friend bool operator==(const Key&, const Key&) = default;
    };
    Key key() const;
    void drawInBackground(const Key& key);

    Drawing drawing_;
    bool inBackground_ = false;
    std::optional<std::vector<ChartItem>> items_;
    QSize itemsSize_;
    QImage image_;
    std::optional<Key> imageKey_;
    std::optional<Key> drawingKey_;
    std::stop_source stop_;
};

} // namespace orvanel
