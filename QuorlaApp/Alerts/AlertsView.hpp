#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;

class QVBoxLayout;

namespace orvanel {

class AlertsModel;
class ChipButton;
class DetailLabel;
class TaskTimer;

// The alerts window's content, 650 × 750: header, error and notice lines, the Telegram and preferences
// panels, links and disclaimer, and the save bar. It shows the model's state, writes the user's edits
// into it and starts its operations; every text the model supplies is shown as plain text.
class AlertsView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{650, 750};

    // `dismiss` closes the window (Done, or "Discard changes"); empty where nothing can be closed. Without a
    // timer the refreshing state lasts on Qt timers.
    AlertsView(AlertsModel& alerts, std::function<void()> dismiss = {}, std::shared_ptr<TaskTimer> timer = {},
               QWidget* parent = nullptr);

    AlertsModel& alerts() const { return alerts_; }
    // Done: asks before dropping unsaved changes, else dismisses.
    void done();
    // The open confirmation, if any.
    QMessageBox* confirmation() const { return confirmation_; }
    // Refresh shows that it asked again until the reload ends, and for a moment at least.
    void refresh();
    static constexpr double kRefreshingAtLeast = 0.6;
    ChipButton* refreshButton() const { return refresh_; }

    // The options of the quality picker: 50, 55, … 100, then the current value when it is none of them.
    static std::vector<int> qualityOptions(int current);
    // Ticking appends the asset type; clearing removes every entry equal to it.
    static std::vector<std::string> toggledCategories(std::vector<std::string> categories, const std::string& category,
                                                      bool ticked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeTelegramPanel();
    QWidget* makePreferencesPanel();
    QWidget* makeLinks();
    QWidget* makeFooter();
    void sync();
    void syncPickers();
    void confirm(const QString& title, const QString& message, const QString& action, std::function<void()> confirmed);

    AlertsModel& alerts_;
    std::function<void()> dismiss_;
    std::shared_ptr<TaskTimer> timer_;
    QPointer<QMessageBox> confirmation_;
    bool refreshing_ = false;

    ChipButton* refresh_ = nullptr;
    DetailLabel* error_ = nullptr;
    DetailLabel* notice_ = nullptr;
    QWidget* telegram_ = nullptr;
    DetailLabel* connectedBadge_ = nullptr;
    QWidget* connectedPart_ = nullptr;
    QWidget* linkPart_ = nullptr;
    QCheckBox* consent_ = nullptr;
    ChipButton* connect_ = nullptr;
    ChipButton* disconnect_ = nullptr;
    QWidget* preferencesPanel_ = nullptr;
    QComboBox* direction_ = nullptr;
    QComboBox* dailyLimit_ = nullptr;
    QComboBox* quality_ = nullptr;
    std::vector<QCheckBox*> categories_;
    DetailLabel* noCategory_ = nullptr;
    QCheckBox* early_ = nullptr;
    QCheckBox* paused_ = nullptr;
    QWidget* saveBar_ = nullptr;
    QWidget* saveRule_ = nullptr;
    DetailLabel* saveCaption_ = nullptr;
    ChipButton* saveSpinner_ = nullptr;
    ChipButton* save_ = nullptr;
    QWidget* checking_ = nullptr;
};

} // namespace orvanel
