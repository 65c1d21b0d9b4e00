/*
 * Loads the brand logo image once per process and paints it cropped into a rounded square. The
 * BrandLogo widget holds an optional image and fixes its own size to the requested side rounded
 * up. At each paint it hands paintBrandLogo a square centred in itself. The one-argument
 * constructor takes the shared image, while the other accepts any image or none.
 */
#include "Widgets/BrandLogo.hpp"

#include "Support/ResourceLocator.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvanel {

namespace BrandAssets {

const std::optional<QImage>& logo() {
    // The function-local static is initialised on the first call only, so a missing file is never
    // looked for again.
    static const std::optional<QImage> image = []() -> std::optional<QImage> {
        const auto file = quorla::ResourceLocator::appDirectory() / kLogoFileName;
        QImage loaded(QString::fromStdString(file.string()));
        // QImage stays null when the file is absent or cannot be decoded, and that becomes an
        // empty optional.
        if (loaded.isNull()) return std::nullopt;
        return loaded;
    }();
    return image;
}

} // namespace BrandAssets

void paintBrandLogo(QPainter& painter, const std::optional<QImage>& image, const QRectF& square) {
    if (!image || image->isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath tile;
    // The corners are 22% of the side: a 40-point square gets 8.8-point corners.
    const double radius = 0.22 * square.width();
    tile.addRoundedRect(square, radius, radius);
    painter.setClipPath(tile);
    // Fill the square keeping the aspect ratio, then enlarge 1.8 times about the centre: the picture's
    // margin falls outside the tile.
    const QSizeF filled = QSizeF(image->size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding) * 1.8;
    // For a 100×100 image in a 40×40 square, the expanded fit is 40×40 and the enlargement 72×72,
    // so the target starts 16 points above and left of the square.
    const QRectF target(square.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
    painter.drawImage(target, *image);
    painter.restore();
}

BrandLogo::BrandLogo(double size, QWidget* parent) : BrandLogo(size, BrandAssets::logo(), parent) {}

BrandLogo::BrandLogo(double size, std::optional<QImage> image, QWidget* parent)
    : QWidget(parent), size_(size), image_(std::move(image)) {
    // A fixed size keeps the widget's place in a layout even when there is no image to draw.
    setFixedSize(sizeHint());
}

QSize BrandLogo::sizeHint() const {
    // A fractional side rounds up: 31.5 gives a 32×32 widget.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void BrandLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBrandLogo(painter, image_, QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_));
}

} // namespace orvanel
