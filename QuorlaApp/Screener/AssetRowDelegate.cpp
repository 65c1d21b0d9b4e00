/*
 * Paints the results list rows and handles their clicks and tooltips, reading each row's result
 * from AppModel::filtered() by row number rather than through the item model's data. layout turns
 * an AssetRowPresentation into fonts, texts and rectangles. It places the right-hand figure column
 * first, then gives the symbol and name lines whatever width the figure and its second line leave.
 * paint draws that layout, and editorEvent and helpEvent share starRect, so the click area and the
 * tooltip area match where the star is drawn.
 */
#include "Screener/AssetRowDelegate.hpp"

#include "Screener/AssetRowPresentation.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Screener/ResultsListModel.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/AssetIdentityIcon.hpp"
#include "Widgets/RankMovementBadge.hpp"
#include "Widgets/ReadableToolTip.hpp"
#include "Widgets/SymbolImage.hpp"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace orvanel {
namespace {

// Horizontal layout in pixels: left margin, right margin, gap, star side and identity icon side.
// starRect, nameLines and paint all add these from the row's left edge, so changing one moves the
// star, icon and name lines together.
constexpr double kLeading = 15, kTrailing = 17, kSpacing = 8, kStar = 10, kIcon = 30;

// Returns null for an invalid index or a row past the end of filtered(), so an index the view
// holds for a shorter list reads nothing. The pointer is only good until filtered() changes.
const quorla::ScreenResult* rowResult(AppModel& model, const QModelIndex& index) {
    const auto& rows = model.filtered();
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return nullptr;
    return &rows[static_cast<std::size_t>(index.row())];
}

} // namespace

AssetRowDelegate::AssetRowDelegate(AppModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

// Every row is rowHeight (52) tall and as wide as the option rect; the index is not consulted.
QSize AssetRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight};
}

AssetRowDelegate::NameLines AssetRowDelegate::nameLines(const QRectF& row, double symbolHeight, double nameHeight,
                                                        double primaryWidth, double secondWidth) {
    // Names start after the margin, star, gap, icon and gap: 15 + 10 + 8 + 30 + 8 = 71 px from the
    // row's left edge.
    const double left = row.left() + kLeading + kStar + kSpacing + kIcon + kSpacing;
    const double right = row.right() - kTrailing;
    // The symbol and name are stacked with a 4 px gap, and the pair is centred vertically in the
    // row.
    const double top = row.center().y() - (symbolHeight + 4 + nameHeight) / 2;
    // A text width is capped at rightColumnWidth, then the gap and the left edge are taken off,
    // with a floor of 0. For a row from 0 to 400, right is 383. A 50 px figure leaves 383 - 50 - 8
    // - 71 = 254 px for the symbol, and no second line leaves 304 px for the name.
    const auto widthBeside = [&](double used) { return std::max(0.0, right - std::min(used, rightColumnWidth) - kSpacing - left); };
    return {QRectF(left, top, widthBeside(primaryWidth), symbolHeight),
            QRectF(left, top + symbolHeight + 4, widthBeside(secondWidth), nameHeight)};
}

QRectF AssetRowDelegate::starRect(const QRectF& row) {
    // The hit area is the 10 px star padded by 2 px on every side (14 x 14), around the spot where
    // paint draws the glyph.
    return {row.left() + kLeading - 2, row.center().y() - kStar / 2 - 2, kStar + 4, kStar + 4};
}

