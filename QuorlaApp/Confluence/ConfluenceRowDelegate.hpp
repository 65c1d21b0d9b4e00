#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Screening/ConfluenceResult.hpp"
#endif

#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace orvanel {

class AppModel;
class SignalConfluenceModel;

// Paints one confluence row (symbol over stance word, active tabs of four) and selects it on a click.
class ConfluenceRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 70;

    // rows: the rows the list shows now; selected: the id of the highlighted row.
    ConfluenceRowDelegate(AppModel& model, SignalConfluenceModel& store,
                          std::function<const std::vector<quorla::ConfluenceResult>&()> rows,
                          std::function<std::string()> selected, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    AppModel& model_;
    SignalConfluenceModel& store_;
    std::function<const std::vector<quorla::ConfluenceResult>&()> rows_;
    std::function<std::string()> selected_;
};

} // namespace orvanel
