/*
 * Builds the File and Appearance menus and a Check for Updates item in the application menu,
 * wiring each to a MenuActions callback or to AppModel. menuTitle, menuShortcut, perform and
 * available each switch on MenuCommand. A command left out of a switch gets an empty title, no
 * shortcut, does nothing and counts as unavailable. The lambdas capture the model by reference and
 * the actions by value, and they use the model as their connection context.
 */
#include "Screener/MenuCommands.hpp"

#include "Models/AppAppearance.hpp"
#include "Models/AppModel.hpp"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace orvanel {

// Reached only for a value outside the enum's cases.
QString menuTitle(MenuCommand command) {
    switch (command) {
    case MenuCommand::importPriceHistory: return QString::fromUtf8("Import Price History\u2026");
    case MenuCommand::exportScreen: return QString::fromUtf8("Export Screen\u2026");
    case MenuCommand::runScreen: return QStringLiteral("Run Screen");
    case MenuCommand::alerts: return QString::fromUtf8("Alerts\u2026");
    case MenuCommand::checkForDataUpdates: return QStringLiteral("Check for Data Updates");
    }
    return {};
}

// Only import, export and run have shortcuts; the rest get an empty sequence.
QKeySequence menuShortcut(MenuCommand command) {
    switch (command) {
    case MenuCommand::importPriceHistory: return QKeySequence(Qt::CTRL | Qt::Key_I);
    case MenuCommand::exportScreen: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
    case MenuCommand::runScreen: return QKeySequence(Qt::CTRL | Qt::Key_R);
    default: return {};
    }
}

// An empty callback is skipped, so triggering a command without one does nothing.
void perform(MenuCommand command, Screen screen, const MenuActions& actions) {
    const auto call = [](const std::function<void()>& action) {
        if (action) action();
    };
    switch (command) {
    case MenuCommand::importPriceHistory: call(actions.chooseCSV); break;
    case MenuCommand::exportScreen: call(actions.exportResults); break;
    case MenuCommand::runScreen:
        // The screen is the one current when the command fires: the chart-patterns screen forces a
        // scan, and every other screen recomputes.
        call(screen == Screen::chartPatterns ? actions.forceChartPatternScan : actions.recompute);
        break;
    case MenuCommand::alerts: call(actions.showAlerts); break;
    case MenuCommand::checkForDataUpdates: call(actions.syncSharedData); break;
    }
}

bool available(MenuCommand command, const MenuActions& actions) {
    switch (command) {
    case MenuCommand::importPriceHistory: return static_cast<bool>(actions.chooseCSV);
    case MenuCommand::exportScreen: return static_cast<bool>(actions.exportResults);
    // Run Screen counts as available when either of its two callbacks is set.
    case MenuCommand::runScreen: return actions.recompute || actions.forceChartPatternScan;
    case MenuCommand::alerts: return static_cast<bool>(actions.showAlerts);
    case MenuCommand::checkForDataUpdates: return static_cast<bool>(actions.syncSharedData);
    }
    return false;
}

InstalledMenus installMenuCommands(QMenuBar& bar, QMenu& applicationMenu, AppModel& model, MenuActions actions) {
    InstalledMenus installed;
    // The item goes to the top of the application menu with a separator before the existing items.
    // An empty menu gets it alone, with no separator.
    installed.checkForUpdates = new QAction(QString::fromUtf8("Check for Updates\u2026"), &applicationMenu);
    const auto existing = applicationMenu.actions();
    applicationMenu.insertAction(existing.isEmpty() ? nullptr : existing.front(), installed.checkForUpdates);
    if (!existing.isEmpty()) applicationMenu.insertSeparator(existing.front());
    installed.checkForUpdates->setEnabled(false); // until the updater says a check can start
    // The connection ends when the model is destroyed, because the model is its context object.
    QObject::connect(installed.checkForUpdates, &QAction::triggered, &model, [actions] {
        if (actions.checkForUpdates) actions.checkForUpdates();
    });

    QMenu* file = bar.addMenu(QStringLiteral("File"));
    file->setToolTipsVisible(true);
    // Alerts opens a new group, so the separator comes just before it.
    for (const auto command : kFileMenuCommands) {
        if (command == MenuCommand::alerts) file->addSeparator();
        QAction* action = file->addAction(menuTitle(command));
        action->setShortcut(menuShortcut(command));
        // The shortcut works from any window of the application, not only the one that owns the
        // menu bar.
        action->setShortcutContext(Qt::ApplicationShortcut);
        // A command that could not finish must not look as if it worked.
        if (!available(command, actions)) {
            action->setEnabled(false);
            action->setToolTip(QStringLiteral("Not available in this build yet."));
        }
        QObject::connect(action, &QAction::triggered, &model,
                         [&model, actions, command] { perform(command, model.screen(), actions); });
    }

    QMenu* appearance = bar.addMenu(QStringLiteral("Appearance"));
    // The group makes the appearance items exclusive, so only one is checked at a time.
    auto* group = new QActionGroup(appearance);
    for (const auto value : kAllAppearances) {
        const auto raw = rawValue(value);
        QString title = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
        // The title is the raw value with only its first character upper-cased.
        title[0] = title[0].toUpper();
        QAction* action = appearance->addAction(title);
        action->setCheckable(true);
        action->setChecked(model.appearance() == value);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, &model, [&model, value] { model.setAppearance(value); });
        // Keeps the check marks in step when the appearance changes elsewhere; other property
        // changes are ignored. The connection ends with the action.
        QObject::connect(&model, &AppModel::changed, action, [&model, action, value](AppModel::Property property) {
            if (property == AppModel::Property::appearance) action->setChecked(model.appearance() == value);
        });
    }
    return installed;
}

} // namespace orvanel
