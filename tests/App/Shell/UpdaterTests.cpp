/*
 * Tests the update check chain: version comparison and feed parsing, UpdateController against a
 * local HTTPS feed, the application's two check commands when no feed is configured, and
 * AppUpdater with its settings window. Feed serves a body and status from a loopback server, and
 * the test changes them between checks. configuration() points a controller at that server with a
 * curl client that trusts the test certificate. Asynchronous outcomes are awaited with QSignalSpy
 * or by pumping events until a message box shows, waiting up to ten seconds for the checks against
 * the local feed and five for the no-feed message.
 */
#include "Models/AppModel.hpp"
#include "Shell/AppUpdater.hpp"
#include "Shell/OrvanelApp.hpp"
#include "Shell/SoftwareUpdateSettings.hpp"
#include "Shell/UpdateController.hpp"
#include "Shell/UpdateFeed.hpp"

#include "Store/DataError.hpp"
#include "Support/CurlHttpClient.hpp"

#include "App/EventLoop.hpp"
#include "App/MemorySecrets.hpp"
#include "ShellTestSupport.hpp"
#include "support/LoopbackBackend.hpp"
#include "support/LoopbackServer.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvanel {
namespace {

// Versions compare part by part as numbers, so 0.10.0 beats 0.9.1, and a missing trailing part
// counts as zero, so 1.0 equals 1.0.0. Any valid candidate is newer than an empty or non-numeric
// current version. A malformed candidate, with a leading v, a trailing dot or nothing at all, is
// never newer.
TEST(UpdateFeed, VersionsCompareAsDottedNumbers) {
    const struct {
        const char* candidate;
        const char* current;
        bool newer;
    } table[] = {
        {"0.2.0", "0.1.0", true}, {"0.10.0", "0.9.1", true}, {"1.0", "1.0.0", false}, {"1.0.1", "1.0", true},
        {"0.1.0", "0.1.0", false}, {"0.0.9", "0.1", false}, {"0.2.0", "", true},    {"0.2.0", "dev", true},
        {"v0.2", "0.1", false},   {"0.2.", "0.1", false},  {"", "0.1", false},
    };
    for (const auto& row : table)
        EXPECT_EQ(isNewerVersion(row.candidate, row.current), row.newer) << row.candidate << " vs " << row.current;
}

TEST(UpdateFeed, Parsing) {
    // A valid feed is an object with a string version and an https download page, and both are
    // copied into the offer.
    const auto offer = parseUpdateFeed(R"({"version":"0.3.1","downloadPage":"https://orvanel.com/download"})");
    EXPECT_EQ(offer.version, "0.3.1");
    EXPECT_EQ(offer.downloadPage, "https://orvanel.com/download");
    // Each bad body breaks one rule: not an object, missing page, numeric or non-version version,
    // a non-https scheme, or an https page with no host. Each must throw DataError.
    for (const char* bad : {"", "[]", R"({"version":"0.3.1"})", R"({"version":3,"downloadPage":"https://a"})",
                            R"({"version":"0.3.1","downloadPage":"http://orvanel.com/download"})",
                            R"({"version":"0.3.1","downloadPage":"file:///etc/passwd"})",
                            R"({"version":"0.3.1","downloadPage":"https://"})",
                            R"({"version":"new","downloadPage":"https://orvanel.com"})"})
        EXPECT_THROW(parseUpdateFeed(bad), quorla::DataError) << bad;
}

// A feed on 127.0.0.1 over HTTPS with the test's own certificate.
struct Feed {
    // The server uses the test certificate, which configuration() hands to the curl client so
    // HTTPS verification succeeds.
    quorla::test::LoopbackServer server{quorla::test::LoopbackServer::Scheme::https};
    std::string body = R"({"version":"0.2.0","downloadPage":"https://orvanel.com/download"})";
    int status = 200;
    Feed() {
        // The handler reads status and body on every request, so changing them between checks
        // changes the next answer.
        server.server().Get("/appcast.json", [this](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, "application/json");
        });
        server.start();
    }
    // The default current version, 0.1.0, is older than the 0.2.0 served at first, so the first
    // check finds an update.
    UpdateController::Configuration configuration(std::string version = "0.1.0") {
        return {server.url("/appcast.json"), std::move(version),
                std::make_shared<quorla::CurlHttpClient>(
                    quorla::CurlHttpClient::Options{quorla::test::LoopbackServer::certificateFile()})};
    }
};

TEST(UpdateController, ReportsEveryOutcomeOfAUserCheck) {
    test::application();
    Feed feed;
    UpdateController controller(feed.configuration());
    // No check is possible before startUpdater, and none while another is running.
    EXPECT_FALSE(controller.canCheckForUpdates()) << "not before it starts";
    controller.startUpdater();
    EXPECT_TRUE(controller.canCheckForUpdates());

    QSignalSpy found(&controller, &UpdateController::updateFound);
    QSignalSpy none(&controller, &UpdateController::noUpdateFound);
    QSignalSpy failed(&controller, &UpdateController::checkFailed);
    controller.checkForUpdates();
    EXPECT_FALSE(controller.canCheckForUpdates()) << "one check at a time";
    ASSERT_TRUE(found.wait(10000));
    EXPECT_TRUE(controller.canCheckForUpdates());
    // The offer travels as the signal's first argument, wrapped in a QVariant.
    const auto offer = found.takeFirst().at(0).value<UpdateOffer>();
    EXPECT_EQ(offer.version, "0.2.0");
    EXPECT_EQ(offer.downloadPage, "https://orvanel.com/download");

    // Serving the current version gives noUpdateFound.
    feed.body = R"({"version":"0.1.0","downloadPage":"https://orvanel.com/download"})";
    controller.checkForUpdates();
    ASSERT_TRUE(none.wait(10000));

    // An HTTP error ends in checkFailed with the status in the text. No other updateFound came
    // after the one taken above.
    feed.status = 404;
    controller.checkForUpdates();
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.takeFirst().at(0).toString(), "The update feed answered with status 404.");
    EXPECT_EQ(found.size(), 0);
}

// The message box a check left open, if any.
QMessageBox* shownMessage() {
    // Top-level widgets are scanned because the box is parented to whichever window started the
    // check.
    for (auto* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
}

// In the application without a feed: the menu item and the settings window's button are enabled alike,
// a check from either ends in the failure with its reason over the window the user is in, and Escape
// closes the settings window.
TEST(AppUpdater, BothCheckCommandsAgreeAndEveryCheckEndsInAMessage) {
    test::application();
    quorla::test::TempDir root;
    quorla::test::LoopbackBackend backend;
    {
        // An empty feed address and no HTTP client: every check must end in the no-feed failure.
        OrvanelApp app(test::emptyScreenEnvironment(root), {{}, "1.0", nullptr}, backend.client(),
                       std::make_shared<test::MemorySecrets>());
        // The application menu's first action is the check command.
        QAction* menuItem = app.applicationMenu().actions().front();
        ASSERT_EQ(menuItem->text(), "Check for Updates\u2026");
        app.showSettings();
        SoftwareUpdateSettings* settings = nullptr;
        for (auto* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<SoftwareUpdateSettings*>(widget)) settings = found;
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        EXPECT_TRUE(menuItem->isEnabled());
        EXPECT_TRUE(settings->checkButton()->isEnabled());

        // check activates a window, runs one command there and expects the failure box over that
        // same window. Closing the box must leave both commands enabled again.
        const auto check = [&](QWidget* from, const std::function<void()>& ask) {
            from->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(from));
            ask();
            ASSERT_TRUE(test::processEventsUntil([] { return shownMessage() != nullptr; }, 5000)) << from;
            QMessageBox* box = shownMessage();
            EXPECT_EQ(box->parentWidget(), from);
            EXPECT_EQ(box->text(), "The update check did not complete.");
            EXPECT_EQ(box->informativeText(),
                      "This build of Orvanel has no update feed, so it cannot look for a newer version.");
            box->close();
            test::processEvents();
            EXPECT_EQ(shownMessage(), nullptr);
            EXPECT_TRUE(menuItem->isEnabled());
            EXPECT_TRUE(settings->checkButton()->isEnabled());
        };
        // First from the settings window's button, then from the menu with the main window active.
        check(settings, [&] { QTest::mouseClick(settings->checkButton(), Qt::LeftButton); });
        app.mainWindow().show();
        check(&app.mainWindow(), [&] { menuItem->trigger(); });

        settings->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        // Escape on the active settings window hides it.
        QTest::keyClick(settings, Qt::Key_Escape);
        test::processEvents();
        EXPECT_FALSE(settings->isVisible());
    }
    // Deferred deletes queued while the app was torn down run before the next test.
    test::processEvents();
}

TEST(AppUpdater, MirrorsTheControllerAndTheTogglesWriteIt) {
    test::application();
    // Choices stored by earlier runs are removed, so the updater reports the defaults: both
    // toggles on.
    QSettings().remove("SoftwareUpdate");
    Feed feed;
    AppUpdater updater(feed.configuration());
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_TRUE(updater.automaticallyChecks());
    EXPECT_TRUE(updater.automaticallyInstalls());

    SoftwareUpdateSettings settings(updater);
    settings.show();
    test::processEvents();
    // Once shown, the settings window is 430 pixels wide.
    EXPECT_EQ(settings.width(), 430);
    test::saveRender(settings.grab().toImage(), "software-update-settings.png");
    EXPECT_TRUE(settings.checkButton()->isEnabled());
    EXPECT_TRUE(settings.automaticInstallsToggle()->isEnabled());

    // Turning automatic checks off disables the second toggle and keeps its value.
    settings.automaticChecksToggle()->click();
    EXPECT_FALSE(updater.automaticallyChecks());
    EXPECT_FALSE(updater.controller().automaticallyChecksForUpdates());
    EXPECT_FALSE(settings.automaticInstallsToggle()->isEnabled());
    EXPECT_TRUE(settings.automaticInstallsToggle()->isChecked());
    settings.automaticChecksToggle()->click();
    EXPECT_TRUE(settings.automaticInstallsToggle()->isEnabled());
    settings.automaticInstallsToggle()->click();
    EXPECT_FALSE(updater.automaticallyInstalls());
    // The install toggle is stored under SoftwareUpdate/automaticallyDownloads.
    EXPECT_FALSE(QSettings().value("SoftwareUpdate/automaticallyDownloads").toBool());

    // A toggle that cannot be saved holds for the session, and the controller says why.
    {
        quorla::test::TempDir root;
        // A plain file sits where the settings folder's OrvanelLumet folder must go, so that
        // folder cannot be created and saving fails with Not a directory.
        quorla::test::writeFile(root / "OrvanelLumet", "not a folder");
        const test::SettingsFolder unwritable(root.path());
        QSignalSpy notSaved(&updater.controller(), &UpdateController::settingNotSaved);
        settings.automaticInstallsToggle()->click();
        // The value still flips back on in memory, and settingNotSaved fires once, naming the
        // settings file and the reason.
        EXPECT_TRUE(updater.automaticallyInstalls());
        ASSERT_EQ(notSaved.size(), 1);
        EXPECT_EQ(notSaved.takeFirst().at(0).toString().toStdString(),
                  "Could not save settings in \u201c" + QSettings().fileName().toStdString() +
                      "\u201d: its folder cannot be created (Not a directory). The choice holds until Orvanel quits.");
    }

    // While a check runs, the button waits for it.
    QSignalSpy found(&updater.controller(), &UpdateController::updateFound);
    // The button stays disabled until updateFound arrives; 0.2.0 is served and is newer than
    // 0.1.0.
    settings.checkButton()->click();
    EXPECT_FALSE(settings.checkButton()->isEnabled());
    ASSERT_TRUE(found.wait(10000));
    EXPECT_TRUE(settings.checkButton()->isEnabled());
}

} // namespace
} // namespace orvanel
