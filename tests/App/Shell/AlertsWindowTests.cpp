/*
 * Tests for the alerts window. They cover the preview renderer in both connection states and
 * appearances, and the pure helpers that build quality options and toggle asset categories. They
 * also cover the preferences panel editing an AlertsModel fed by a canned status, keyboard access
 * to the footer links, the refresh button's minimum refreshing state driven by a fake timer, and
 * the sheet's reloads. Tests that build an AlertsModel refresh it and wait for operationFinished
 * before building an AlertsView, so the view starts over loaded state.
 */
#include "Alerts/AlertsDiagnostics.hpp"
#include "Alerts/AlertsSheet.hpp"
#include "Alerts/AlertsView.hpp"
#include "Models/AlertsModel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/StandardPalette.hpp"

#include "ShellTestSupport.hpp"
#include "UrlCatcher.hpp"

#include "App/EventLoop.hpp"
#include "App/FakeTaskTimer.hpp"
#include "App/MemorySecrets.hpp"
#include "support/LoopbackBackend.hpp"
#include "Support/Json.hpp"

#include <QCheckBox>
#include <QComboBox>

#include <atomic>
#include <stdexcept>

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanel {
namespace {

TEST(AlertsWindow, PreviewRendersBothStatesInBothAppearances) {
    test::application();
    for (const bool connected : {false, true})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(connected ? "connected" : "not connected") + (dark ? " dark" : " light"));
            const QImage image = AlertsDiagnostics::renderPreview(connected, dark);
            test::saveRender(image, std::string("alerts-") + (connected ? "connected" : "unconnected") + "-" +
                                        (dark ? "dark" : "light") + ".png");
            ASSERT_EQ(image.size(), QSize(650, 750));
            // Masking with 0xFFFFFF drops the alpha byte, so only the corner's RGB is compared
            // with the expected background.
            EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, dark ? 0x191B1Fu : 0xFFFFFFu);
            // Counts pixels in the badge's mint colour; the unconnected preview must contain none,
            // so that colour may appear nowhere else in it.
            const int mint = test::countColor(image, dark ? 0x6DCEA2 : 0x157A52);
            if (connected) EXPECT_GT(mint, 20) << "the Connected badge";
            else EXPECT_EQ(mint, 0);
        }
}

