/*
 * Drives the whole application window from start to finish under GoogleTest and QtTest. Each test
 * builds an OrvanelApp, or an AppModel with a content view, over a temporary data folder, usually
 * against a loopback backend and in-memory secrets. It then shows the window and pumps the event
 * loop with waitFor until the model reaches the state it checks. The helpers at the top find menu
 * actions and controls by their visible text, so the tests act through menus, clicks and keys the
 * way a user would. Many tests also save renders in light and dark appearance. The helpers near
 * the end walk each surface with Tab to check keyboard reach, and read every label to check that
 * no ampersand is taken as a shortcut mark.
 */
#include "Alerts/AlertsSheet.hpp"
#include "Alerts/AlertsView.hpp"
#include "ChartPatterns/ChartPatternControls.hpp"
#include "ChartPatterns/ChartPatternsView.hpp"
#include "ChartPatterns/FormationList.hpp"
#include "ChartPatterns/TechnicalPatternChart.hpp"
#include "ChartPatterns/TechnicalPatternDetail.hpp"
#include "Detail/AssetDetail.hpp"
#include "Detail/PatternMatchSection.hpp"
#include "Detail/ProjectionChart.hpp"
#include "Detail/MatchLegendButton.hpp"
#include "Detail/SelectedAssetDetail.hpp"
#include "Library/ImportSheet.hpp"
#include "Models/OnchainModel.hpp"
#include "Onchain/OnchainTokenList.hpp"
#include "Onchain/OnchainView.hpp"
#include "Models/AppModel.hpp"
#include "Screener/ResultsTable.hpp"
#include "Screener/ScreenerView.hpp"
#include "Screener/WindowTasks.hpp"
#include "Shell/AppUpdater.hpp"
#include "Shell/Footer.hpp"
#include "Shell/OrvanelApp.hpp"
#include "Shell/Sidebar.hpp"
#include "Shell/SoftwareUpdateSettings.hpp"

#include "Acquisition/ZervClient.hpp"

#include "App/EventLoop.hpp"
#include "App/MemorySecrets.hpp"
#include "App/PreparedChooser.hpp"
#include "ShellTestSupport.hpp"
#include "UrlCatcher.hpp"
#include "Widgets/FocusRing.hpp"
#include "Widgets/PaintedControls.hpp"

#include "Store/ProductConfiguration.hpp"
#include "Store/ArchiveTestSupport.hpp"
#include "support/LoopbackBackend.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QListView>
#include <QMainWindow>
#include <QDialog>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QAbstractSpinBox>
#include <QAbstractItemView>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <type_traits>

namespace orvanel {
namespace {

// Polls the event loop until the condition holds or the time runs out. It takes seconds and passes
// milliseconds, so the default of 60 becomes 60000. The result says whether the condition was met,
// and callers assert on it or deliberately ignore it.
bool waitFor(const std::function<bool()>& condition, int seconds = 60) {
    return test::processEventsUntil(condition, seconds * 1000);
}

// Searches every QMenu under the bar, in findChildren order, and returns the first action whose
// text matches exactly, including any ellipsis character. It returns nullptr when none matches, so
// callers assert before triggering.
QAction* menuAction(QMenuBar& bar, const QString& text) {
    for (auto* menu : bar.findChildren<QMenu*>())
        for (auto* action : menu->actions())
            if (action->text() == text) return action;
    return nullptr;
}

// A data folder of the test's own that starts from the built seed database, with no demo assets.
AppModelEnvironment seedEnvironment(const quorla::test::TempDir& root) {
    // Storage and legacy locations both sit under the test's temporary root, so each test starts
    // from a fresh folder.
    AppModelEnvironment environment;
    environment.locations.storage = root / "data";
    environment.locations.legacy = root / "legacy";
    // The shell tests point the resources at a folder of their own, so name the built seed directly.
    environment.seedDatabase = std::filesystem::path(ORVANEL_BUILD_DIR) / "resources/app/seed-history.sqlite";
    // An empty list keeps demo assets out, so only the seed's histories are screened.
    environment.makeDemoAssets = [] { return std::vector<quorla::Asset>{}; };
    environment.schedulerDisabled = true;
    return environment;
}

// The application over the seed, against a loopback backend, with its window shown.
struct SeededApplication {
    // These members are declared before app, so they are destroyed after it (members go in reverse
    // order). The app holds the backend's client and the address of the chooser.
    quorla::test::TempDir root;
    quorla::test::LoopbackBackend backend;
    test::PreparedChooser chooser;
    std::unique_ptr<OrvanelApp> app;

