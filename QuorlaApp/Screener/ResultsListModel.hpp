#pragma once

#include <QAbstractListModel>

namespace orvanel {

class AppModel;

// The filtered, ranked rows of the model as a list; rows are read from the model's cached snapshot
// when drawn, so a long list costs only its visible rows.
class ResultsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { AssetIDRole = Qt::UserRole + 1 };

    explicit ResultsListModel(AppModel& model, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    AppModel& appModel() const { return model_; }

    // Re-reads the list after one of its inputs changed.
    void reload();

private:
    AppModel& model_;
    int count_ = 0;
};

} // namespace orvanel
