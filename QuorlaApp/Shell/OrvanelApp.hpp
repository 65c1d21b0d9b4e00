#pragma once

#include "Shell/ContentView.hpp"
#include "Shell/UpdateController.hpp"

#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;

namespace quorla {
class ZervClient;
}

namespace orvanel {

class AppModel;
class AppUpdater;
class DesktopColorScheme;
class DialogFileChooser;
class SecretStore;
class SoftwareUpdateSettings;
class WindowTasks;
struct AppModelEnvironment;

// The windowed application: for the life of the process it holds the application model, the backend
// client and the software updater, opens the one main window and the settings window, keeps the
// appearance in step with the desktop, and while the main window shows keeps the shared history and
// the quotes fresh.
class OrvanelApp : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1500, 960};
    static constexpr QSize kMinimumSize{1200, 780};

    // The process's start: QApplication, the scene, the event loop. Returns the exit status.
    static int main(int argc, char** argv);
    // The same with the model's environment made by `environment` (once the application object exists).
    static int main(int argc, char** argv, const std::function<AppModelEnvironment()>& environment);
    // Names the process so QSettings and the version line find theirs.
    static void describeApplication();

    // The keyring keeps this computer's alerts key; the system keyring when none is given.
    OrvanelApp(AppModelEnvironment environment, UpdateController::Configuration updates,
               std::shared_ptr<quorla::ZervClient> client, std::shared_ptr<SecretStore> keyring = nullptr);
    ~OrvanelApp() override;

    AppModel& model() { return *model_; }
    AppUpdater& updater() { return *updater_; }
    WindowTasks& windowTasks() { return *tasks_; }
    QMainWindow& mainWindow() { return *window_; }
    ContentView& contentView() { return *contentView_; }
    // "Orvanel" in the menu bar: "Settings…" and "Quit Orvanel"; the menu commands add to it.
    QMenu& applicationMenu() { return *applicationMenu_; }
    // Opens (or brings forward) the settings window.
    void showSettings();
    // Brings the main window up at its default size, in front.
    void launch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installMenus();
    // "Check for Data Updates" and the header's update action: a sync the status line reports on.
    void checkSharedData();

    std::unique_ptr<DialogFileChooser> fileChooser_;
    std::unique_ptr<AppModel> model_;
    std::shared_ptr<quorla::ZervClient> client_;
    std::shared_ptr<SecretStore> keyring_;
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<DesktopColorScheme> desktopScheme_;
    std::unique_ptr<QMainWindow> window_;
    ContentView* contentView_ = nullptr;
    WindowTasks* tasks_ = nullptr;
    QMenu* applicationMenu_ = nullptr;
    QPointer<SoftwareUpdateSettings> settings_;
};

} // namespace orvanel
