#pragma once

#include "Widgets/ChartShareRequest.hpp"
#include "Widgets/RepeatingTask.hpp"

#include <QWidget>

#include <memory>
#include <string>

class QProgressBar;
class QStackedWidget;

namespace orvanel {

class AppModel;
class ChartPatternControls;
class ChartPatternModel;
class ChipButton;
class FormationList;
class PaintedText;
class TechnicalPatternDetail;

// The Chart Patterns screen: controls, the formation list beside the selected formation's detail, and a
// status line. While shown it asks for a scan when it appears, for every new asset revision and every
// 60 s; the model rescans only when the revision or the week changed.
class ChartPatternsView : public QWidget {
    Q_OBJECT
public:
    static constexpr double refreshInterval = 60;

    ChartPatternsView(AppModel& model, std::shared_ptr<TaskTimer> timer = {}, QWidget* parent = nullptr);

    ChartPatternControls* controls() const { return controls_; }
    FormationList* formations() const { return list_; }
    TechnicalPatternDetail* detail() const { return detail_; }
    bool showsEmptyState() const;
    QString statusText() const;
    QString emptyTitle() const;
    ChipButton* resetButton() const { return reset_; }
    QString emptyHint() const;
    // The window's share button for the formation chart of every detail pane.
    void setShareButtonMaker(ChartShareButtonMaker maker);
    // The formation chart's height for a working area this many points high.
    static double chartHeightFor(double workingHeight);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void requestScan();
    void refresh();
    void refreshDetail();

    AppModel& model_;
    ChartPatternModel& patterns_;
    std::shared_ptr<TaskTimer> timer_;
    RepeatingTask loop_;
    ChartPatternControls* controls_;
    FormationList* list_;
    QStackedWidget* pane_;
    QWidget* scanning_;
    QWidget* empty_;
    ChipButton* reset_;
    PaintedText* emptyHint_ = nullptr;
    TechnicalPatternDetail* detail_ = nullptr;
    ChartShareButtonMaker shareButtonMaker_;
    std::string detailID_;
    QWidget* workingArea_;
    QProgressBar* spinner_;
    PaintedText* status_;
    PaintedText* note_;
};

} // namespace orvanel
