/*
 * Tests the main window shell over demo data. It covers renders at two sizes in both appearances,
 * the minimum size, the report when a setting cannot be saved, which model changes start a
 * screening, and which widget each screen shows. It also covers the error alert, the sidebar rows,
 * titles and watchlist toggle, the pill and symbol tables, the appearance control and the footer.
 * Workspace builds an AppModel whose screen function only counts calls and returns no results,
 * puts a ContentView in a shown QMainWindow, and pumps events so the layout is done before any
 * test looks. settle waits for the model to stop being busy, so run counts are read only after
 * screenings end.
 */
#include "Models/AppModel.hpp"
#include "Screener/ScreenHeader.hpp"
#include "Screener/ScreenerView.hpp"
#include "Shell/AppearanceControl.hpp"
#include "Widgets/ChoiceButton.hpp"
#include "Shell/ContentView.hpp"
#include "Shell/Footer.hpp"
#include "Shell/OrvanelApp.hpp"
#include "Widgets/Palette.hpp"
#include "Shell/Sidebar.hpp"

#include "Acquisition/DemoData.hpp"

#include "App/EventLoop.hpp"
#include "ShellTestSupport.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <optional>

namespace orvanel {
namespace {

// A preview model over the demo assets whose screening runs are counted and return nothing.
struct Workspace {
    // The lambda captures its own copy of this shared pointer, so the counter lives as long as
    // either holder. It is atomic, so increments from any thread are not lost.
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QMainWindow> window;
    ContentView* view = nullptr;

    explicit Workspace(ContentViewSlots views = defaultContentViewSlots()) {
        test::application();
        AppModelEnvironment environment;
        environment.screen = [runs = runs](auto&&...) {
            ++*runs;
            return std::vector<quorla::ScreenResult>{};
        };
        model = std::make_unique<AppModel>(std::move(environment), quorla::DemoData::make());
        window = std::make_unique<QMainWindow>();
        // setCentralWidget gives the window ownership of the view, so only a raw pointer is kept
        // here.
        view = new ContentView(*model, {}, std::move(views));
        window->setCentralWidget(view);
        window->setMinimumSize(OrvanelApp::kMinimumSize);
        window->resize(OrvanelApp::kDefaultSize);
        window->show();
        test::processEvents();
    }
    ~Workspace() {
        // The window, and the view with it, goes before the model. The events pumped next let
        // deferred deletes finish while the model still exists.
        window.reset();
        test::processEvents();
    }