    SeededApplication() {
        // Called first so the test application exists before any widget is built.
        test::application();
        AppModelEnvironment environment = seedEnvironment(root);
        // The chooser is handed over by address and lives as long as this fixture. Tests set its
        // next path to answer the app's file panels.
        environment.fileChooser = &chooser;
        app = std::make_unique<OrvanelApp>(std::move(environment), UpdateController::Configuration{{}, "1.0", nullptr},
                                           backend.client(), std::make_shared<test::MemorySecrets>());
        // Showing the window starts the window tasks, as the first test checks; they drive the
        // sync and quote refresh.
        app->mainWindow().show();
    }
    ~SeededApplication() {
        // The app goes first, and the events its teardown posts are then drained while the backend
        // and temporary folder still exist.
        app.reset();
        test::processEvents();
    }
    // Waits for the start-up and its first screening run.
    bool screened() {
        auto& model = app->model();
        // Allows up to 180 seconds because the seed is screened for real. Requiring results, and
        // not just a model that is not busy, makes sure the first run has finished rather than not
        // yet begun.
        return waitFor([&] { return model.startupFinished() && !model.busy() && !model.results().empty(); }, 180);
    }
    // Waits for that and for the first shared-history sync.
    bool settled() { return screened() && waitFor([&] { return !app->model().sharedSyncing(); }); }
};

TEST(ApplicationScene, ShowingTheWindowSyncsAndRefreshesQuotesAndTheMenusAct) {
    test::application();
    quorla::test::TempDir root;
    quorla::test::LoopbackBackend backend;
    // A data folder with no screenable assets, so this test checks sync and menus without waiting
    // on a screening run.
    AppModelEnvironment environment = test::emptyScreenEnvironment(root);
    {
        OrvanelApp app(std::move(environment), {{}, "1.0", nullptr}, backend.client(),
                       std::make_shared<test::MemorySecrets>());
        // Window tasks follow the window's visibility: they are checked before show, after show,
        // and again after hide.
        EXPECT_FALSE(app.windowTasks().running());
        app.mainWindow().show(); // launch() also raises, which the offscreen platform cannot do
        EXPECT_TRUE(app.windowTasks().running());
        // The first sync and the first quote refresh start at once, not after a delay.
        ASSERT_TRUE(waitFor([&] { return backend.manifestRequests >= 1 && !app.model().sharedSyncing(); }));
        ASSERT_TRUE(waitFor([&] { return backend.quoteRequests >= 1; }));

        auto& bar = *app.mainWindow().menuBar();
        QAction* checkForUpdates = menuAction(bar, QString::fromUtf8("Check for Updates\u2026"));
        ASSERT_NE(checkForUpdates, nullptr);
        // Check for Updates must be the first entry of the application menu.
        EXPECT_EQ(app.applicationMenu().actions().front(), checkForUpdates);
        EXPECT_TRUE(checkForUpdates->isEnabled()); // without a feed a check says why it cannot run
        QAction* import = menuAction(bar, QString::fromUtf8("Import Price History\u2026"));
        ASSERT_NE(import, nullptr);
        EXPECT_TRUE(import->isEnabled());

        // "Alerts…" presents the sheet; closing it lowers the flag, so the command opens it again.
        QAction* alerts = menuAction(bar, QString::fromUtf8("Alerts\u2026"));
        ASSERT_NE(alerts, nullptr);
        alerts->trigger();
        test::processEvents();
        EXPECT_TRUE(app.model().showAlerts());
        // The sheet is found as a QDialog child of the content view. reject() below stands in for
        // the user closing it.
        auto* sheet = app.contentView().findChild<QDialog*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        sheet->reject();
        test::processEvents();
        EXPECT_FALSE(app.model().showAlerts());
        alerts->trigger();
        test::processEvents();
        EXPECT_TRUE(app.model().showAlerts());

        // "Check for Data Updates" starts one more sync through the same client.
        const int before = backend.manifestRequests;
        menuAction(bar, "Check for Data Updates")->trigger();
        ASSERT_TRUE(waitFor([&] { return backend.manifestRequests > before && !app.model().sharedSyncing(); }));

        // Hiding the window stops the window tasks again.
        app.mainWindow().hide();
        EXPECT_FALSE(app.windowTasks().running());
    }
    // Drains the events left by the destroyed app while root and backend are still alive.
    test::processEvents();
}

// Each "Check for Data Updates" says in the status line that it checks, then how the check ended and when.
TEST(ApplicationScene, EachDataUpdateCheckShowsInTheStatusLine) {
    test::application();
    quorla::test::TempDir root;
    quorla::test::LoopbackBackend backend;
    // A catalog error makes every sync fail, so each check must end with the failure message.
    backend.manifestError = "catalog_unavailable";
    OrvanelApp app(test::emptyScreenEnvironment(root), {{}, "1.0", nullptr}, backend.client(),
                   std::make_shared<test::MemorySecrets>());
    auto& model = app.model();
    app.mainWindow().show();
    // Waits out the start-up sync first, so its status messages are not recorded with the ones
    // under test.
    ASSERT_TRUE(waitFor([&] { return backend.manifestRequests >= 1 && !model.sharedSyncing() && !model.busy(); }));
    auto* footer = app.contentView().findChild<Footer*>();
    ASSERT_NE(footer, nullptr);
    std::vector<QString> shown;
    // Records the footer's message each time the model reports a status change. Using the footer
    // as context ties the connection's lifetime to it.
    QObject::connect(&model, &AppModel::changed, footer, [&](AppModel::Property property) {
        if (property == AppModel::Property::status) shown.push_back(footer->content().message);
    });
    QAction* check = menuAction(*app.mainWindow().menuBar(), "Check for Data Updates");
    ASSERT_NE(check, nullptr);
    // Matches a clock time to the second, such as 9:41:07, showing that the message says when the
    // check ended.
    const QRegularExpression toTheSecond(QStringLiteral("\\d:\\d\\d:\\d\\d"));
    // Two rounds show that every check, not only the first, writes both the checking notice and
    // the outcome.
    for (int time = 0; time < 2; ++time) {
        shown.clear();
        const int before = backend.manifestRequests;
        check->trigger();
        ASSERT_TRUE(waitFor([&] { return backend.manifestRequests > before && !model.sharedSyncing(); }));
        // At least two messages: the checking notice comes first and the outcome last, with
        // possibly others between them.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front(), QString::fromUtf8("Checking shared market history\u2026"));
        EXPECT_TRUE(shown.back().startsWith("Shared data update failed ")) << shown.back().toStdString();
        EXPECT_TRUE(shown.back().contains(toTheSecond)) << shown.back().toStdString();
    }
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        model.setAppearance(appearance);
        test::processEvents();
        // Saves the failed footer in each appearance as an image for inspection.
        test::saveRender(footer->grab().toImage(), "footer-check-failed-" + std::string(rawValue(appearance)) + ".png");
    }

    // Once the backend answers, the check reports what it found, also after the scan its update starts.
    backend.manifestError.reset();
    // Publishing one asset gives the next check something to bring in, which is where "1 updated"
    // in the status comes from.
    backend.publish(quorla::test::makeAsset(quorla::AssetClass::stocks, "SHARED",
                                            quorla::test::dailyBars("2024-01-01", 3)));
    shown.clear();
    check->trigger();
    // Also waits for busy to drop, because the update starts a scan and the final status must hold
    // after it.
    ASSERT_TRUE(waitFor([&] { return !model.sharedSyncing() && !model.busy(); }));
    EXPECT_EQ(shown.front(), QString::fromUtf8("Checking shared market history\u2026"));
    // After the scan, the status must be the model's daily status, so the check's report is what
    // remains shown.
    EXPECT_EQ(model.status(), model.dailyStatus());
    // rfind at position 0 tests that the status begins with the prefix; a result of 0 means a
    // match at the start.
    EXPECT_EQ(model.status().rfind("Shared data checked ", 0), 0u) << model.status();
    EXPECT_NE(model.status().find(" \u00b7 1 updated."), std::string::npos) << model.status();
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        model.setAppearance(appearance);
        test::processEvents();
        test::saveRender(footer->grab().toImage(), "footer-check-done-" + std::string(rawValue(appearance)) + ".png");
    }
}

