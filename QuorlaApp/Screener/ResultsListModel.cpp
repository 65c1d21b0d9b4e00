/*
 * Exposes the model's filtered rows to a Qt list view, keeping only a row count and reading each
 * row's symbol, tooltip and ID from the model's filtered() list whenever the view asks. Model
 * changes are sorted into two kinds: inputs that change which rows exist trigger a reload, which
 * resets the view with a new count, while inputs that only change how rows look trigger a
 * dataChanged over the current rows. Both actions go through CoalescedRefresh handles, which the
 * connection lambda copies.
 */
#include "Screener/ResultsListModel.hpp"

#include "Screener/AssetRowPresentation.hpp"

#include "Widgets/CoalescedRefresh.hpp"

#include "Models/AppModel.hpp"

namespace orvanel {

ResultsListModel::ResultsListModel(AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {
    // Used for properties that can change the number or order of rows, so the view must be reset.
    const CoalescedRefresh reloadLater(this, [this] { reload(); });
    const CoalescedRefresh repaintLater(this, [this] {
        // With no rows, index(count_ - 1) would be index(-1), so the signal is skipped.
        if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
    });
    connect(&model_, &AppModel::changed, this, [reloadLater, repaintLater](AppModel::Property property) {
        using P = AppModel::Property;
        switch (property) {
        case P::screen: case P::category: case P::search: case P::direction: case P::patternRanking:
        case P::minimumAgreement: case P::strengthPeriod: case P::onlyWatchlist: case P::watchlist: case P::results:
            reloadLater();
            break;
        case P::selectedID: case P::rankChangePeriod: case P::forecast: case P::busy:
            repaintLater();
            break;
        default: break;
        }
    });
    // Load the count once now, since nothing is emitted until the model's first change.
    reload();
}

void ResultsListModel::reload() {
    // A full reset is used because count_ itself changes; row contents are never cached, so
    // nothing else needs updating.
    beginResetModel();
    count_ = static_cast<int>(model_.filtered().size());
    endResetModel();
}

int ResultsListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant ResultsListModel::data(const QModelIndex& index, int role) const {
    const auto& rows = model_.filtered();
    // count_ can be ahead of filtered() when the model has shrunk but the reload has not run yet,
    // so out-of-range rows return an empty value.
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return {};
    const auto& result = rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(result.asset().symbol);
    case Qt::ToolTipRole: return assetRowTooltip(result.asset());
    case AssetIDRole: return QString::fromStdString(result.id());
    default: return {};
    }
}

} // namespace orvanel
