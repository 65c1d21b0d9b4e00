/*
 * Presents the model's filtered formations to a list view while storing only a row count; each
 * data call reads its formation from the filtered list by row. A selection change only marks
 * existing rows changed, an elapsed change is ignored, and any other property resets the list;
 * both paths are coalesced.
 */
#include "ChartPatterns/FormationListModel.hpp"

#include "Widgets/CoalescedRefresh.hpp"

#include "Models/ChartPatternModel.hpp"

namespace orvanel {

FormationListModel::FormationListModel(ChartPatternModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {
    const CoalescedRefresh reloadLater(this, [this] { reload(); });
    const CoalescedRefresh repaintLater(this, [this] {
        // With no rows, index(count_ - 1) would be invalid, so nothing is emitted.
        if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
    });
    connect(&model_, &ChartPatternModel::changed, this, [reloadLater, repaintLater](ChartPatternModel::Property property) {
        // Selection only changes how rows look, so rows are marked changed instead of reset.
        if (property == ChartPatternModel::Property::selectedID)
            repaintLater();
        else if (property != ChartPatternModel::Property::elapsed)
            reloadLater();
    });
    reload();
}

void FormationListModel::reload() {
    // count_ changes between the begin and end of the reset, so views see the new count only
    // afterwards.
    beginResetModel();
    count_ = static_cast<int>(model_.filtered().size());
    endResetModel();
}

int FormationListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant FormationListModel::data(const QModelIndex& index, int role) const {
    const auto& rows = model_.filtered();
    // count_ can lag the filtered list until the coalesced reload runs, so rows past its end yield
    // an empty value.
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return {};
    const auto& pattern = *rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(pattern.assetID);
    case Qt::ToolTipRole: return QStringLiteral("Pattern event date, not the latest price date");
    case FormationIDRole: return QString::fromStdString(pattern.id);
    default: return {};
    }
}

} // namespace orvanel
