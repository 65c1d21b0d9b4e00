#include "Detail/AssetDetail.hpp"
#include "Detail/SelectedAssetDetail.hpp"
#include "Models/AppModel.hpp"
#include "Screener/ResultsTable.hpp"
#include "Screener/ScreenerView.hpp"
#include "Screener/WindowTasks.hpp"
#include "Shell/AppUpdater.hpp"
#include "Shell/OrvanelApp.hpp"

#include "Acquisition/ZervClient.hpp"

#include "App/EventLoop.hpp"
#include "App/MemorySecrets.hpp"
#include "ShellTestSupport.hpp"
#include "support/LoopbackBackend.hpp"

#include <QAction>
#include <QListView>
#include <QMainWindow>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <functional>

namespace orvanel {
namespace {

bool waitFor(const std::function<bool()>& condition, int seconds = 60) {
    return test::processEventsUntil(condition, seconds * 1000);
}

QAction* menuAction(QMenuBar& bar, const QString& text) {
    for (auto* menu : bar.findChildren<QMenu*>())
        for (auto* action : menu->actions())
            if (action->text() == text) return action;
    return nullptr;
}

TEST(ApplicationScene, ShowingTheWindowSyncsAndRefreshesQuotesAndTheMenusAct) {
    test::application();
    quorla::test::TempDir root;
    quorla::test::LoopbackBackend backend;
    AppModelEnvironment environment;
    environment.locations.storage = root / "data";
    environment.locations.legacy = root / "legacy";
    environment.screen = [](auto&&...) { return std::vector<quorla::ScreenResult>{}; };
    {
        OrvanelApp app(std::move(environment), {{}, "1.0", nullptr}, backend.client(),
                       std::make_shared<test::MemorySecrets>());
        EXPECT_FALSE(app.windowTasks().running());
        app.mainWindow().show(); // launch() also raises, which the offscreen platform cannot do
        EXPECT_TRUE(app.windowTasks().running());
        // The first sync and the first quote refresh start at once, not after a delay.
        ASSERT_TRUE(waitFor([&] { return backend.manifestRequests >= 1 && !app.model().sharedSyncing(); }));
        ASSERT_TRUE(waitFor([&] { return backend.quoteRequests >= 1; }));

        auto& bar = *app.mainWindow().menuBar();
        QAction* checkForUpdates = menuAction(bar, QString::fromUtf8("Check for Updates\u2026"));
        ASSERT_NE(checkForUpdates, nullptr);
        EXPECT_EQ(app.applicationMenu().actions().front(), checkForUpdates);
        EXPECT_FALSE(checkForUpdates->isEnabled()); // no feed, so no check can start
        // The import ends in its sheet: without one the command cannot finish and stays off.
        QAction* import = menuAction(bar, QString::fromUtf8("Import Price History\u2026"));
        ASSERT_NE(import, nullptr);
        EXPECT_EQ(import->isEnabled(), static_cast<bool>(defaultContentViewSlots().importSheet));

        // "Alerts…" presents the sheet; closing it lowers the flag, so the command opens it again.
        QAction* alerts = menuAction(bar, QString::fromUtf8("Alerts\u2026"));
        ASSERT_NE(alerts, nullptr);
        alerts->trigger();
        test::processEvents();
        EXPECT_TRUE(app.model().showAlerts());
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

        app.mainWindow().hide();
        EXPECT_FALSE(app.windowTasks().running());
    }
    test::processEvents();
}

// The window as the application builds it, over the shipped seed, screened for real.
TEST(ApplicationScene, SeedScreensShowRankedRowsAndTheSelectedAssetsDetail) {
    test::application();
    quorla::test::TempDir root;
    AppModelEnvironment environment;
    environment.locations.storage = root / "data";
    environment.locations.legacy = root / "legacy";
    // The shell tests point the resources at a folder of their own, so name the built seed directly.
    environment.seedDatabase = std::filesystem::path(ORVANEL_BUILD_DIR) / "resources/app/seed-history.sqlite";
    environment.makeDemoAssets = [] { return std::vector<quorla::Asset>{}; };
    environment.schedulerDisabled = true;
    {
        AppModel model(std::move(environment));
        QMainWindow window;
        auto* view = new ContentView(model);
        window.setCentralWidget(view);
        window.resize(OrvanelApp::kDefaultSize);
        window.show();
        ASSERT_TRUE(waitFor([&] { return model.startupFinished() && !model.busy() && !model.results().empty(); }, 180));
        test::processEvents();

        auto* screener = view->findChild<ScreenerView*>();
        ASSERT_NE(screener, nullptr);
        for (const Screen screen : {Screen::pattern, Screen::volatility, Screen::strength}) {
            model.setScreen(screen);
            test::processEvents();
            const auto& rows = model.filtered();
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(screener->resultsTable()->findChild<QListView*>()->model()->rowCount(),
                      static_cast<int>(rows.size()));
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
        EXPECT_TRUE(screener->detailPlaceholder()->isVisible());
    }
    test::processEvents();
}

} // namespace
} // namespace orvanel