    Sidebar& sidebar() const { return *view->findChild<Sidebar*>(); }
    QImage render(QSize size) {
        window->resize(size);
        test::processEvents();
        return window->grab().toImage();
    }
    // Waits for screening runs started from the interface to end.
    void settle() {
        // Waits up to ten seconds for the model to stop being busy; the extra pump delivers
        // whatever the run's end queued.
        test::processEventsUntil([this] { return !model->busy(); }, 10000);
        test::processEvents();
    }
};

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST(Window, RendersAtBothSizesInBothAppearances) {
    Workspace workspace;
    // Four renders, two sizes by two appearances, each saved for people to look at.
    for (const QSize size : {OrvanelApp::kDefaultSize, OrvanelApp::kMinimumSize})
        for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            const bool dark = appearance == AppAppearance::dark;
            workspace.model->setAppearance(appearance);
            const QImage image = workspace.render(size);
            const std::string name = "window-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                     (dark ? "-dark" : "-light") + ".png";
            test::saveRender(image, name);
            ASSERT_EQ(image.size(), size) << name;
            // Sidebar, its rule, the main column and the footer in their palette colours.
            EXPECT_EQ(pixel(image, 4, size.height() / 2), Palette::sidebar.resolve(dark)) << name;
            const int rule = Sidebar::preferredWidth();
            EXPECT_EQ(pixel(image, rule, size.height() / 2), Palette::line.resolve(dark)) << name;
            EXPECT_EQ(pixel(image, rule + 9, size.height() / 2), Palette::ink.resolve(dark)) << name;
            EXPECT_EQ(pixel(image, size.width() - 3, size.height() - 3), Palette::panel.resolve(dark)) << name;
            // Standard widgets take the appearance's colours too.
            for (const auto* combo : workspace.window->findChildren<QComboBox*>()) {
                if (!combo->isVisible()) continue;
                EXPECT_EQ(combo->palette().color(QPalette::Button), Palette::raised.resolve(dark)) << name;
                const QPoint centre = combo->mapTo(workspace.window.get(), QPoint(combo->width() / 2, combo->height() - 4));
                // Near the bottom edge of each visible combo, lightness under 128 must go with the
                // dark appearance and 128 or more with the light one.
                EXPECT_EQ(image.pixelColor(centre).lightness() < 128, dark) << name;
            }
            // The bottom group of the sidebar stays at the bottom of the window.
            const auto* control = workspace.sidebar().findChild<AppearanceControl*>();
            ASSERT_NE(control, nullptr);
            // The appearance control's top must lie within 160 pixels of the window's bottom.
            EXPECT_GT(control->mapTo(workspace.window.get(), QPoint(0, 0)).y(), size.height() - 160) << name;
        }
}

TEST(Window, MinimumAndDefaultSize) {
    EXPECT_EQ(OrvanelApp::kDefaultSize, QSize(1500, 960));
    EXPECT_EQ(OrvanelApp::kMinimumSize, QSize(1200, 780));
    Workspace workspace;
    workspace.window->resize(800, 500);
    // A resize below the minimum ends at the minimum size.
    EXPECT_EQ(workspace.window->size(), OrvanelApp::kMinimumSize);
}

// An appearance or chart scale that cannot be saved holds for the session and the window says so, naming the
// settings file and why; an earlier file stays as it was.
TEST(Window, ChoicesThatCannotBeSavedAreReported) {
    quorla::test::TempDir root;
    // writeFile puts a plain file named OrvanelLumet inside 'a file', so the first row's settings
    // folder cannot be created there.
    quorla::test::writeFile(root / "a file/OrvanelLumet", "not a folder");
    const struct {
        const char* name;
        std::filesystem::path settings; // the settings folder
        bool locked;                    // its application folder cannot be written
        std::string reason;
    } rows[] = {
        {"a file where the settings folder belongs", root / "a file", false,
         "its folder cannot be created (Not a directory)"},
        {"a settings folder nobody may write", root / "locked", true, "its folder cannot be written"},
    };
    Workspace workspace;
    AppModel& model = *workspace.model;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const test::SettingsFolder folder(row.settings);
        const std::filesystem::path file = QSettings().fileName().toStdString();
        const std::string earlier = "[General]\nappearance=light\n";
        // For the locked row an earlier settings file is written before locking, so the test can
        // show it survives unchanged.
        if (row.locked) quorla::test::writeFile(file, earlier);
        std::optional<quorla::test::UnwritableFolder> locked;
        if (row.locked) locked.emplace(file.parent_path());
        // Some file systems cannot apply UnwritableFolder, and there the row is skipped with a
        // note rather than failed.
        if (locked && !locked->applied()) {
            std::cerr << row.name << ": skipped, this file system cannot make a folder immutable\n";
            continue;
        }
        // The expected text names the file, the row's reason, the locked folder's own refusal text
        // when there is one, and the closing note.
        const std::string message = "Could not save settings in \u201c" + file.string() + "\u201d: " + row.reason +
                                     (locked ? " (" + locked->refusal() + ")" : "") +
                                     ". The choice holds until Orvanel quits.";
        model.setError(std::nullopt);
        // Each setter flips the current value, so it is a real change that tries to save.
        model.setAppearance(model.appearance() == AppAppearance::dark ? AppAppearance::light : AppAppearance::dark);
        EXPECT_EQ(model.error(), message);
        model.setError(std::nullopt);
        const auto scale = model.chartScale() == quorla::ChartScale::logarithmic ? quorla::ChartScale::linear
                                                                                : quorla::ChartScale::logarithmic;
        model.setChartScale(scale);
        EXPECT_EQ(model.error(), message);
        // The new scale holds in memory even though it was not saved.
        EXPECT_EQ(model.chartScale(), scale);
        if (row.locked) {
            EXPECT_EQ(quorla::test::readFile(file), earlier);
        }
        // Alert renders are taken only for the first row.
        if (&row != &rows[0]) continue;
        // The alert over the window holds the whole message in both appearances.
        for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            model.setAppearance(appearance);
            test::processEvents();
            auto* alert = workspace.view->errorAlert();
            ASSERT_TRUE(alert && alert->isVisible());
            EXPECT_EQ(alert->text().toStdString(), message);
            test::saveRender(alert->grab().toImage(), std::string("window-setting-not-saved-") +
                                                          (appearance == AppAppearance::dark ? "dark" : "light") + ".png");
        }
    }
    // Clearing the error and pumping events closes the alert before the workspace is torn down.
    model.setError(std::nullopt);
    test::processEvents();
}

