#pragma once

#include "Widgets/Palette.hpp"

#include "Store/AssetClass.hpp"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace orvanel {

// Which picture stands for an asset: its logo, a commodity badge, or its initials.
struct IconFace {
    enum class Kind { logo, commodity, initials };
    Kind kind = Kind::initials;
    QString text;            // badge label or initials
    QString symbolImage;     // badge symbol image name; empty for none
    AdaptiveColor color = Palette::mint;
    QImage logo;
    bool darkBacking = false;
};

struct CommodityBadge {
    QString label;
    QString symbolImage;
    AdaptiveColor color;
};

CommodityBadge commodityBadge(const QString& symbol);
// Initials: the index table's text, else the whole index symbol; else the first three characters.
QString assetInitials(const QString& symbol, quorla::AssetClass category);
IconFace chooseIconFace(const QString& symbol, quorla::AssetClass category);

// Logo images read so far, by asset id; misses and unreadable files are not remembered.
namespace AssetLogoCache {
std::optional<QImage> image(const QString& assetID);
int readCount(); // files read, for tests of the cache
} // namespace AssetLogoCache

// Draws one face into a size × size square at the painter's origin.
void paintIconFace(class QPainter& painter, const IconFace& face, double size);

class AssetIdentityIcon : public QWidget {
    Q_OBJECT
public:
    AssetIdentityIcon(QString symbol, quorla::AssetClass category, double size, QWidget* parent = nullptr);
    void setAsset(QString symbol, quorla::AssetClass category);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    quorla::AssetClass category_;
    double size_;
};

} // namespace orvanel
