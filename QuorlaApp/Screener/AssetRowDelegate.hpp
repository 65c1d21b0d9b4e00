#pragma once

#include <QRectF>
#include <QStyledItemDelegate>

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

    static QRectF starRect(const QRectF& row);
    static QRectF badgeRect(const QRectF& row, double badgeWidth);

private:
    AppModel& model_;
};

} // namespace orvanel
