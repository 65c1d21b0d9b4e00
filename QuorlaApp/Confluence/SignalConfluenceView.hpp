#pragma once

#include "Widgets/AssetDetailPane.hpp"
#include "Widgets/RepeatingTask.hpp"

#ifndef Q_MOC_RUN
#include "Screening/ConfluenceResult.hpp"
#endif

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListView;
class QStackedWidget;
class QStringListModel;
class QToolButton;

namespace orvanel {

class AppModel;
class ChartPatternModel;
class PaintedText;
class ChipButton;
class SignalConfluenceModel;

// The Signal Confluence screen: filters and thresholds, the assets ranked by active tabs, and the selected
// asset's detail pane with its confluence evidence. While shown it keeps the chart patterns scanned and the
// rows rebuilt: at once, for every new asset revision, every 60 s and whenever a rebuild input changes.
class SignalConfluenceView : public QWidget {
    Q_OBJECT
public:
    static constexpr double refreshInterval = 60;

    SignalConfluenceView(AppModel& model, AssetDetailPaneMaker makeDetail, std::shared_ptr<TaskTimer> timer = {},
                         QWidget* parent = nullptr);

    const std::vector<quorla::ConfluenceResult>& shownRows() const { return rows_; }
    std::string selectedRowID() const;
    AssetDetailPane* detail() const { return detail_; }
    bool loading() const;
    QString footerText() const;
    QString emptyHint() const;
    QString conditionsText() const;
    void resetFilters();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildControls();
    void refreshAndRebuild();
    void refresh();
    void refreshControls();

    AppModel& model_;
    SignalConfluenceModel& store_;
    ChartPatternModel& technical_;
    AssetDetailPaneMaker makeDetail_;
    std::shared_ptr<TaskTimer> timer_;
    RepeatingTask loop_;
    std::vector<quorla::ConfluenceResult> rows_;
    QComboBox* market_ = nullptr;
    QComboBox* tabs_ = nullptr;
    QComboBox* stance_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* conditions_ = nullptr;
    std::vector<std::function<void()>> syncs_; // show the bound values
    QWidget* working_ = nullptr;
    QStringListModel* listModel_ = nullptr;
    QListView* list_ = nullptr;
    PaintedText* footer_ = nullptr;
    QStackedWidget* pane_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    PaintedText* emptyHint_ = nullptr;
    ChipButton* reset_ = nullptr;
    AssetDetailPane* detail_ = nullptr;
    std::string detailID_;
    QString detailKey_;
};

} // namespace orvanel