TEST(Window, ChangeHandlersActOnChangesOnly) {
    Workspace workspace;
    AppModel& model = *workspace.model;
    workspace.settle();
    // Runs are counted from after the startup screening has settled.
    const int before = *workspace.runs;

    // Setting the same lookback, the appearance or the chart scale starts no screening. Appearance
    // and scale are stored at once, the scale as Log or Linear.
    model.setLookback(model.lookback()); // the same value: no run
    model.setAppearance(AppAppearance::dark);
    model.setChartScale(quorla::ChartScale::logarithmic);
    workspace.settle();
    EXPECT_EQ(*workspace.runs, before);
    EXPECT_EQ(QSettings().value("appearance").toString(), "dark");
    EXPECT_EQ(QSettings().value("chartScale").toString(), "Log");
    model.setChartScale(quorla::ChartScale::linear);
    model.setAppearance(AppAppearance::system);
    EXPECT_EQ(QSettings().value("chartScale").toString(), "Linear");
    EXPECT_EQ(QSettings().value("appearance").toString(), "system");

    // Lookback, forecast and match scope changes each start one run, three in all. Each is settled
    // before the next so every run is counted.
    model.setLookback(quorla::Horizon::threeYears);
    workspace.settle();
    model.setForecast(quorla::Horizon::threeMonths);
    workspace.settle();
    model.setMatchScope(model.matchScope() == quorla::MatchScope::allAssets ? quorla::MatchScope::sameCategory
                                                                              : quorla::MatchScope::allAssets);
    workspace.settle();
    EXPECT_EQ(*workspace.runs, before + 3);
}

TEST(Window, ScreensShowTheirSlots) {
    ContentViewSlots views = defaultContentViewSlots();
    int librariesMade = 0;
    // The library slot factory counts how often the library view is made.
    views.library = [&](ContentView&) {
        ++librariesMade;
        return new QWidget;
    };
    Workspace workspace(std::move(views));
    AppModel& model = *workspace.model;
    QWidget* screener = workspace.view->screenWidget();
    EXPECT_NE(qobject_cast<ScreenerView*>(screener), nullptr);
    EXPECT_NE(workspace.view->findChild<ScreenHeader*>(), nullptr);

    model.setScreen(Screen::volatility);
    model.setScreen(Screen::strength);
    // Volatility and strength reuse the same screener widget.
    EXPECT_EQ(workspace.view->screenWidget(), screener) << "the list screens share one screener";
    model.setScreen(Screen::library);
    model.setScreen(Screen::library);
    // Choosing library twice in a row makes its view once; leaving for methodology and coming back
    // makes it again.
    EXPECT_EQ(librariesMade, 1) << "choosing the shown screen again keeps its view";
    model.setScreen(Screen::methodology);
    EXPECT_EQ(qobject_cast<ScreenerView*>(workspace.view->screenWidget()), nullptr);
    model.setScreen(Screen::library);
    EXPECT_EQ(librariesMade, 2) << "a screen that was left is made afresh";
    // screenContent maps screens to kinds of content: pattern uses the screener, while chart
    // patterns and onchain each have their own.
    EXPECT_EQ(screenContent(Screen::pattern), ScreenContent::screener);
    EXPECT_EQ(screenContent(Screen::chartPatterns), ScreenContent::chartPatterns);
    EXPECT_EQ(screenContent(Screen::onchain), ScreenContent::onchain);
}

TEST(Window, ErrorAlertClearsTheMessage) {
    Workspace workspace;
    AppModel& model = *workspace.model;
    // An error opens an alert titled with the app name and one OK button. Clicking it clears the
    // model's error, and the view no longer holds an alert.
    model.setError("The file could not be read.");
    test::processEvents();
    QMessageBox* alert = workspace.view->errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), "Orvanel");
    EXPECT_EQ(alert->text(), "The file could not be read.");
    ASSERT_EQ(alert->buttons().size(), 1);
    // The & that marks a mnemonic is removed before the label is compared.
    EXPECT_EQ(alert->button(QMessageBox::Ok)->text().remove('&'), "OK");
    alert->button(QMessageBox::Ok)->click();
    test::processEvents();
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(workspace.view->errorAlert(), nullptr);
}

TEST(Sidebar, RowsFollowTheModel) {
    Workspace workspace;
    AppModel& model = *workspace.model;
    const auto& rows = workspace.sidebar().screenRows();
    // Eight rows: the workspace screens, then the library ones, in the order of SidebarRows' two
    // lists.
    ASSERT_EQ(rows.size(), 8u);
    std::vector<Screen> order(SidebarRows::kWorkspace.begin(), SidebarRows::kWorkspace.end());
    order.insert(order.end(), SidebarRows::kLibrary.begin(), SidebarRows::kLibrary.end());
    for (std::size_t chosen = 0; chosen < rows.size(); ++chosen) {
        rows[chosen]->click();
        EXPECT_EQ(model.screen(), order[chosen]);
        // Exactly one row is current after each click.
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->isCurrent(), i == chosen);
    }
    EXPECT_EQ(rows[0]->text(), "Pattern Match");
    EXPECT_EQ(rows[7]->text(), "Methodology");

    // The alerts row is separate from the screen rows and turns showAlerts on.
    workspace.sidebar().alertsRow()->click();
    EXPECT_TRUE(model.showAlerts());
}

