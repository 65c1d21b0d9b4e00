#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

class QPainter;

namespace orvanel {

namespace BrandAssets {
inline constexpr const char* kLogoFileName = "Logo.png";
// "Logo.png" of the application's resources, read once per process; empty when missing or unreadable.
const std::optional<QImage>& logo();
} // namespace BrandAssets

// The brand mark filling a square, its margin cropped, in a rounded tile. Nothing without an image.
void paintBrandLogo(QPainter& painter, const std::optional<QImage>& image, const QRectF& square);

// The brand logo at a square size; keeps its place and draws nothing when there is no logo.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(double size, QWidget* parent = nullptr);
    BrandLogo(double size, std::optional<QImage> image, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    std::optional<QImage> image_;
};

} // namespace orvanel
