#pragma once

#include <QWidget>

class QListView;

namespace orvanel {

class ChartPatternModel;
class FormationListModel;
class PaintedText;

// The left column of the Chart Patterns screen: a header band, one row per filtered formation and a
// footer counting formations and assets.
class FormationList : public QWidget {
    Q_OBJECT
public:
    explicit FormationList(ChartPatternModel& model, QWidget* parent = nullptr);
    QListView* list() const { return list_; }
    QString footerText() const;

private:
    void refreshFooter();

    ChartPatternModel& model_;
    FormationListModel* listModel_;
    QListView* list_;
    PaintedText* patterns_;
    PaintedText* assets_;
};

} // namespace orvanel