TEST(AlertsWindow, QualityOptionsAndAssetTypeToggles) {
    const std::vector<int> standard{50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
    // 70 is on the standard five-step list from 50 to 100, so nothing is added; 67 is off that
    // step and is appended at the end rather than sorted in.
    EXPECT_EQ(AlertsView::qualityOptions(70), standard);
    auto odd = standard;
    odd.push_back(67);
    EXPECT_EQ(AlertsView::qualityOptions(67), odd);

    using Categories = std::vector<std::string>;
    EXPECT_EQ(AlertsView::toggledCategories({"Stocks", "Crypto"}, "Stocks", false), Categories{"Crypto"});
    EXPECT_EQ(AlertsView::toggledCategories({"Crypto"}, "Stocks", true), (Categories{"Crypto", "Stocks"}));
    // Unchecking removes every copy of the category, while checking (previous line) appends it
    // after the existing ones.
    EXPECT_EQ(AlertsView::toggledCategories({"Stocks", "Crypto", "Stocks"}, "Stocks", false), Categories{"Crypto"});
}

// The preferences panel over a connected account whose stored quality is 67.
TEST(AlertsWindow, PreferencesPanelEditsTheModel) {
    test::application();
    const auto status = quorla::Json{{"connected", true}, {"paused", false}, {"enabled", true},
                                     {"preferences", {{"minQuality", 67}, {"dailyLimit", 3}, {"direction", "Both"},
                                                      {"categories", {"Stocks", "Crypto"}}}}};
    // The request function answers every call with the same status, whatever the endpoint or body,
    // and the URL opener refuses every URL.
    AlertsModel alerts([status](const std::string&, const quorla::Json&, quorla::CancellationToken) { return status.dump(); },
                       [](const QUrl&) { return false; });
    bool loaded = false;
    QObject::connect(&alerts, &AlertsModel::operationFinished, [&] { loaded = true; });
    alerts.refresh();
    // The view must be built over loaded preferences, so the test waits up to ten seconds for the
    // refresh to finish.
    ASSERT_TRUE(test::processEventsUntil([&] { return loaded; }, 10000));
    AlertsView view(alerts);
    view.show();
    test::processEvents();

    QComboBox* quality = nullptr;
    for (auto* picker : view.findChildren<QComboBox*>())
        if (picker->accessibleName() == "Minimum shape quality") quality = picker;
    ASSERT_NE(quality, nullptr);
    // Eleven standard options plus the stored 67, appended at index 11.
    ASSERT_EQ(quality->count(), 12);
    EXPECT_EQ(quality->currentText(), "67 / 100");
    EXPECT_EQ(quality->itemText(11), "67 / 100");
    // Emitting activated stands in for a user's choice; index 4 of 50, 55, 60, 65, 70 is 70.
    emit quality->activated(4);
    EXPECT_EQ(alerts.preferences().minQuality, 70);
    // Once 70 is stored, 67 is no longer the current value, so its extra option is dropped and the
    // list returns to eleven.
    EXPECT_EQ(quality->count(), 11) << "the extra option goes with its value";

    const auto box = [&](const QString& title) {
        for (auto* candidate : view.findChildren<QCheckBox*>())
            if (candidate->text() == title) return candidate;
        return static_cast<QCheckBox*>(nullptr);
    };
    QWidget* missing = nullptr;
    for (auto* label : view.findChildren<QLabel*>())
        if (label->text() == "Choose at least one asset type.") missing = label;
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->isVisible());
    box("Stocks")->click();
    box("Crypto")->click();
    EXPECT_TRUE(alerts.preferences().categories.empty());
    // With both boxes unchecked the categories are empty, so the hint appears and saving is
    // refused.
    EXPECT_TRUE(missing->isVisible());
    EXPECT_FALSE(alerts.canSave());
    box("Crypto")->click();
    box("Stocks")->click();
    // Re-checking appends in click order, giving Crypto then Stocks.
    EXPECT_EQ(alerts.preferences().categories, (std::vector<std::string>{"Crypto", "Stocks"}));
    // The saved order was Stocks then Crypto, so the comparison that enables saving is
    // order-sensitive.
    EXPECT_TRUE(alerts.canSave()) << "the order differs from the saved one";
}

// The links under the panels: Tab reaches each, and Return, Enter or Space opens it.
TEST(AlertsWindow, LinksOpenFromTheKeyboard) {
    test::application();
    AlertsModel alerts(
        [](const std::string&, const quorla::Json&, quorla::CancellationToken) { return std::string("{}"); },
        [](const QUrl&) { return false; });
    AlertsView view(alerts);
    view.show();
    view.activateWindow();
    // Key clicks only move focus in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    test::UrlCatcher mail("mailto");
    test::UrlCatcher web("https");
    const struct {
        const char* link;
        Qt::Key key;
        // A reference into the catcher's list, so sizes read after a key press see the new entry.
        const std::vector<QUrl>& opened;
        const char* page;
    } cases[] = {{"Support", Qt::Key_Return, mail.opened, "mailto:"},
                 {"Terms", Qt::Key_Space, web.opened, "/terms.html"},
                 {"Privacy", Qt::Key_Enter, web.opened, "/privacy.html"}};
    for (const auto& each : cases) {
        // Tabs until the named link has focus; the cap of 40 stops a missing link from looping
        // forever, and the assertion below reports it.
        for (int press = 0; press < 40; ++press) {
            const auto* label = qobject_cast<QLabel*>(QApplication::focusWidget());
            if (label && label->text() == each.link) break;
            // Before anything has focus, the Tab goes to the view itself.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
        }
        const auto* label = qobject_cast<QLabel*>(QApplication::focusWidget());
        ASSERT_TRUE(label && label->text() == each.link) << each.link;
        const std::size_t before = each.opened.size();
        QTest::keyClick(QApplication::focusWidget(), each.key);
        ASSERT_EQ(each.opened.size(), before + 1) << each.link;
        const QString url = each.opened.back().toString();
        // The mail link is matched by its scheme prefix, the web pages by their path suffix.
        EXPECT_TRUE(url.startsWith(each.page) || url.endsWith(each.page)) << url.toStdString();
    }
}

