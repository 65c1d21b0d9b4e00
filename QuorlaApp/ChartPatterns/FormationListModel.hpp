#pragma once

#include <QAbstractListModel>

namespace orvanel {

class ChartPatternModel;

// The filtered formations as a list; rows are read from the model's cached list when drawn.
class FormationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { FormationIDRole = Qt::UserRole + 1 };

    explicit FormationListModel(ChartPatternModel& model, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    ChartPatternModel& patterns() const { return model_; }
    // Re-reads the list after one of its inputs changed.
    void reload();

private:
    ChartPatternModel& model_;
    int count_ = 0;
};

} // namespace orvanel
