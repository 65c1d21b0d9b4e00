#pragma once

#include <QStyledItemDelegate>

namespace orvanel {

class ChartPatternModel;

// Paints one formation row (identity icon, symbol, quality; kind; status, direction and event date) and
// selects the formation on a click.
class FormationRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 98;

    explicit FormationRowDelegate(ChartPatternModel& model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    ChartPatternModel& model_;
};

} // namespace orvanel
