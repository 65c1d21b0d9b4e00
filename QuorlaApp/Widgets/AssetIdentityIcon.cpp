/*
 * Chooses and paints a rounded square icon for an asset. It uses a logo image when one exists for
 * the asset's category-and-symbol key. Otherwise a commodity gets a badge of label, optional
 * symbol image and tint, and any other asset gets initials or an index abbreviation.
 * chooseIconFace picks the face and paintIconFace draws it into a size-by-size box at the
 * painter's origin. AssetIdentityIcon picks the face again on every paint. Logo images load from
 * their files and stay in a process-wide cache that also counts file reads.
 */
#include "Widgets/AssetIdentityIcon.hpp"

#include "Widgets/SymbolImage.hpp"
#include "Widgets/SystemColors.hpp"

#include "Store/AssetLogos.hpp"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <array>

namespace orvanel {
namespace {

// One commodity symbol's badge: a short label, a symbol image name (empty for a text-only badge)
// and a tint.
struct BadgeRow {
    const char* symbol;
    const char* label;
    const char* image;
    AdaptiveColor color;
};

// Rows are searched in order by exact symbol; several symbols share one label, so a label does not
// identify a row.
const std::array kBadges{
    BadgeRow{"GC=F", "Au", "", SystemColors::orange},
    BadgeRow{"SI=F", "Ag", "", SystemColors::gray},
    BadgeRow{"HG=F", "Cu", "", SystemColors::orange},
    BadgeRow{"PL=F", "Pt", "", SystemColors::gray},
    BadgeRow{"PA=F", "Pd", "", SystemColors::purple},
    BadgeRow{"CL=F", "WTI", "drop.fill", SystemColors::brown},
    BadgeRow{"BZ=F", "Brent", "drop.fill", SystemColors::indigo},
    BadgeRow{"NG=F", "Gas", "flame.fill", SystemColors::blue},
    BadgeRow{"HO=F", "Heat", "flame.fill", SystemColors::orange},
    BadgeRow{"RB=F", "Fuel", "fuelpump.fill", SystemColors::red},
    BadgeRow{"ZC=F", "Corn", "leaf.fill", SystemColors::orange},
    BadgeRow{"ZW=F", "Wheat", "leaf.fill", SystemColors::brown},
    BadgeRow{"ZS=F", "Soy", "leaf.fill", SystemColors::green},
    BadgeRow{"ZM=F", "Soy", "leaf.fill", SystemColors::green},
    BadgeRow{"ZL=F", "Soy", "leaf.fill", SystemColors::green},
    BadgeRow{"KC=F", "Coffee", "cup.and.saucer.fill", SystemColors::brown},
    BadgeRow{"CT=F", "Cotton", "cloud.fill", Palette::teal},
    BadgeRow{"SB=F", "Sugar", "cube.fill", SystemColors::pink},
    BadgeRow{"CC=F", "Cocoa", "leaf.fill", SystemColors::brown},
    BadgeRow{"OJ=F", "OJ", "drop.fill", SystemColors::orange},
    BadgeRow{"LE=F", "Cattle", "", SystemColors::brown},
    BadgeRow{"GF=F", "Cattle", "", SystemColors::brown},
    BadgeRow{"HE=F", "Hogs", "", SystemColors::pink},
};

// Consulted only for the indexes category; an index missing here shows its whole symbol.
const std::array<std::pair<const char*, const char*>, 6> kIndexInitials{{
    {"SPX", "S&P"}, {"NDX", "NDX"}, {"DJI", "DJI"}, {"RUT", "R2K"}, {"IXIC", "IXIC"}, {"FTSE", "FTSE"}}};

// Counts grapheme boundaries so combined characters stay whole: "AAPL" with 3 gives "AAP", while
// text with fewer graphemes than count, including empty text, comes back unchanged.
QString firstGraphemes(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (taken < count && finder.toNextBoundary() != -1) ++taken;
    return taken < count ? text : text.left(finder.position());
}

// Only successful loads are inserted, so an asset whose file is missing or unreadable is looked up
// on disk again each time.
QHash<QString, QImage>& logoImages() {
    static QHash<QString, QImage> images;
    return images;
}

// Counts every attempt to read a logo file, failed ones included; readCount exposes it.
int filesRead = 0;

QPainterPath tile(double size) {
    QPainterPath path;
    // The corner radius is 23 % of the side, so a 40-pixel tile has corners of radius 9.2.
    path.addRoundedRect(QRectF(0, 0, size, size), 0.23 * size, 0.23 * size);
    return path;
}

// Text that shrinks down to 60 % of its size to fit on one line.
void drawFittedText(QPainter& painter, const QRectF& box, const QString& text, double pixelSize, Qt::Alignment align) {
    QFont font = painter.font();
    font.setBold(true);
    // Sizes are tried from 100 % downward in 5 % steps, and the first one whose width fits the box
    // is kept; the pixel size never drops below 1.
    for (double scale = 1.0; scale >= 0.6; scale -= 0.05) {
        font.setPixelSize(std::max(1, static_cast<int>(pixelSize * scale)));
        if (QFontMetricsF(font).horizontalAdvance(text) <= box.width()) break;
    }
    painter.setFont(font);
    // Eliding changes the text only when even the smallest size tried is still too wide.
    painter.drawText(box, align | Qt::TextSingleLine, QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

CommodityBadge commodityBadge(const QString& symbol) {
    for (const auto& row : kBadges)
        if (symbol == QLatin1String(row.symbol)) return {row.label, row.image, row.color};
    // An unknown commodity shows its own symbol with a generic box image in mint.
    return {symbol, "shippingbox.fill", Palette::mint};
}

QString assetInitials(const QString& symbol, quorla::AssetClass category) {
    if (category == quorla::AssetClass::indexes) {
        for (const auto& [index, text] : kIndexInitials)
            if (symbol == QLatin1String(index)) return text;
        return symbol;
    }
    // Every non-index asset shows at most three graphemes of its symbol.
    return firstGraphemes(symbol, 3);
}

namespace AssetLogoCache {

std::optional<QImage> image(const QString& assetID) {
    auto& images = logoImages();
    // A cache hit returns without reading the disk or counting a read.
    if (const auto it = images.constFind(assetID); it != images.constEnd()) return *it;
    const auto file = quorla::AssetLogos::url(assetID.toStdString());
    // With no logo file known for this id there is no logo, and nothing is cached.
    if (!file) return std::nullopt;
    ++filesRead;
    QImage loaded(QString::fromStdString(file->string()));
    if (loaded.isNull()) return std::nullopt;
    images.insert(assetID, loaded);
    return loaded;
}

int readCount() { return filesRead; }

} // namespace AssetLogoCache

IconFace chooseIconFace(const QString& symbol, quorla::AssetClass category) {
    // The key is the category's raw value, a colon and the symbol; the same key looks up both the
    // logo cache and the logo entries.
    const QString id = QString::fromUtf8(rawValue(category).data(), static_cast<int>(rawValue(category).size())) +
                       ':' + symbol;
    IconFace face;
    if (auto logo = AssetLogoCache::image(id)) {
        face.kind = IconFace::Kind::logo;
        face.logo = std::move(*logo);
        const auto& entries = quorla::AssetLogos::entries();
        const auto entry = entries.find(id.toStdString());
        // The tile is dark only when the logo's entry asks for it; a missing entry or an unset
        // flag gives white.
        face.darkBacking = entry != entries.end() && entry->second.needsDarkBackground.value_or(false);
        return face;
    }
    if (category == quorla::AssetClass::commodities) {
        const auto badge = commodityBadge(symbol);
        face.kind = IconFace::Kind::commodity;
        face.text = badge.label;
        face.symbolImage = badge.symbolImage;
        face.color = badge.color;
        return face;
    }
    face.kind = IconFace::Kind::initials;
    face.text = assetInitials(symbol, category);
    return face;
}

void paintIconFace(QPainter& painter, const IconFace& face, double size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath shape = tile(size);
    switch (face.kind) {
    case IconFace::Kind::logo: {
        painter.fillPath(shape, face.darkBacking ? QColor::fromRgbF(0.14f, 0.14f, 0.14f) : QColor(Qt::white));
        const double pad = 0.13 * size;
        const QRectF box(pad, pad, size - 2 * pad, size - 2 * pad);
        // The logo is fitted into a box inset 13 % on each side with its aspect kept. In a
        // 40-pixel tile that box is 29.6 square, so a 200×100 logo becomes 29.6×14.8, centred.
        const QSizeF fitted = QSizeF(face.logo.size()).scaled(box.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), face.logo);
        // A faint outline of 0.5 width in 8 % black is drawn around the tile after the logo.
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.08f), 0.5));
        painter.drawPath(shape);
        break;
    }
    case IconFace::Kind::commodity: {
        // The tile is filled with the badge colour resolved at 0.12, while the image and text use
        // the full colour.
        painter.fillPath(shape, face.color.resolve(0.12));
        painter.setPen(face.color.resolve());
        const QRectF inner(3, 3, size - 6, size - 6);
        if (!face.symbolImage.isEmpty()) {
            const double imageSize = 0.36 * size;
            const double textSize = 0.2 * size;
            const double top = inner.center().y() - (imageSize + textSize * 1.2) / 2;
            SymbolImage::paint(painter, face.symbolImage,
                               QRectF(inner.center().x() - imageSize / 2, top, imageSize, imageSize),
                               face.color.resolve());
            drawFittedText(painter, QRectF(inner.left(), top + imageSize, inner.width(), textSize * 1.2), face.text,
                           textSize, Qt::AlignHCenter | Qt::AlignTop);
        } else {
            // Without an image the label alone is drawn larger, at 43 % of the side.
            drawFittedText(painter, inner, face.text, 0.43 * size, Qt::AlignCenter);
        }
        break;
    }
    case IconFace::Kind::initials:
        painter.fillPath(shape, Palette::mint.resolve(0.1));
        painter.setPen(Palette::primaryText.resolve());
        // Initials use 29 % of the side inside a 3-pixel inset, on a light mint tile.
        drawFittedText(painter, QRectF(3, 3, size - 6, size - 6), face.text, 0.29 * size, Qt::AlignCenter);
        break;
    }
    painter.restore();
}

AssetIdentityIcon::AssetIdentityIcon(QString symbol, quorla::AssetClass category, double size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), category_(category), size_(size) {
    // The widget is fixed to the rounded-up side, so layouts cannot stretch or shrink the tile.
    setFixedSize(sizeHint());
    setAccessibleName(QString()); // decorative: the row beside it names the asset
}

void AssetIdentityIcon::setAsset(QString symbol, quorla::AssetClass category) {
    symbol_ = std::move(symbol);
    category_ = category;
    update();
}

QSize AssetIdentityIcon::sizeHint() const {
    // A size of 27.5 gives a 28×28 widget.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void AssetIdentityIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // This centres the tile when the widget is larger than size_; a 27.5 tile in a 28-pixel widget
    // shifts by 0.25 on each axis.
    const double offsetX = (width() - size_) / 2, offsetY = (height() - size_) / 2;
    painter.translate(offsetX, offsetY);
    // Choosing the face at each paint means setAsset needs only update(); repeat logo lookups come
    // from the cache.
    paintIconFace(painter, chooseIconFace(symbol_, category_), size_);
}

} // namespace orvanel