// Refresh shows that it asked again, for a moment at least even when the reload ends at once, and then what
// the reload found: the failure, or the account again.
TEST(AlertsWindow, RefreshShowsItAskedAgainAndThenTheOutcome) {
    test::application();
    const auto status = quorla::Json{{"connected", true}, {"paused", false}, {"enabled", true},
                                     {"preferences", {{"minQuality", 70}, {"dailyLimit", 3}, {"direction", "Both"},
                                                      {"categories", {"Stocks"}}}}};
    std::atomic<bool> reachable{true};
    AlertsModel alerts(
        [&](const std::string&, const quorla::Json&, quorla::CancellationToken) {
            // Throwing makes the reload end in failure, which later shows as alerts.error() being
            // set and the account not connected.
            if (!reachable) throw std::runtime_error("offline");
            return status.dump();
        },
        [](const QUrl&) { return false; });
    int finished = 0;
    QObject::connect(&alerts, &AlertsModel::operationFinished, [&] { ++finished; });
    alerts.refresh();
    ASSERT_TRUE(test::processEventsUntil([&] { return finished == 1; }, 10000));

    // A fake timer starting at zero lets the test decide exactly when the minimum refreshing time
    // has passed.
    auto timer = std::make_shared<test::FakeTimer>(quorla::Date{0});
    AlertsView view(alerts, {}, timer);
    view.show();
    test::processEvents();
    auto* refresh = view.refreshButton();
    const auto render = [&](const std::string& name) {
        for (const bool dark : {false, true}) {
            const AppearanceState::ScopedOverride appearance(dark);
            QApplication::setPalette(standardPalette(dark));
            test::processEvents();
            test::saveRender(view.grab().toImage(), "alerts-" + name + (dark ? "-dark.png" : "-light.png"));
        }
        // Restores the light palette so later steps and renders start from light.
        QApplication::setPalette(standardPalette(false));
    };
    const struct {
        bool reachable;
        const char* name;
    } attempts[] = {{false, "refresh-failed"}, {true, "refresh-connected"}};
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        reachable = attempt.reachable;
        const int before = finished;
        refresh->click();
        // Checked straight after the click, before any events run, so the refreshing state is set
        // synchronously.
        EXPECT_TRUE(refresh->look().spinner);
        EXPECT_FALSE(refresh->isEnabled());
        ASSERT_TRUE(test::processEventsUntil([&] { return finished == before + 1; }, 10000));
        test::processEvents();
        // The reload has ended; the refreshing state lasts its moment.
        EXPECT_TRUE(refresh->look().spinner);
        EXPECT_FALSE(refresh->isEnabled());
        // The refreshing state is rendered once, on the failing attempt only.
        if (!attempt.reachable) render("refreshing");
        // Advancing by exactly kRefreshingAtLeast is enough to end the refreshing state and
        // re-enable the button.
        timer->advance(AlertsView::kRefreshingAtLeast);
        EXPECT_FALSE(refresh->look().spinner);
        EXPECT_TRUE(refresh->isEnabled());
        EXPECT_EQ(alerts.error().has_value(), !attempt.reachable);
        EXPECT_EQ(alerts.connected(), attempt.reachable);
        render(attempt.name);
    }
}

// Coming back to the application (from Telegram, say) reloads at once instead of at the next poll.
TEST(AlertsWindow, TheSheetReloadsWhenShownAndWhenTheApplicationBecomesActive) {
    test::application();
    quorla::test::LoopbackBackend backend;
    // The loopback backend records each alerts call, and secrets live only in memory.
    AlertsSheet sheet(backend.client(), [](const QUrl&) { return false; }, std::make_shared<test::MemorySecrets>());
    EXPECT_EQ(sheet.size(), QSize(650, 750));
    sheet.show();
    // Waits up to 30 seconds for the load triggered by showing, so exactly one call is counted
    // before activation.
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet.alerts().verified() && !sheet.alerts().busy(); }, 30000));
    ASSERT_EQ(backend.alertsCalls().size(), 1u);
    // Emitting the state change directly simulates the user returning to the application.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(test::processEventsUntil([&] { return backend.alertsCalls().size() == 2; }, 3000));
    sheet.hide();
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    // The predicate is never true, so this just runs events for 300 ms, giving a hidden sheet time
    // to reload if it wrongly would.
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(backend.alertsCalls().size(), 2u) << "a closed window reloads nothing";
}

} // namespace
} // namespace orvanel