// The control with that title (or, for a picker, that accessible name).
template <class Control>
Control* control(QWidget& root, const QString& title) {
    // The branch is chosen at compile time. A type derived from QAbstractButton (which includes
    // QCheckBox) is matched by its text, and any other type, such as QComboBox, by its accessible
    // name. The first match in findChildren order wins, and nullptr means none.
    for (auto* candidate : root.findChildren<Control*>()) {
        if constexpr (std::is_base_of_v<QAbstractButton, Control>) {
            if (candidate->text() == title) return candidate;
        } else if (candidate->accessibleName() == title) {
            return candidate;
        }
    }
    return nullptr;
}

// Presses the confirmation's button of that title.
void confirmWith(AlertsView& view, const QString& action) {
    // A failed ASSERT in a void helper returns only from this helper, so the test itself goes on.
    // The confirmation gets up to ten seconds to appear.
    ASSERT_TRUE(waitFor([&] { return view.confirmation() && view.confirmation()->isVisible(); }, 10));
    for (auto* button : view.confirmation()->buttons())
        if (button->text() == action) return button->click();
    // Reached only when no button of the confirmation carries the title.
    FAIL() << "no button " << action.toStdString();
}

// The alerts window as the application presents it, against the backend's alerts service.
TEST(ApplicationScene, AlertsConnectSaveDiscardAndDisconnect) {
    test::application();
    quorla::test::TempDir root;
    quorla::test::LoopbackBackend backend;
    AppModelEnvironment environment = test::emptyScreenEnvironment(root);
    // Collects the https URLs the app opens; the test reads them from opened.
    test::UrlCatcher browser("https");
    // The secrets store is kept outside the app, so the test can later read the device key the
    // alerts flow stored.
    const auto keyring = std::make_shared<test::MemorySecrets>();
    {
        OrvanelApp app(std::move(environment), {{}, "1.0", nullptr}, backend.client(), keyring);
        app.mainWindow().show();
        QAction* alertsCommand = menuAction(*app.mainWindow().menuBar(), QString::fromUtf8("Alerts\u2026"));
        ASSERT_NE(alertsCommand, nullptr);
        // Each call triggers the menu command, finds the sheet and waits up to 30 seconds for its
        // alerts model to be verified and idle. The wait's result is ignored, so callers assert on
        // the state themselves.
        const auto openSheet = [&]() -> AlertsSheet* {
            alertsCommand->trigger();
            test::processEvents();
            auto* sheet = app.contentView().findChild<AlertsSheet*>();
            if (sheet) waitFor([&] { return sheet->alerts().verified() && !sheet->alerts().busy(); }, 30);
            return sheet;
        };
        AlertsSheet* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        AlertsModel* alerts = &sheet->alerts();
        ASSERT_TRUE(alerts->verified());
        EXPECT_FALSE(alerts->connected());

        // Consent enables the link; the link goes to the browser; the poll sees Start pressed.
        auto* connect = control<ChipButton>(*sheet, "Connect Telegram");
        ASSERT_NE(connect, nullptr);
        // Disabled until the consent box is ticked.
        EXPECT_FALSE(connect->isEnabled());
        control<QCheckBox>(*sheet, "I agree to receive Orvanel alerts through Telegram.")->click();
        EXPECT_TRUE(connect->isEnabled());
        connect->click();
        ASSERT_TRUE(waitFor([&] { return browser.opened.size() == 1 && !alerts->busy(); }, 30));
        // The opened link must be the bot's start URL carrying exactly the code the backend issued
        // last.
        EXPECT_EQ(browser.opened.front().toString().toStdString(),
                  "https://t.me/" + std::string(quorla::ProductConfiguration::alertsBotHandle) +
                      "?start=" + backend.lastLinkCode());
        EXPECT_EQ(connect->text(), "Create a new Telegram link");
        // The backend marks that code as started, as if the user had pressed Start. The sheet then
        // sees the connection without any click.
        backend.pressStart(backend.lastLinkCode());
        ASSERT_TRUE(waitFor([&] { return alerts->connected(); }, 30));
        EXPECT_EQ(*alerts->notice(), "Telegram connected. Send /test to @" +
                                         std::string(quorla::ProductConfiguration::alertsBotHandle) +
                                         " to check delivery.");

        // A new daily limit is saved to this computer's account.
        auto* limit = control<QComboBox>(*sheet, "Daily limit");
        ASSERT_NE(limit, nullptr);
        // Emitting activated directly with index 4 stands for picking the fifth entry, which the
        // model stores as a daily limit of 5.
        emit limit->activated(4);
        EXPECT_EQ(alerts->preferences().dailyLimit, 5);
        auto* save = control<ChipButton>(*sheet, "Save preferences");
        ASSERT_TRUE(save->isEnabled());
        save->click();
        ASSERT_TRUE(waitFor([&] { return !alerts->busy() && alerts->notice() == "Alert preferences saved."; }, 30));
        // The device key stored in the secrets store identifies this computer's account at the
        // backend, whose stored preferences are then checked.
        const auto device = keyring->item(AlertsDeviceKey::service(), AlertsDeviceKey::kAccount);
        EXPECT_EQ(backend.account(device)->preferences.at("dailyLimit"), 5);

        // Escape with an unsaved edit asks first; discarding closes the window without saving.
        control<QCheckBox>(*sheet, "Pause Telegram alerts")->click();
        ASSERT_TRUE(alerts->dirty());
        // A plain close() must not drop the unsaved edit, so the sheet stays visible.
        sheet->close();
        EXPECT_TRUE(sheet->isVisible()) << "only the discard dialog drops an edit";
        // Escape brings up the discard confirmation instead.
        QTest::keyClick(sheet, Qt::Key_Escape);
        confirmWith(sheet->view(), "Discard changes");
        ASSERT_TRUE(waitFor([&] { return !app.model().showAlerts(); }, 10));
        test::processEvents();
        // The pause was discarded, so the backend's account never became paused.
        EXPECT_FALSE(backend.account(device)->paused);

        // Opened again: connected, and disconnecting returns the account to the unlinked state.
        sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        alerts = &sheet->alerts();
        ASSERT_TRUE(alerts->connected());
        // notice() is optional, and a sheet opened again starts with it empty.
        EXPECT_FALSE(alerts->notice()) << "a new window has no connection notice";
        control<ChipButton>(*sheet, QString::fromUtf8("Disconnect\u2026"))->click();
        confirmWith(sheet->view(), "Disconnect Telegram");
        // Waits for the reply and for the check that follows it, since verified is required too.
        ASSERT_TRUE(waitFor([&] { return !alerts->busy() && alerts->verified() && !alerts->connected(); }, 30));
        EXPECT_EQ(*alerts->notice(), "Telegram disconnected. Alerts are no longer sent to Telegram.");
        EXPECT_FALSE(backend.account(device)->connected);
        // With nothing unsaved, Escape closes the sheet without asking.
        QTest::keyClick(sheet, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !app.model().showAlerts(); }, 10));
    }
    test::processEvents();
}