// Each title, selected (semibold) or not, paints exactly as it does in a row with room to spare: nothing
// is cut short with the fonts this system has.
TEST(Sidebar, TitlesShowWholeInBothWeights) {
    Workspace workspace;
    const int width = Sidebar::preferredWidth();
    // The sidebar sits at its preferred width, which is at least 196.
    EXPECT_GE(width, 196);
    EXPECT_EQ(workspace.sidebar().width(), width);
    const auto& rows = workspace.sidebar().screenRows();
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        workspace.model->setAppearance(appearance);
        for (auto* chosen : rows) {
            chosen->click();
            test::processEvents();
            for (auto* row : rows) {
                const QSize size = row->size();
                const QImage shown = row->grab().toImage();
                // The same row grabbed 600 pixels wide is the reference. It is put back to its own
                // size afterwards.
                row->resize(600, size.height());
                const QImage roomy = row->grab().toImage();
                row->resize(size);
                // Up to the trailing padding, where the narrower row's rounded corner begins.
                const QRect title(0, 0, size.width() - 10, size.height());
                EXPECT_EQ(shown.copy(title), roomy.copy(title))
                    << row->text().toStdString() << (row->isCurrent() ? " (selected)" : "");
            }
        }
    }
}

TEST(Sidebar, WatchlistRowFlipsTheFilterAndLeavesScreensWithoutAList) {
    Workspace workspace;
    AppModel& model = *workspace.model;
    ChoiceButton* watchlist = workspace.sidebar().watchlistRow();
    const struct {
        Screen before;
        Screen after;
    } table[] = {
        {Screen::library, Screen::pattern},      {Screen::methodology, Screen::pattern},
        {Screen::onchain, Screen::pattern},      {Screen::volatility, Screen::volatility},
        {Screen::confluence, Screen::confluence}, {Screen::chartPatterns, Screen::chartPatterns},
        {Screen::strength, Screen::strength},    {Screen::pattern, Screen::pattern},
    };
    // For both starting filter states and every screen, a click flips the filter and the row's
    // current mark. Library, methodology and onchain move to pattern, the list screens stay, and
    // screenAfterWatchlistToggle gives the same answer.
    for (const bool filterOn : {false, true})
        for (const auto& row : table) {
            model.setOnlyWatchlist(filterOn);
            model.setScreen(row.before);
            watchlist->click();
            EXPECT_EQ(model.onlyWatchlist(), !filterOn);
            EXPECT_EQ(watchlist->isCurrent(), !filterOn);
            EXPECT_EQ(model.screen(), row.after) << rawValue(row.before);
            EXPECT_EQ(SidebarRows::screenAfterWatchlistToggle(row.before), row.after);
        }
}

TEST(Sidebar, PillSymbolsAndVersion) {
    // The demo pill shows its count with no thousands separator, as the data pill's 12840 also
    // shows.
    const auto demo = workspacePill(true, 24);
    EXPECT_EQ(demo.symbol, "sparkles");
    EXPECT_EQ(demo.title, "Demo");
    EXPECT_EQ(demo.count, "24 assets");
    EXPECT_EQ(demo.help, "Simulated price histories for exploring the app.");
    const auto data = workspacePill(false, 12840);
    EXPECT_EQ(data.symbol, "externaldrive");
    EXPECT_EQ(data.title, "Data");
    EXPECT_EQ(data.count, "12840 assets");
    EXPECT_TRUE(data.help.contains("every 30 minutes"));

    // An empty version prints as vdev; others just get a v in front.
    EXPECT_EQ(versionLineText(""), "vdev");
    EXPECT_EQ(versionLineText("0.1.0"), "v0.1.0");

    const struct {
        Screen screen;
        const char* symbol;
    } symbols[] = {
        {Screen::onchain, "circle.hexagongrid"},
        {Screen::confluence, "square.stack.3d.up"},
        {Screen::pattern, "waveform.path"},
        {Screen::chartPatterns, "point.3.connected.trianglepath.dotted"},
        {Screen::volatility, "arrow.down.right.and.arrow.up.left"},
        {Screen::strength, "chart.line.uptrend.xyaxis"},
        {Screen::library, "externaldrive"},
        {Screen::methodology, "book.closed"},
    };
    // Every screen's sidebar symbol name, one row each.
    for (const auto& row : symbols) EXPECT_EQ(SidebarRows::symbolName(row.screen), row.symbol);
}

