#include "Models/AppModel.hpp"
#include "Screener/WindowTasks.hpp"
#include "Shell/AppUpdater.hpp"
#include "Shell/OrvanelApp.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Support/CurlHttpClient.hpp"
#include "Support/Json.hpp"

#include "ShellTestSupport.hpp"
#include "support/LoopbackServer.hpp"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace orvanel {
namespace {

// Counts the backend calls the window's loops make; the shared archive is empty.
class CountingBackend {
public:
    CountingBackend() : server_(quorla::test::LoopbackServer::Scheme::https) {
        server_.server().Post(R"(/functions/v1/([a-z-]+))", [this](const httplib::Request& request,
                                                                   httplib::Response& response) {
            if (request.matches[1] == "zerv-quotes") {
                ++quoteRequests;
                response.set_content(R"({"quotes":[]})", "application/json");
            } else if (request.matches[1] == "zerv-device") {
                ++manifestRequests;
                response.set_content(R"({"version":1,"assets":[]})", "application/json");
            } else {
                response.status = 404;
            }
        });
        server_.start();
    }

    std::shared_ptr<quorla::ZervClient> client() const {
        auto http = std::make_shared<quorla::CurlHttpClient>(
            quorla::CurlHttpClient::Options{quorla::test::LoopbackServer::certificateFile()});
        auto client = std::make_shared<quorla::ZervClient>(quorla::ZervClient::Options{server_.url(), {}}, std::move(http));
        client->setCredential("sb_publishable_test");
        return client;
    }

    std::atomic<int> manifestRequests{0};
    std::atomic<int> quoteRequests{0};

private:
    quorla::test::LoopbackServer server_;
};

bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        test::processEvents();
        QThread::msleep(5);
    }
    return condition();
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
    CountingBackend backend;
    AppModelEnvironment environment;
    environment.locations.storage = root / "data";
    environment.locations.legacy = root / "legacy";
    environment.screen = [](auto&&...) { return std::vector<quorla::ScreenResult>{}; };
    {
        OrvanelApp app(std::move(environment), {{}, "1.0", nullptr}, backend.client());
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

} // namespace
} // namespace orvanel