AssetRowDelegate::RowLayout AssetRowDelegate::layout(const QStyleOptionViewItem& option,
                                                    const quorla::ScreenResult& result) const {
    using Second = AssetRowPresentation::SecondLine;
    RowLayout layout;
    // The presentation decides the texts and colours; this method only measures and places them.
    layout.presentation = AssetRowPresentation::make(result, AssetRowContext::of(model_), model_.score(result));
    const auto& presentation = layout.presentation;
    layout.symbolFont = TextStyle{12, QFont::DemiBold}.font(option.font);
    layout.nameFont = TextStyle{10, QFont::Normal}.font(option.font);
    layout.primaryFont = TextStyle{12, QFont::Medium, 0, true}.font(option.font);

    // Right column: the figure over its second line.
    double secondHeight = 0, secondWidth = 0;
    // Caption and compression lines are plain text measured in their own font. The rank badge
    // brings its own size from RankBadgeLayout. For none, height and width stay 0.
    switch (presentation.secondKind) {
    case Second::caption:
    case Second::compression:
        layout.secondFont = presentation.secondKind == Second::caption ? TextStyle{8, QFont::Normal}.font(option.font)
                                                                        : TextStyle{7, QFont::Medium, 0.4}.font(option.font);
        secondHeight = QFontMetricsF(layout.secondFont).height();
        secondWidth = QFontMetricsF(layout.secondFont).horizontalAdvance(presentation.second);
        break;
    case Second::rankBadge:
        layout.secondFont = rankBadgeFont(option.font);
        layout.badge.emplace(model_.relativeStrengthMovement(result), layout.secondFont);
        secondHeight = layout.badge->height;
        secondWidth = layout.badge->width;
        break;
    case Second::none: break;
    }
    const QRectF row = option.rect;
    const double primaryHeight = QFontMetricsF(layout.primaryFont).height();
    // The 4 px gap counts only when there is a second line, so a lone figure is centred by itself.
    const double columnHeight = primaryHeight + (secondHeight > 0 ? 4 + secondHeight : 0);
    const double top = row.center().y() - columnHeight / 2;
    // The column has the fixed width rightColumnWidth against the right margin, whatever its texts
    // measure.
    const double columnLeft = row.right() - kTrailing - rightColumnWidth;
    layout.primaryRect = QRectF(columnLeft, top, rightColumnWidth, primaryHeight);
    layout.secondRect = QRectF(columnLeft, top + primaryHeight + 4, rightColumnWidth, secondHeight);

    // The name lines are sized from the measured widths, so a short figure leaves more room for
    // the symbol.
    const auto lines = nameLines(row, QFontMetricsF(layout.symbolFont).height(), QFontMetricsF(layout.nameFont).height(),
                                 QFontMetricsF(layout.primaryFont).horizontalAdvance(presentation.primary), secondWidth);
    layout.symbolRect = lines.symbol;
    layout.nameRect = lines.name;
    const auto& asset = result.asset();
    // Eliding to the final line widths makes RowLayout::symbol and name the exact strings paint
    // draws.
    layout.symbol = QFontMetricsF(layout.symbolFont)
                        .elidedText(QString::fromStdString(asset.symbol), Qt::ElideRight, lines.symbol.width());
    layout.name =
        QFontMetricsF(layout.nameFont).elidedText(QString::fromStdString(asset.name), Qt::ElideRight, lines.name.width());
    return layout;
}

void AssetRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A row with no result in filtered() is left unpainted.
    const auto* result = rowResult(model_, index);
    if (!result) return;
    using Second = AssetRowPresentation::SecondLine;
    const QRectF row = option.rect;
    const auto& asset = result->asset();
    // The layout is computed afresh on every paint; nothing is cached between calls.
    const auto shown = layout(option, *result);
    const auto& presentation = shown.presentation;
    const auto* selected = model_.selected();
    // Selection is matched by id, not by row, so the highlight follows the asset wherever its row
    // moves.
    const bool isSelected = selected && selected->id() == result->id();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isSelected) {
        painter->fillRect(row, Palette::selection.resolve(0.65));
        painter->fillRect(QRectF(row.left(), row.top(), 2, row.height()), Palette::mint.resolve());
    }
    // Separator 1 px high along the row's bottom edge, indented 20 px from the left.
    painter->fillRect(QRectF(row.left() + 20, row.bottom() - 1, row.width() - 20, 1), Palette::line.resolve(0.6));

    // Star, badge, names.
    const bool starred = model_.watchlist().count(result->id()) > 0;
    SymbolImage::paint(*painter, starred ? QStringLiteral("star.fill") : QStringLiteral("star"),
                       QRectF(row.left() + kLeading, row.center().y() - kStar / 2, kStar, kStar),
                       starred ? Palette::amber.resolve() : Palette::muted.resolve(0.5));
    const double iconLeft = row.left() + kLeading + kStar + kSpacing;
    // This nested save/restore undoes the translate, so the text below uses row coordinates again.
    // paintIconFace draws from the origin with side kIcon.
    painter->save();
    painter->translate(iconLeft, row.center().y() - kIcon / 2);
    paintIconFace(*painter, chooseIconFace(QString::fromStdString(asset.symbol), asset.category), kIcon);
    painter->restore();
    painter->setFont(shown.symbolFont);
    painter->setPen(Palette::primaryText.resolve());
    painter->drawText(shown.symbolRect, Qt::AlignLeft | Qt::AlignVCenter, shown.symbol);
    painter->setFont(shown.nameFont);
    painter->setPen(Palette::muted.resolve());
    painter->drawText(shown.nameRect, Qt::AlignLeft | Qt::AlignVCenter, shown.name);

    painter->setFont(shown.primaryFont);
    painter->setPen(presentation.primaryColor.resolve());
    painter->drawText(shown.primaryRect, Qt::AlignRight | Qt::AlignVCenter, presentation.primary);
    const QRectF& second = shown.secondRect;
    // The second line is elided again at paint time to the rect's width. A compression word takes
    // the figure's colour at 0.8, a caption the muted colour.
    if (presentation.secondKind == Second::caption || presentation.secondKind == Second::compression) {
        painter->setFont(shown.secondFont);
        painter->setPen(presentation.secondKind == Second::caption ? Palette::muted.resolve()
                                                                   : presentation.primaryColor.resolve(0.8));
        painter->drawText(second, Qt::AlignRight | Qt::AlignVCenter,
                          QFontMetricsF(shown.secondFont).elidedText(presentation.second, Qt::ElideRight, second.width()));
    } else if (shown.badge) {
        // The badge is right-aligned in the second rect by its own width.
        paintRankBadge(*painter, *shown.badge, shown.secondFont, QPointF(second.right() - shown.badge->width, second.top()));
    }
    painter->restore();
}

bool AssetRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    // Only a left-button release acts. Anything else returns false, so the view handles it.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const auto* result = rowResult(model_, index);
    if (!result) return false;
    const std::string id = result->id(); // the row may be gone after the model changes
    // This is the same star rect helpEvent uses, so the area whose tooltip reads "Toggle
    // watchlist" stars the asset. Any other point selects it. Returning true consumes the release.
    if (starRect(option.rect).contains(mouse->position()))
        model_.toggleStar(id);
    else
        model_.setSelectedID(id);
    return true;
}

bool AssetRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    const auto* result = rowResult(model_, index);
    // A null event or a stale index leaves the view's default handling.
    if (!result || !event) return false;
    QString tip = assetRowTooltip(result->asset());
    // The star area comes first. The lower half of the figure column on the strength screen
    // without an agreement direction is where the rank badge sits, so it explains the movement.
    // Everywhere else shows the asset's source, last date and currency.
    if (starRect(option.rect).contains(event->pos())) {
        tip = QStringLiteral("Toggle watchlist");
    } else if (model_.screen() == Screen::strength && !model_.agreementDirection() &&
               event->pos().x() > option.rect.right() - kTrailing - rightColumnWidth &&
               event->pos().y() > option.rect.center().y()) {
        tip = RankMovementText::help(model_.relativeStrengthMovement(*result));
    }
    // Returning true stops the view from showing a tooltip of its own.
    QToolTip::showText(event->globalPos(), ReadableToolTip::text(tip), view);
    return true;
}

} // namespace orvanel
