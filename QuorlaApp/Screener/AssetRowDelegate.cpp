#include "Screener/AssetRowDelegate.hpp"

#include "Screener/AssetRowPresentation.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Screener/ResultsListModel.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/AssetIdentityIcon.hpp"
#include "Widgets/RankMovementBadge.hpp"
#include "Widgets/SymbolImage.hpp"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace orvanel {
namespace {

constexpr double kLeading = 15, kTrailing = 17, kSpacing = 8, kStar = 10, kIcon = 30;

const quorla::ScreenResult* rowResult(AppModel& model, const QModelIndex& index) {
    const auto& rows = model.filtered();
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return nullptr;
    return &rows[static_cast<std::size_t>(index.row())];
}

} // namespace

AssetRowDelegate::AssetRowDelegate(AppModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

QSize AssetRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight};
}

QRectF AssetRowDelegate::starRect(const QRectF& row) {
    return {row.left() + kLeading - 2, row.center().y() - kStar / 2 - 2, kStar + 4, kStar + 4};
}

QRectF AssetRowDelegate::badgeRect(const QRectF& row, double badgeWidth) {
    return {row.right() - kTrailing - badgeWidth, row.center().y() + 2, badgeWidth, 0};
}

void AssetRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* result = rowResult(model_, index);
    if (!result) return;
    const QRectF row = option.rect;
    const auto& asset = result->asset();
    const auto presentation =
        AssetRowPresentation::make(*result, AssetRowContext::of(model_), model_.score(*result));
    const auto* selected = model_.selected();
    const bool isSelected = selected && selected->id() == result->id();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isSelected) {
        painter->fillRect(row, Palette::selection.resolve(0.65));
        painter->fillRect(QRectF(row.left(), row.top(), 2, row.height()), Palette::mint.resolve());
    }
    painter->fillRect(QRectF(row.left() + 20, row.bottom() - 1, row.width() - 20, 1), Palette::line.resolve(0.6));

    // Star, badge, names.
    const bool starred = model_.watchlist().count(result->id()) > 0;
    SymbolImage::paint(*painter, starred ? QStringLiteral("star.fill") : QStringLiteral("star"),
                       QRectF(row.left() + kLeading, row.center().y() - kStar / 2, kStar, kStar),
                       starred ? Palette::amber.resolve() : Palette::muted.resolve(0.5));
    const double iconLeft = row.left() + kLeading + kStar + kSpacing;
    painter->save();
    painter->translate(iconLeft, row.center().y() - kIcon / 2);
    paintIconFace(*painter, chooseIconFace(QString::fromStdString(asset.symbol), asset.category), kIcon);
    painter->restore();

    const double namesLeft = iconLeft + kIcon + kSpacing;
    const double rightLeft = row.right() - kTrailing - rightColumnWidth;
    const double namesWidth = std::max(0.0, rightLeft - kSpacing - namesLeft);
    const QFont symbolFont = TextStyle{12, QFont::DemiBold}.font(option.font);
    const QFont nameFont = TextStyle{10, QFont::Normal}.font(option.font);
    const double symbolHeight = QFontMetricsF(symbolFont).height(), nameHeight = QFontMetricsF(nameFont).height();
    const double namesTop = row.center().y() - (symbolHeight + 4 + nameHeight) / 2;
    painter->setFont(symbolFont);
    painter->setPen(Palette::primaryText.resolve());
    painter->drawText(QRectF(namesLeft, namesTop, namesWidth, symbolHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(symbolFont).elidedText(QString::fromStdString(asset.symbol), Qt::ElideRight, namesWidth));
    painter->setFont(nameFont);
    painter->setPen(Palette::muted.resolve());
    painter->drawText(QRectF(namesLeft, namesTop + symbolHeight + 4, namesWidth, nameHeight),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(nameFont).elidedText(QString::fromStdString(asset.name), Qt::ElideRight, namesWidth));

    // Right column: the figure over its second line.
    const QFont primaryFont = TextStyle{12, QFont::Medium, 0, true}.font(option.font);
    const double primaryHeight = QFontMetricsF(primaryFont).height();
    QFont secondFont;
    double secondHeight = 0;
    std::optional<RankBadgeLayout> badge;
    using Second = AssetRowPresentation::SecondLine;
    switch (presentation.secondKind) {
    case Second::caption:
        secondFont = TextStyle{8, QFont::Normal}.font(option.font);
        secondHeight = QFontMetricsF(secondFont).height();
        break;
    case Second::compression:
        secondFont = TextStyle{7, QFont::Medium, 0.4}.font(option.font);
        secondHeight = QFontMetricsF(secondFont).height();
        break;
    case Second::rankBadge:
        secondFont = rankBadgeFont(option.font);
        badge.emplace(model_.relativeStrengthMovement(*result), secondFont);
        secondHeight = badge->height;
        break;
    case Second::none: break;
    }
    const double columnHeight = primaryHeight + (secondHeight > 0 ? 4 + secondHeight : 0);
    const double top = row.center().y() - columnHeight / 2;
    const QRectF column(rightLeft, top, rightColumnWidth, columnHeight);
    painter->setFont(primaryFont);
    painter->setPen(presentation.primaryColor.resolve());
    painter->drawText(QRectF(column.left(), top, column.width(), primaryHeight), Qt::AlignRight | Qt::AlignVCenter,
                      presentation.primary);
    const QRectF second(column.left(), top + primaryHeight + 4, column.width(), secondHeight);
    if (presentation.secondKind == Second::caption || presentation.secondKind == Second::compression) {
        painter->setFont(secondFont);
        painter->setPen(presentation.secondKind == Second::caption ? Palette::muted.resolve()
                                                                   : presentation.primaryColor.resolve(0.8));
        painter->drawText(second, Qt::AlignRight | Qt::AlignVCenter,
                          QFontMetricsF(secondFont).elidedText(presentation.second, Qt::ElideRight, second.width()));
    } else if (badge) {
        paintRankBadge(*painter, *badge, secondFont, QPointF(second.right() - badge->width, second.top()));
    }
    painter->restore();
}

bool AssetRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const auto* result = rowResult(model_, index);
    if (!result) return false;
    const std::string id = result->id(); // the row may be gone after the model changes
    if (starRect(option.rect).contains(mouse->position()))
        model_.toggleStar(id);
    else
        model_.setSelectedID(id);
    return true;
}

bool AssetRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    const auto* result = rowResult(model_, index);
    if (!result || !event) return false;
    QString tip = assetRowTooltip(result->asset());
    if (starRect(option.rect).contains(event->pos())) {
        tip = QStringLiteral("Toggle watchlist");
    } else if (model_.screen() == Screen::strength && !model_.agreementDirection() &&
               event->pos().x() > option.rect.right() - kTrailing - rightColumnWidth &&
               event->pos().y() > option.rect.center().y()) {
        tip = RankMovementText::help(model_.relativeStrengthMovement(*result));
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

} // namespace orvanel
