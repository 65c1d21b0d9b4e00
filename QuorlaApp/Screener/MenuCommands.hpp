#pragma once

#include "Models/Screen.hpp"

#include <QKeySequence>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace orvanel {

class AppModel;

enum class MenuCommand { importPriceHistory, exportScreen, runScreen, alerts, checkForDataUpdates };

inline constexpr std::array kFileMenuCommands{MenuCommand::importPriceHistory, MenuCommand::exportScreen,
                                              MenuCommand::runScreen, MenuCommand::alerts,
                                              MenuCommand::checkForDataUpdates};

// What the commands act through; the window fills it from the model, the scene's client and the
// chart-pattern screen.
// An empty action leaves its command disabled.
struct MenuActions {
    std::function<void()> chooseCSV;
    std::function<void()> exportResults;
    std::function<void()> recompute;
    std::function<void()> forceChartPatternScan;
    std::function<void()> showAlerts;
    std::function<void()> syncSharedData;
    std::function<void()> checkForUpdates;
};

QString menuTitle(MenuCommand command);
QKeySequence menuShortcut(MenuCommand command);
// Whether this build can carry the command out; one it cannot is shown disabled with the reason.
bool available(MenuCommand command, const MenuActions& actions);
// "Run Screen" reads the screen once: a forced chart-pattern scan there, a rescreen everywhere else.
void perform(MenuCommand command, Screen screen, const MenuActions& actions);

// The created actions, so the owner can follow the updater's "can check" state.
struct InstalledMenus {
    QAction* checkForUpdates = nullptr;
};

// Puts "Check for Updates…" first in the application menu and adds the File and Appearance menus to the bar.
InstalledMenus installMenuCommands(QMenuBar& bar, QMenu& applicationMenu, AppModel& model, MenuActions actions);

} // namespace orvanel
