#include "Onchain/OnchainChartCanvas.hpp"

#include "Models/Background.hpp"

#include <QPainter>

namespace orvanel {

namespace {

// The chart as the canvas would paint it: the display list over the background, in the pixel format of
// the window's backing store.
QImage chartImage(const std::vector<ChartItem>& items, QSize size, qreal pixelRatio, QColor background, bool dark) {
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(background);
    QPainter painter(&image);
    paintChartDrawing(painter, items, dark);
    return image;
}

} // namespace

OnchainChartCanvas::OnchainChartCanvas(Drawing drawing, int height, bool inBackground, QWidget* parent)
    : QWidget(parent), drawing_(std::move(drawing)), inBackground_(inBackground) {
    setFixedHeight(height);
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

OnchainChartCanvas::~OnchainChartCanvas() { stop_.request_stop(); }

OnchainChartCanvas::Key OnchainChartCanvas::key() const {
    return {size(), devicePixelRatioF(), palette().color(QPalette::Window).rgba(), AppearanceState::isDark()};
}

void OnchainChartCanvas::paintEvent(QPaintEvent*) {
    if (!inBackground_) {
        // The list is made again only when the size changes.
        if (!items_ || itemsSize_ != size()) {
            items_ = drawing_(QSizeF(size()));
            itemsSize_ = size();
        }
        QPainter painter(this);
        paintChartDrawing(painter, *items_, AppearanceState::isDark());
        return;
    }
    const Key current = key();
    if (imageKey_ != current) return drawInBackground(current);
    QPainter(this).drawImage(QPointF(0, 0), image_);
}

void OnchainChartCanvas::drawInBackground(const Key& key) {
    if (drawingKey_ == key) return;
    // The image being drawn is for another size or appearance: it stops and is dropped.
    stop_.request_stop();
    stop_ = std::stop_source();
    drawingKey_ = key;
    const std::stop_token stop = stop_.get_token();
    runInBackground(
        this,
        [drawing = drawing_, key, stop] {
            if (stop.stop_requested()) return QImage();
            const auto items = drawing(QSizeF(key.size));
            if (stop.stop_requested()) return QImage();
            return chartImage(items, key.size, key.pixelRatio, QColor::fromRgba(key.background), key.dark);
        },
        // Known by its own stop token, not its key: a stopped drawing of the same key as the current one
        // must not take the current one's place.
        [this, key, stop](Outcome<QImage>& outcome) {
            if (stop.stop_requested()) return;
            drawingKey_.reset();
            if (!outcome.ok() || outcome.get().isNull()) return;
            image_ = std::move(outcome.get());
            imageKey_ = key;
            update();
        });
}

} // namespace orvanel
