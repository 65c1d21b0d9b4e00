#pragma once

#include "Models/AppAppearance.hpp"
#include "Models/OnchainModel.hpp"
#include "Models/Screen.hpp"

#include "Store/ChartScale.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace orvanel {

class FileChooser;

class AppModel;
class ContentView;

// What the application hands the main window; each may be absent (the command-line previews pass none).
struct ContentViewClosures {
    // Starts a shared-history sync and returns at once.
    std::function<void()> refreshData;
    // The onchain feed report and one token's detail.
    OnchainFeedFetcher onchainRequest;
    OnchainDetailFetcher onchainDetailRequest;
    // The window's file panels, for the share sheet's "Save image…".
    FileChooser* fileChooser = nullptr;
};

// The views that other parts of the application build for the main window. Each factory makes a new
// view parented by the caller; an empty one leaves a placeholder in its place.
struct ContentViewSlots {
    using Factory = std::function<QWidget*(ContentView& view)>;
    using SheetFactory = std::function<QDialog*(ContentView& view)>;

    Factory header;        // the row above every screen
    Factory screener;      // Pattern Match, Vol Pinch and Relative Strength share one screener
    Factory onchain;       // made afresh each time its screen is chosen, as are the four below
    Factory library;
    Factory methodology;
    Factory confluence;
    Factory chartPatterns;
    SheetFactory importSheet; // while AppModel::showImport
    SheetFactory feedSheet;   // while AppModel::showFeed
    SheetFactory yahooSheet;  // while AppModel::showYahoo
    SheetFactory alertsSheet; // while AppModel::showAlerts
};

class TaskTimer;

// The views this build fills (ContentViewSlots.cpp). The screens' scan loops read the given clock, else
// the wall clock.
ContentViewSlots defaultContentViewSlots(std::shared_ptr<TaskTimer> timer = {});

// Which slot shows a screen: the three list screens share the screener.
enum class ScreenContent { onchain, library, methodology, confluence, chartPatterns, screener };
ScreenContent screenContent(Screen screen);

// The main window's content: sidebar, a rule, and the main column of header, rule, screen and footer.
// It keeps the window's appearance and chart scale in step with the model, stores both in the settings,
// starts a screening run when the lookback, forecast or match pool changes, presents the sheets and
// shows the model's error in an alert.
class ContentView : public QWidget {
    Q_OBJECT
public:
    ContentView(AppModel& model, ContentViewClosures closures = {}, ContentViewSlots views = defaultContentViewSlots(),
                QWidget* parent = nullptr);
    ~ContentView() override;

    AppModel& model() const { return model_; }
    const ContentViewClosures& closures() const { return closures_; }
    QWidget* screenWidget() const { return screen_; }
    QMessageBox* errorAlert() const { return errorAlert_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void modelChanged(int property);
    void showScreen();
    void showError();
    void presentSheet(const ContentViewSlots::SheetFactory& factory, QPointer<QDialog>& sheet,
                      bool (AppModel::*flag)() const, void (AppModel::*setFlag)(bool));

    AppModel& model_;
    ContentViewClosures closures_;
    ContentViewSlots views_;
    QVBoxLayout* column_ = nullptr;
    QWidget* screen_ = nullptr;
    std::optional<ScreenContent> shownContent_;
    QPointer<QMessageBox> errorAlert_;
    QPointer<QDialog> importSheet_, feedSheet_, yahooSheet_, alertsSheet_;

    // The values the change handlers last saw: they act on changes, not on assignments of the same value.
    AppAppearance appearance_;
    quorla::ChartScale chartScale_;
    quorla::Horizon lookback_;
    quorla::Horizon forecast_;
    quorla::MatchScope matchScope_;
};

} // namespace orvanel