// The Onchain Coins screen of the real application against the loopback backend: the feed's rows, and
// the first row's detail with its chart.
TEST(ApplicationScene, OnchainCoinsShowRowsAndTheSelectedTokensChart) {
    test::application();
    quorla::test::TempDir root;
    quorla::test::LoopbackBackend backend;
    {
        OrvanelApp app(test::emptyScreenEnvironment(root), {{}, "1.0", nullptr}, backend.client(),
                       std::make_shared<test::MemorySecrets>());
        app.mainWindow().show();
        // Switching to the onchain screen is what starts its loads.
        app.model().setScreen(Screen::onchain);
        ASSERT_TRUE(waitFor([&] { return !app.model().onchain().details().empty(); }));
        test::processEvents();
        // Exactly one report request and one detail request: the list, and the detail of its first
        // row.
        EXPECT_EQ(backend.onchainReportRequests, 1);
        EXPECT_EQ(backend.onchainDetailRequests, 1);
        auto* view = app.contentView().findChild<OnchainView*>();
        ASSERT_NE(view, nullptr);
        const auto& rows = view->findChild<OnchainTokenList*>()->rows();
        // The loopback backend's feed gives three rows.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_TRUE(app.model().onchain().details().contains(rows.front().id));
        for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            app.model().setAppearance(appearance);
            test::processEvents();
            test::saveRender(app.mainWindow().grab().toImage(),
                             "onchain-window-" + std::string(rawValue(appearance)) + ".png");
        }
        // Leaving the screen ends its loops; the model keeps what it loaded.
        app.model().setScreen(Screen::pattern);
        test::processEvents();
        // The view is torn down once another screen is shown.
        EXPECT_EQ(app.contentView().findChild<OnchainView*>(), nullptr);
        // report() is checked for truth: what was loaded stays in the model after the screen goes.
        EXPECT_TRUE(app.model().onchain().report());
    }
    test::processEvents();
}

// The window as the application builds it, over the shipped seed, screened for real.
TEST(ApplicationScene, SeedScreensShowRankedRowsAndTheSelectedAssetsDetail) {
    test::application();
    quorla::test::TempDir root;
    AppModelEnvironment environment = seedEnvironment(root);
    {
        // Builds the model and content view without OrvanelApp, so there is no menu bar and no
        // backend client.
        AppModel model(std::move(environment));
        QMainWindow window;
        auto* view = new ContentView(model);
        window.setCentralWidget(view);
        // Sized to the default, so every grab below must come out at kDefaultSize.
        window.resize(OrvanelApp::kDefaultSize);
        window.show();
        ASSERT_TRUE(waitFor([&] { return model.startupFinished() && !model.busy() && !model.results().empty(); }, 180));
        test::processEvents();

        auto* screener = view->findChild<ScreenerView*>();
        ASSERT_NE(screener, nullptr);
        // The screener view found once is used for all three screens, and its list must show as
        // many rows as filtered() holds on each.
        for (const Screen screen : {Screen::pattern, Screen::volatility, Screen::strength}) {
            model.setScreen(screen);
            test::processEvents();
            const auto& rows = model.filtered();
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(screener->resultsTable()->findChild<QListView*>()->model()->rowCount(),
                      static_cast<int>(rows.size()));
            // Selecting the top row is what brings up the detail pane checked below.
            model.setSelectedID(rows.front().id());
            test::processEvents();
            auto* pane = view->findChild<SelectedAssetDetail*>();
            ASSERT_NE(pane, nullptr);
            ASSERT_NE(pane->detail(), nullptr);
            EXPECT_TRUE(pane->isVisible());
            for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
                model.setAppearance(appearance);
                test::processEvents();
                const QImage image = window.grab().toImage();
                EXPECT_EQ(image.size(), OrvanelApp::kDefaultSize);
                test::saveRender(image, "seed-window-" + std::string(rawValue(screen)) + "-" +
                                            std::string(rawValue(appearance)) + ".png");
            }
        }
        // With no row to show there is no selected asset, and the placeholder comes back.
        model.setSearch("no-such-asset");
        test::processEvents();
        // The search matches nothing, so the screener shows its placeholder instead of a detail.
        EXPECT_TRUE(screener->detailPlaceholder()->isVisible());
    }
    test::processEvents();
}