TEST(AppearanceControl, WritesTheChoiceAndRecoloursTheWindow) {
    Workspace workspace;
    AppModel& model = *workspace.model;
    const auto* control = workspace.sidebar().findChild<AppearanceControl*>();
    // Three segments, System, Light and Dark, in kAllAppearances order. Each tooltip and
    // accessible name is built from its label.
    const auto& segments = control->segments();
    ASSERT_EQ(segments.size(), 3u);
    const char* labels[] = {"System", "Light", "Dark"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(segments[i]->text(), labels[i]);
        EXPECT_EQ(segments[i]->toolTip(), QString("Use ") + QString(labels[i]).toLower() + " appearance");
        EXPECT_EQ(segments[i]->accessibleName(), QString(labels[i]) + " appearance");
    }
    // With the system preferring light, only the Dark segment, index 2, gives the dark sidebar
    // colour. The clicks go Dark, Light, then System.
    AppearanceState::setSystemPrefersDark(false);
    for (const std::size_t chosen : {2u, 1u, 0u}) {
        segments[chosen]->click();
        EXPECT_EQ(model.appearance(), kAllAppearances[chosen]);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(segments[i]->isCurrent(), i == chosen);
        const QImage image = workspace.render(OrvanelApp::kMinimumSize);
        EXPECT_EQ(pixel(image, 4, 300), Palette::sidebar.resolve(chosen == 2));
    }
}

TEST(Footer, Table) {
    // Each row gives a screen with its busy, syncing and demo flags, then the expected footer:
    // working, message, whether View Download shows, and the note.
    const struct {
        Screen screen;
        bool busy, syncing, demo;
        bool working;
        const char* message;
        bool viewDownload;
        const char* note;
    } table[] = {
        {Screen::pattern, false, false, true, false, "status", false, "DEMO \u00b7 SIMULATED PRICES"},
        {Screen::pattern, true, false, false, true, "status", false, "DAILY CLOSES \u00b7 RESEARCH ONLY"},
        {Screen::library, false, true, false, true, "Downloading 3 of 9", true, "DAILY CLOSES \u00b7 RESEARCH ONLY"},
        {Screen::strength, true, true, true, true, "Downloading 3 of 9", true, "DEMO \u00b7 SIMULATED PRICES"},
        {Screen::onchain, false, false, true, false, "Onchain discovery \u00b7 CoinGecko / GeckoTerminal", false,
         "HOURLY POOL DATA \u00b7 RESEARCH ONLY"},
        {Screen::onchain, false, true, false, true, "Onchain discovery \u00b7 CoinGecko / GeckoTerminal", true,
         "HOURLY POOL DATA \u00b7 RESEARCH ONLY"},
    };
    for (const auto& row : table) {
        // Syncing brings the download message and View Download, while busy alone only sets
        // working. Onchain keeps its own message even while syncing, and its own note whatever the
        // demo flag.
        const auto content = footerContent(row.screen, row.busy, row.syncing, "Downloading 3 of 9", "status", row.demo);
        EXPECT_EQ(content.working, row.working);
        EXPECT_EQ(content.message, QString::fromUtf8(row.message));
        EXPECT_EQ(content.showsViewDownload, row.viewDownload);
        EXPECT_EQ(content.note, QString::fromUtf8(row.note));
    }
}

TEST(Footer, ShowsTheModelState) {
    Workspace workspace;
    AppModel& model = *workspace.model;
    const Footer& footer = *workspace.view->findChild<Footer*>();
    // A 400-character status is kept whole in the content.
    model.setStatus(std::string(400, 'x'));
    EXPECT_EQ(footer.content().message, QString(400, 'x'));
    EXPECT_FALSE(footer.viewDownloadButton()->isVisible());
    EXPECT_EQ(footer.content().note, QString::fromUtf8("DEMO \u00b7 SIMULATED PRICES"));
    // A long status stays on one line inside the window.
    EXPECT_EQ(footer.height(), footer.sizeHint().height());
    EXPECT_LE(footer.width(), OrvanelApp::kDefaultSize.width() - 197);
    // Switching to onchain swaps the note for its own.
    model.setScreen(Screen::onchain);
    EXPECT_EQ(footer.content().note, QString::fromUtf8("HOURLY POOL DATA \u00b7 RESEARCH ONLY"));
}

} // namespace
} // namespace orvanel
