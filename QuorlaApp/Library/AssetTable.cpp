/*
 * Paints the Data Library's asset table as a single custom widget: a rounded panel, a row of
 * column headings, then each exposed asset row read straight from the model at paint time. Columns
 * fixes the asset column at the left and the coverage and bar columns against the right edge,
 * leaving the source column whatever lies between. drawLine draws one elided, vertically centred
 * line; drawPair stacks two around a row's middle. assetsChanged must follow any change to the
 * model's list so that sizeHint, which grows with the row count, and the painting catch up.
 */
#include "Library/AssetTable.hpp"

#include "Library/LibraryTexts.hpp"
#include "Models/AppModel.hpp"
#include "Widgets/AssetIdentityIcon.hpp"
#include "Widgets/PaintedControls.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvanel {
namespace {

constexpr double kInset = 16;
constexpr double kGap = 12;
constexpr double kBadge = 30;

// Left edges and widths of the four columns; the source column takes what the others leave.
struct Columns {
    double assetX, assetWidth, sourceX, sourceWidth, coverageX, barsX;
    static constexpr double coverageWidth = 208, barsWidth = 86;

    // Example for a 600-point widget and a 208-point asset column: asset at 16, source at 236,
    // bars at 600-16-86 = 498, coverage at 498-12-208 = 278, leaving the source column 278-12-236
    // = 30 points.
    Columns(double width, double assetColumn) {
        assetX = kInset;
        assetWidth = assetColumn;
        sourceX = assetX + assetWidth + kGap;
        barsX = width - kInset - barsWidth;
        coverageX = barsX - kGap - coverageWidth;
        // On a narrow widget the source column shrinks to zero width rather than going negative;
        // the fixed columns then overlap it.
        sourceWidth = std::max(0.0, coverageX - kGap - sourceX);
    }
};

// Text wider than the box is cut with an ellipsis at the right, so a long value never runs into
// the next column.
void drawLine(QPainter& painter, const QString& text, const TextStyle& style, const QFont& base, AdaptiveColor color,
              const QRectF& box, Qt::Alignment alignment = Qt::AlignLeft) {
    const QFont font = style.font(base);
    painter.setFont(font);
    painter.setPen(color.resolve());
    painter.drawText(box, alignment | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

// Two lines stacked 4 points apart, centred on the row's middle.
void drawPair(QPainter& painter, const QFont& base, double x, double width, double middle, const QString& top,
              const TextStyle& topStyle, AdaptiveColor topColor, const QString& bottom, const TextStyle& bottomStyle) {
    const double topHeight = QFontMetricsF(topStyle.font(base)).height();
    const double bottomHeight = QFontMetricsF(bottomStyle.font(base)).height();
    // The pair's block is the two line heights plus the 4-point gap, and its top sits half that
    // block above the row's middle.
    const double y = middle - (topHeight + 4 + bottomHeight) / 2;
    drawLine(painter, top, topStyle, base, topColor, QRectF(x, y, width, topHeight));
    drawLine(painter, bottom, bottomStyle, base, Palette::muted, QRectF(x, y + topHeight + 4, width, bottomHeight));
}

} // namespace

AssetTable::AssetTable(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The vertical policy is fixed, so the table is always exactly as tall as sizeHint reports for
    // the current row count.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName("Assets");
}

void AssetTable::assetsChanged() {
    updateGeometry();
    update();
}

int AssetTable::rowCount() const { return static_cast<int>(model_.assets().size()); }

const quorla::Asset& AssetTable::rowAsset(int row) const { return model_.assets().at(static_cast<std::size_t>(row)); }

QSize AssetTable::sizeHint() const {
    const int count = rowCount();
    // With no assets the height is 43+95+1 = 139 for the empty notice; with three assets it is
    // 43+3*63+1 = 233.
    return {600, kHeaderHeight + (count == 0 ? kEmptyHeight : count * kRowHeight) + 1};
}

void AssetTable::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-point inset keeps the 1-point outline stroked at the end fully inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(shape, Palette::panel.resolve());
    // Clipping to the rounded shape keeps row rules and text from painting over the corners.
    painter.setClipPath(shape);

    const QFont base = font();
    const double width = this->width();
    // The headings use a 220-point asset column while the cells use 208, so the source heading
    // starts at 248 against the cells' 236.
    const Columns header(width, 220);
    const TextStyle headerStyle{9, QFont::Medium, 0.8};
    const double headerMiddle = kInset + QFontMetricsF(headerStyle.font(base)).height() / 2;
    const auto headerBox = [&](double x, double w) { return QRectF(x, headerMiddle - 10, w, 20); };
    drawLine(painter, "ASSET", headerStyle, base, Palette::muted, headerBox(header.assetX, header.assetWidth));
    drawLine(painter, "SOURCE / PRICE BASIS", headerStyle, base, Palette::muted,
             headerBox(header.sourceX, header.sourceWidth));
    drawLine(painter, "COVERAGE", headerStyle, base, Palette::muted,
             headerBox(header.coverageX, Columns::coverageWidth));
    drawLine(painter, "DAILY BARS", headerStyle, base, Palette::muted, headerBox(header.barsX, Columns::barsWidth),
             Qt::AlignRight);

    // With no rows, last below becomes -1, so the row loop draws nothing and only this notice
    // shows.
    if (rowCount() == 0) {
        drawLine(painter, "No imported assets yet. Connect a feed or import your first daily history.", {12}, base,
                 Palette::muted, QRectF(40, kHeaderHeight + 40, std::max(0.0, width - 80), 15));
    }
    // Only the rows the paint event exposes.
    const int first = std::max(0, (event->rect().top() - kHeaderHeight) / kRowHeight);
    // Integer division maps the exposed rectangle to row indices: a rectangle from 100 to 300
    // gives (100-43)/63 = 0 through (300-43)/63 = 4; a top inside the header is clamped to row 0.
    const int last = std::min(rowCount() - 1, (event->rect().bottom() - kHeaderHeight) / kRowHeight);
    const Columns cells(width, 208);
    for (int row = first; row <= last; ++row) {
        const auto& asset = rowAsset(row);
        const double top = kHeaderHeight + row * kRowHeight;
        // The middle is taken over the 62 points above the row's 1-point rule, that is 31 points
        // below its top.
        const double middle = top + (kRowHeight - 1) / 2.0;
        const QString symbol = QString::fromStdString(asset.symbol);

        // save and restore confine the translation to the badge, so later drawing keeps widget
        // coordinates.
        painter.save();
        painter.translate(cells.assetX, middle - kBadge / 2);
        paintIconFace(painter, chooseIconFace(symbol, asset.category), kBadge);
        painter.restore();
        // The asset class's raw value is a byte view, decoded as UTF-8 for the line under the
        // symbol.
        const auto category = quorla::rawValue(asset.category);
        drawPair(painter, base, cells.assetX + kBadge + 10, cells.assetWidth - kBadge - 10, middle, symbol,
                 {12, QFont::DemiBold}, Palette::primaryText,
                 QString::fromUtf8(category.data(), static_cast<int>(category.size())), {10});
        drawPair(painter, base, cells.sourceX, cells.sourceWidth, middle, QString::fromStdString(asset.source), {11},
                 Palette::primaryText, QString::fromStdString(asset.adjustment), {10});
        drawPair(painter, base, cells.coverageX, Columns::coverageWidth, middle, coverageRangeText(asset),
                 {10, QFont::Normal, 0, true}, Palette::primaryText, coverageYearsText(asset), {10});
        drawLine(painter, barCountText(asset.bars.size()), {11, QFont::Normal, 0, true}, base, Palette::primaryText,
                 QRectF(cells.barsX, middle - 10, Columns::barsWidth, 20), Qt::AlignRight);
        // Each row ends in a 1-point rule on its last pixel line, inside the row's 63 points.
        painter.fillRect(QRectF(0, top + kRowHeight - 1, width, 1), Palette::line.resolve());
    }

    // Clipping is switched off so the outline is stroked whole along the rounded edge.
    painter.setClipping(false);
    painter.setPen(QPen(Palette::line.resolve(), 1));
    painter.drawPath(shape);
}

} // namespace orvanel