// The real window over the seed data, menu bar included: at the default and the minimum size and in both
// appearances the selected asset's projection chart and its legend show without scrolling, and the
// overlay switch shows its edge.
TEST(ApplicationScene, SeedPatternMatchFitsTheWindowAtEverySize) {
    {
        // The fixture calls test::application itself and tears the app down when this block ends,
        // before the final processEvents.
        SeededApplication seeded;
        auto& app = *seeded.app;
        auto& model = app.model();
        auto& window = app.mainWindow();
        ASSERT_TRUE(seeded.settled());
        model.setScreen(Screen::pattern);
        test::processEvents();
        // Four rounds: the default and the minimum size, each in light and in dark.
        for (const QSize size : {OrvanelApp::kDefaultSize, OrvanelApp::kMinimumSize})
            for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
                const bool dark = appearance == AppAppearance::dark;
                model.setAppearance(appearance);
                window.resize(size);
                test::processEvents();
                // Processing twice gives a resize's layout pass and any work it posts a chance to
                // run before the grab.
                test::processEvents();
                const std::string name = "seed-pattern-" + std::to_string(size.width()) + "x" +
                                         std::to_string(size.height()) + (dark ? "-dark" : "-light");
                const QImage image = window.grab().toImage();
                test::saveRender(image, name + ".png");
                ASSERT_EQ(image.size(), size) << name;
                auto* pane = app.contentView().findChild<SelectedAssetDetail*>();
                ASSERT_NE(pane, nullptr);
                ASSERT_NE(pane->detail(), nullptr) << name;
                auto* detail = pane->detail();
                auto* section = detail->patternSection();
                ASSERT_NE(section, nullptr);
                ASSERT_NE(section->chart(), nullptr);
                ASSERT_FALSE(section->legendButtons().empty());
                const QRect viewport = detail->viewport()->rect();
                // Maps a widget's own rectangle into the detail's viewport coordinates, so
                // containment means it shows without scrolling.
                const auto inViewport = [&](const QWidget* widget) {
                    return QRect(widget->mapTo(detail->viewport(), QPoint(0, 0)), widget->size());
                };
                EXPECT_TRUE(viewport.contains(inViewport(section->chart()))) << name;
                EXPECT_TRUE(viewport.contains(inViewport(section->legend()))) << name;
                // The chart keeps its full height where the window has room for it.
                if (size == OrvanelApp::kDefaultSize) {
                    // Only at the default size must the chart height equal chartHeightFor of the
                    // pane height; at the minimum size it may be smaller.
                    EXPECT_EQ(section->chart()->height(), static_cast<int>(AssetDetail::chartHeightFor(pane->height())));
                }

                // The unchecked overlay box has an edge that stands out from the pane around it and from its
                // own inside.
                auto* box = section->overlayToggle();
                box->setChecked(false);
                test::processEvents();
                QStyleOptionButton option;
                option.initFrom(box);
                // The indicator's rectangle comes from the box's style and is moved into window
                // coordinates to line up with the window grab.
                const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                                            .translated(box->mapTo(&window, QPoint(0, 0)));
                const QImage unchecked = window.grab().toImage();
                // Lightness of the grabbed pixel at column x on the indicator's middle row.
                const auto lightness = [&](int x) { return unchecked.pixelColor(x, indicator.center().y()).lightness(); };
                int edge = 0;
                // For each of the indicator's three leftmost columns, the contrast is the smaller
                // of two differences: to a pixel three columns left of the indicator (the pane)
                // and to the indicator's centre (its inside). The best column must reach 40. For
                // example, 120 at the edge, 200 outside and 210 inside give min(80, 90) = 80.
                for (int x = indicator.left(); x <= indicator.left() + 2; ++x)
                    edge = std::max(edge, std::min(std::abs(lightness(x) - lightness(indicator.left() - 3)),
                                                   std::abs(lightness(x) - lightness(indicator.center().x()))));
                EXPECT_GE(edge, 40) << name;
                // Checks the box again after the measurement.
                box->setChecked(true);
            }
    }
    test::processEvents();
}

// A history imported from the menu while Pattern Match shows becomes the selection: once it is screened
// the list scrolls to its row and the pane shows its header.
TEST(ApplicationScene, SeedImportRevealsTheImportedRow) {
    {
        SeededApplication seeded;
        auto& app = *seeded.app;
        auto& model = app.model();
        auto& window = app.mainWindow();
        ASSERT_TRUE(seeded.screened());
        model.setScreen(Screen::pattern);
        test::processEvents();
        auto* list = app.contentView().findChild<ResultsTable*>()->list();
        // Starting at the top makes the later reveal an actual scroll.
        list->scrollToTop();

        // The prepared chooser answers the import's file panel with this CSV fixture.
        seeded.chooser.next = quorla::test::fixturePath("csv/TSLA_2017_yahoo-download.csv");
        menuAction(*window.menuBar(), QString::fromUtf8("Import Price History\u2026"))->trigger();
        test::processEvents();
        QPointer<ImportSheet> sheet(app.contentView().findChild<ImportSheet*>());
        ASSERT_TRUE(sheet);
        // Ctrl+A selects the proposed symbol so the typed ZIMP replaces it; Return submits the
        // sheet.
        QTest::keyClick(sheet->symbolField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sheet->symbolField(), QStringLiteral("ZIMP"));
        QTest::keyClick(sheet->symbolField(), Qt::Key_Return);
        const std::string imported = "Stocks:ZIMP";
        // The QPointer turns null once the sheet is deleted, so !sheet means the sheet went away.
        // The imported id joins the asset class and the symbol with a colon.
        ASSERT_TRUE(waitFor([&] { return !sheet && model.selectedID() == imported && !model.busy(); }, 180));
        test::processEvents();
        test::processEvents();

        const auto& rows = model.filtered();
        int row = -1;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id() == imported) row = static_cast<int>(i);
        ASSERT_GE(row, 0);
        const QRect rowRect = list->visualRect(list->model()->index(row, 0));
        // The row index times the row height exceeds the viewport height, so the row starts below
        // the first page and seeing it took a scroll.
        ASSERT_GT(row * rowRect.height(), list->viewport()->height()); // below the first page
        EXPECT_TRUE(list->viewport()->rect().contains(rowRect));
        EXPECT_EQ(list->currentIndex().row(), row);
        auto* pane = app.contentView().findChild<SelectedAssetDetail*>();
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->detail(), nullptr);
        EXPECT_EQ(pane->detail()->result().id(), imported);
        // The pane's own scroll stays at the top, so its header is what shows.
        EXPECT_EQ(pane->detail()->verticalScrollBar()->value(), 0);
    }
    test::processEvents();
}

