#pragma once

#include "Screener/AssetRowPresentation.hpp"
#include "Widgets/RankMovementBadge.hpp"

#include <QFont>
#include <QRectF>
#include <QStyledItemDelegate>

#include <optional>

namespace orvanel {

class AppModel;

// Paints one results row (star, identity badge, names, figure and its second line) and handles its
// clicks: the star toggles the watchlist, anywhere else selects the asset.
class AssetRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 52;
    static constexpr double rightColumnWidth = 94;

    explicit AssetRowDelegate(AppModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // What one row shows and where, as painted.
    struct RowLayout {
        AssetRowPresentation presentation;
        QFont symbolFont, nameFont, primaryFont, secondFont;
        QRectF symbolRect, nameRect;
        QString symbol, name;   // as shown: cut short with an ellipsis only when the line cannot hold them
        QRectF primaryRect, secondRect;
        std::optional<RankBadgeLayout> badge; // the rank tag, on Relative Strength
    };
    RowLayout layout(const QStyleOptionViewItem& option, const quorla::ScreenResult& result) const;

    // Where the symbol and the name go. Each line takes the width the figure column leaves beside it:
    // the symbol what the figure does not use, the name what the figure's second line does not use.
    struct NameLines {
        QRectF symbol;
        QRectF name;
    };
    static NameLines nameLines(const QRectF& row, double symbolHeight, double nameHeight, double primaryWidth,
                               double secondWidth);

    static QRectF starRect(const QRectF& row);

private:
    AppModel& model_;
};

} // namespace orvanel