// Chart Patterns in the application over a copy of the shipped seed: Ctrl+R scans again, a click on a
// formation shows its chart, and Export writes the list through the file panel.
TEST(ApplicationScene, SeedChartPatternsScanOnCtrlRAndExport) {
    test::application();
    quorla::test::TempDir root;
    quorla::test::LoopbackBackend backend;
    const auto seed = root / "seed-history.sqlite";
    // Works on a copy in the temporary folder rather than on the built seed file.
    std::filesystem::copy_file(std::filesystem::path(ORVANEL_BUILD_DIR) / "resources/app/seed-history.sqlite", seed);
    test::PreparedChooser chooser;
    AppModelEnvironment environment;
    environment.locations.storage = root / "data";
    environment.locations.legacy = root / "legacy";
    environment.seedDatabase = seed;
    environment.makeDemoAssets = [] { return std::vector<quorla::Asset>{}; };
    environment.schedulerDisabled = true;
    environment.fileChooser = &chooser;
    {
        OrvanelApp app(std::move(environment), {{}, "1.0", nullptr}, backend.client(),
                       std::make_shared<test::MemorySecrets>());
        auto& window = app.mainWindow();
        window.show();
        // Key clicks sent to the window need it active, hence the wait.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto& model = app.model();
        ASSERT_TRUE(waitFor([&] { return model.startupFinished() && !model.assets().empty(); }, 120));
        model.setScreen(Screen::chartPatterns);
        auto& technical = model.technical();
        ASSERT_TRUE(waitFor([&] { return !technical.busy() && !technical.scans().empty(); }, 120));
        test::processEvents();
        auto* view = app.contentView().findChild<ChartPatternsView*>();
        ASSERT_NE(view, nullptr);

        // The screen's own scan is not repeated for the same assets; Ctrl+R forces one.
        int scansStarted = 0;
        // Counts each time busy turns true, that is, each scan that starts.
        QObject::connect(&technical, &ChartPatternModel::changed, &window, [&](ChartPatternModel::Property property) {
            if (property == ChartPatternModel::Property::busy && technical.busy()) ++scansStarted;
        });
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        // Checked right after the key click, so the shortcut must start the scan during the click
        // itself, before any further event processing.
        EXPECT_EQ(scansStarted, 1);
        ASSERT_TRUE(waitFor([&] { return !technical.busy(); }, 120));
        test::processEvents();
        const auto rows = technical.filtered();
        ASSERT_GE(rows.size(), 2u);
        auto* list = view->formations()->list();
        EXPECT_EQ(list->model()->rowCount(), static_cast<int>(rows.size()));

        // A click on the second formation shows it with its chart.
        const QRect second = list->visualRect(list->model()->index(1, 0));
        // Clicks the centre of the second row's rectangle, selecting it as a user would.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        test::processEvents();
        ASSERT_NE(view->detail(), nullptr);
        EXPECT_EQ(view->detail()->pattern().id, rows[1]->id);
        EXPECT_FALSE(view->detail()->chart()->drawing().items.empty());
        test::saveRender(window.grab().toImage(), "seed-window-chart-patterns.png");

        // Export: the panel proposes the screen's file name and the file holds the list shown.
        chooser.nextSave = root / "patterns.csv";
        view->controls()->exportButton()->click();
        // The chooser records the file name the app proposed in its save panel.
        EXPECT_EQ(chooser.proposedName, "Orvanel-chart-patterns.csv");
        std::ifstream file(root / "patterns.csv", std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(file)), {});
        EXPECT_EQ(written, technical.csvContents());
        // One line per row plus a header, with every line ending in a newline: two rows give three
        // newlines.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), static_cast<long>(rows.size()) + 1);
    }
    test::processEvents();
}

// The text a user reads on a button or action: Qt takes a single "&" for the mark of a shortcut and
// does not show it, and shows "&&" as "&".
QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // On an ampersand the index moves to the next character, which is added as it is. A lone
        // ampersand at the end is dropped. For example, "A && B" becomes "A & B", and "&Save"
        // becomes "Save".
        if (text[i] == u'&' && ++i == text.size()) break;
        shown += text[i];
    }
    return shown;
}

// Every button, check box, tool button and action of the window on each screen, of each sheet and of the
// settings window shows its text as written: no "&" of a label is lost to a shortcut mark.
TEST(ApplicationScene, SeedEveryLabelShowsAsWritten) {
    test::application();
    quorla::test::TempDir root;
    quorla::test::LoopbackBackend backend;
    AppModelEnvironment environment = seedEnvironment(root);
    {
        OrvanelApp app(std::move(environment), {{}, "1.0", nullptr}, backend.client(),
                       std::make_shared<test::MemorySecrets>());
        auto& model = app.model();
        auto& window = app.mainWindow();
        window.show();
        ASSERT_TRUE(waitFor([&] { return model.startupFinished() && !model.busy() && !model.results().empty(); }, 180));
        ASSERT_TRUE(waitFor([&] { return !model.sharedSyncing(); }));

        QSet<QString> seen;
        // Compares the shown text with the written text in which only doubled ampersands collapse.
        // A single & in a label makes the two differ because shownText drops it.
        const auto walk = [&](const QWidget& root, const std::string& where) {
            QStringList texts;
            for (const auto* button : root.findChildren<QAbstractButton*>()) texts << button->text();
            for (const auto* action : root.findChildren<QAction*>()) texts << action->text();
            for (const QString& text : texts) {
                const QString shown = shownText(text);
                seen.insert(shown);
                EXPECT_EQ(shown, QString(text).replace("&&", "&")) << where << ": " << text.toStdString();
            }
        };
        // Opens a sheet, takes the last visible dialog among the window's children, walks it and
        // rejects it. The ASSERT returns only from this lambda.
        const auto walkSheet = [&](const std::function<void()>& open, const std::string& where) {
            open();
            test::processEvents();
            QDialog* sheet = nullptr;
            for (auto* dialog : window.findChildren<QDialog*>())
                if (dialog->isVisible()) sheet = dialog;
            ASSERT_NE(sheet, nullptr) << where;
            walk(*sheet, where);
            sheet->reject();
            test::processEvents();
        };

        // Workspace screens followed by library screens, as the sidebar lists them.
        std::vector<Screen> screens(SidebarRows::kWorkspace.begin(), SidebarRows::kWorkspace.end());
        screens.insert(screens.end(), SidebarRows::kLibrary.begin(), SidebarRows::kLibrary.end());
        for (const Screen screen : screens) {
            model.setScreen(screen);
            test::processEvents();
            // Chart Patterns needs a finished scan and a chosen formation before its detail and
            // share button exist.
            if (screen == Screen::chartPatterns) {
                auto& technical = model.technical();
                ASSERT_TRUE(waitFor([&] { return !technical.busy() && !technical.filtered().empty(); }, 120));
                test::processEvents();
                auto* view = app.contentView().findChild<ChartPatternsView*>();
                ASSERT_NE(view, nullptr);
                auto* list = view->formations()->list();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(list->model()->index(0, 0)).center());
                test::processEvents();
                ASSERT_NE(view->detail(), nullptr);
                walk(window, "chart patterns");
                walkSheet([&] { static_cast<QAbstractButton*>(view->detail()->shareButton())->click(); },
                          "chart patterns share sheet");
            } else {
                walk(window, std::string(rawValue(screen)));
            }
        }
        model.setScreen(Screen::pattern);
        test::processEvents();
        auto* pane = app.contentView().findChild<SelectedAssetDetail*>();
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->detail(), nullptr);
        walkSheet([&] { static_cast<QAbstractButton*>(pane->detail()->shareButton())->click(); }, "share sheet");
        walkSheet([&] { model.setShowImport(true); }, "import sheet");
        walkSheet([&] { model.setShowFeed(true); }, "feed sheet");
        walkSheet([&] { model.setShowYahoo(true); }, "yahoo sheet");
        walkSheet([&] { model.setShowAlerts(true); }, "alerts sheet");
        app.showSettings();
        // The settings window is a top-level widget, not a child of the main window, so it is
        // looked up among all top-level widgets.
        for (auto* widget : QApplication::topLevelWidgets())
            if (auto* settings = qobject_cast<SoftwareUpdateSettings*>(widget)) walk(*settings, "settings");

        // The walk reached the labels that once lost their "&".
        EXPECT_TRUE(seen.contains("Copy chart & open X"));
        EXPECT_TRUE(seen.contains("Pattern details & methodology"));
    }
    test::processEvents();
}

// Only editable line, plain-text and rich-text edits count as text boxes; read-only ones and every
// other widget give false.
bool isTextBox(const QWidget& widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&widget)) return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(&widget)) return !rich->isReadOnly();
    return false;
}

// Returns the current text of any of the three edit kinds and an empty string for anything else,
// so a change shows that a key was typed.
QString typedText(const QWidget& widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) return line->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&widget)) return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(&widget)) return rich->toPlainText();
    return {};
}

// A control that does something when clicked: a button, picker, list or text box, or a painted control
// that shows the pointing hand.
bool reactsToClick(const QWidget& widget) {
    // A widget that lets mouse events through cannot be clicked itself.
    if (widget.testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
    if (qobject_cast<const QScrollBar*>(&widget)) return false; // the pane under it scrolls by keys
    if (qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
        qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QAbstractItemView*>(&widget) ||
        isTextBox(widget))
        return true;
    // A painted control qualifies only when it has set its own cursor and that cursor is the
    // pointing hand.
    return widget.testAttribute(Qt::WA_SetCursor) && widget.cursor().shape() == Qt::PointingHandCursor;
}

// Names a widget for failure messages by class name and text. Button or label text replaces the
// accessible name, and when the result is empty the first 40 characters of the tool tip stand in.
QString describe(const QWidget& widget) {
    QString text = widget.accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) text = button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) text = label->text();
    if (text.isEmpty()) text = widget.toolTip().left(40);
    return QString::fromUtf8(widget.metaObject()->className()) + " \"" + text + "\"";
}

// Presses Tab from the window's focus until it comes round, and fails for each enabled control that
// reacts to a click and was never reached, and for each text box where Tab or Shift+Tab stays or types.
void walkWithTab(QWidget& window, const std::string& where) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << where;
    test::processEvents();
    // When nothing in this window has focus, one Tab puts it on the first control.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != &window)
        QTest::keyClick(&window, Qt::Key_Tab);
    QSet<QWidget*> reached;
    // The limit of 400 presses bounds the walk if the cycle never closes.
    for (int press = 0; press < 400; ++press) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << where << ": the focus left the window";
        ASSERT_EQ(focus->window(), &window) << where;
        // Each focused widget is counted by what FocusRing::control returns for it, so seeing the
        // same control twice means Tab has gone all the way round.
        QWidget* control = FocusRing::control(focus);
        if (reached.contains(control)) break; // round
        reached.insert(control);
        if (!isTextBox(*focus)) {
            QTest::keyClick(focus, Qt::Key_Tab);
            continue;
        }
        // For a text box, Shift+Tab and then Tab are tried from it, refocusing it first if the
        // earlier press moved away. Each press must leave, and neither may change its text.
        const QString typed = typedText(*focus);
        const std::pair<Qt::Key, Qt::KeyboardModifier> presses[] = {{Qt::Key_Backtab, Qt::ShiftModifier},
                                                                     {Qt::Key_Tab, Qt::NoModifier}};
        for (const auto& [key, modifiers] : presses) {
            if (QApplication::focusWidget() != focus) focus->setFocus(Qt::TabFocusReason);
            QTest::keyClick(focus, key, modifiers);
            EXPECT_NE(QApplication::focusWidget(), focus) << where << ": " << (modifiers ? "Shift+Tab" : "Tab")
                                                          << " stays in " << describe(*focus).toStdString();
            EXPECT_EQ(typedText(*focus), typed) << where << ": " << describe(*focus).toStdString();
        }
        // If focus is still on the text box after Tab, the walk cannot go on from it.
        if (QApplication::focusWidget() == focus) break; // a dead end
    }
    // Tab stops at the checked button of exclusive choices; the arrow keys move between them.
    const auto inReach = [&](QWidget* widget) {
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button || !button->group() || !button->group()->exclusive())
            return reached.contains(FocusRing::control(widget));
        const auto choices = button->group()->buttons();
        return std::any_of(choices.begin(), choices.end(),
                           [&](QAbstractButton* choice) { return reached.contains(choice); });
    };
    // Only visible, enabled widgets of this window that react to a click must have been reached.
    for (auto* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !widget->isVisible() || !widget->isEnabled() || !reactsToClick(*widget))
            continue;
        EXPECT_TRUE(inReach(widget))
            << where << ": Tab never reaches " << describe(*widget).toStdString();
    }
}

// Every window and sheet, walked with Tab only: each control a click would work reaches the keyboard,
// and no text box keeps the focus.
TEST(ApplicationScene, SeedTabReachesEveryControlOfEveryWindowAndSheet) {
    SeededApplication seeded;
    auto& app = *seeded.app;
    auto& model = app.model();
    auto& window = app.mainWindow();
    ASSERT_TRUE(seeded.settled());

    // Returns an opener that switches to that screen and gives the main window as the surface to
    // walk.
    const auto screen = [&](Screen shown) {
        return [&, shown]() -> QWidget* {
            model.setScreen(shown);
            test::processEvents();
            return &window;
        };
    };
    // Opens Chart Patterns, waits for formations, and clicks the first one when no detail shows
    // yet, so the detail's controls join the walk.
    const auto formation = [&]() -> ChartPatternsView* {
        model.setScreen(Screen::chartPatterns);
        EXPECT_TRUE(waitFor([&] { return !model.technical().busy() && !model.technical().filtered().empty(); }, 120));
        test::processEvents();
        auto* view = app.contentView().findChild<ChartPatternsView*>();
        if (view && !view->detail()) {
            auto* list = view->formations()->list();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(0, 0)).center());
            test::processEvents();
        }
        return view;
    };
    // First visible dialog under the main window, or nullptr when none shows.
    const auto shownSheet = [&]() -> QWidget* {
        test::processEvents();
        for (auto* dialog : window.findChildren<QDialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    };
    const auto detailShare = [&]() -> QWidget* {
        model.setScreen(Screen::pattern);
        test::processEvents();
        auto* detail = app.contentView().findChild<SelectedAssetDetail*>()->detail();
        static_cast<QAbstractButton*>(detail->shareButton())->click();
        return shownSheet();
    };
    // Builds an opener from an AppModel setter: it is called with true, and the dialog that then
    // shows is returned.
    const auto sheet = [&](void (AppModel::*show)(bool)) {
        return [&, show]() -> QWidget* {
            (model.*show)(true);
            return shownSheet();
        };
    };
    test::UrlCatcher telegram("https");
    const auto alertsWindow = [&]() -> AlertsSheet* {
        model.setShowAlerts(true);
        auto* alerts = app.contentView().findChild<AlertsSheet*>();
        if (alerts) waitFor([&] { return alerts->alerts().verified() && !alerts->alerts().busy(); }, 30);
        return alerts;
    };
    // Each entry pairs a surface's name with an opener that returns the widget to walk, or nullptr
    // when it did not appear.
    const std::vector<std::pair<std::string, std::function<QWidget*()>>> surfaces{
        {"Pattern Match", screen(Screen::pattern)},
        {"Chart Patterns", [&]() -> QWidget* { return formation() ? &window : nullptr; }},
        {"Vol Pinch", screen(Screen::volatility)},
        {"Relative Strength", screen(Screen::strength)},
        {"Onchain Coins", [&]() -> QWidget* {
             model.setScreen(Screen::onchain);
             return waitFor([&] { return !model.onchain().details().empty(); }) ? &window : nullptr;
         }},
        {"Signal Confluence", screen(Screen::confluence)},
        {"Data Library", screen(Screen::library)},
        {"Methodology", screen(Screen::methodology)},
        {"share sheet", detailShare},
        {"chart patterns share sheet", [&]() -> QWidget* {
             auto* view = formation();
             if (!view || !view->detail()) return nullptr;
             static_cast<QAbstractButton*>(view->detail()->shareButton())->click();
             return shownSheet();
         }},
        {"import sheet", sheet(&AppModel::setShowImport)},
        {"Alpha Vantage sheet", sheet(&AppModel::setShowFeed)},
        {"Yahoo sheet", sheet(&AppModel::setShowYahoo)},
        {"alerts window", alertsWindow},
        {"alerts window, connected", [&]() -> QWidget* {
             auto* sheet = alertsWindow();
             if (!sheet) return nullptr;
             auto& alerts = sheet->alerts();
             // Tick consent, then connect, so the link is opened and a code issued.
             control<QCheckBox>(*sheet, "I agree to receive Orvanel alerts through Telegram.")->click();
             control<ChipButton>(*sheet, "Connect Telegram")->click();
             waitFor([&] { return !telegram.opened.empty() && !alerts.busy(); }, 30);
             seeded.backend.pressStart(seeded.backend.lastLinkCode());
             emit qApp->applicationStateChanged(Qt::ApplicationActive); // back from Telegram: reload now
             return waitFor([&] { return alerts.connected() && !alerts.busy(); }, 30) ? sheet : nullptr;
         }},
        {"settings window", [&]() -> QWidget* {
             app.showSettings();
             for (auto* widget : QApplication::topLevelWidgets())
                 if (auto* settings = qobject_cast<SoftwareUpdateSettings*>(widget)) return settings;
             return nullptr;
         }},
    };
    // Surfaces are walked in list order. The main window stays open, and every other surface is
    // rejected or closed before the next opens, so shownSheet finds only the new one.
    for (const auto& [name, open] : surfaces) {
        QWidget* surface = open();
        ASSERT_NE(surface, nullptr) << name;
        walkWithTab(*surface, name);
        if (surface != &window) {
            if (auto* dialog = qobject_cast<QDialog*>(surface)) dialog->reject();
            else surface->close();
            test::processEvents();
        }
    }
}

} // namespace
} // namespace orvanel
