/*
 * Drives the Data Library view against a real AppModel built over a temporary folder, checking its
 * table rows, counters, buttons, badges, progress panel and footer text, and rendering the window
 * at two sizes in light and dark. LibraryFixture writes saved histories into a HistoryStore before
 * the model starts, then swaps in a demo-asset maker and a screening function that spins while
 * holdScreening is set, so a test can keep the model busy on demand. YahooLoopback serves a chart
 * endpoint over loopback HTTPS and gives the model a stepped clock, so a download queue advances,
 * waits or is stopped when the test chooses. Each test builds its fixture before any view, and the
 * fixture's destructor releases the hold and waits for the model to go idle.
 */
#include "Library/AssetTable.hpp"
#include "Library/LibraryView.hpp"
#include "Library/QueueProgressBar.hpp"
#include "Library/YahooSelection.hpp"
#include "Library/YahooSheet.hpp"
#include "Models/AppModel.hpp"
#include "Shell/ContentView.hpp"
#include "Shell/Footer.hpp"
#include "Widgets/ChoiceButton.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/PaintedControls.hpp"

#include "LibraryViewSupport.hpp"

#include "Acquisition/MarketSymbol.hpp"
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/SqliteConnection.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackBackend.hpp"
#include "support/LoopbackServer.hpp"

#include "App/PreparedChooser.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>

#include <atomic>

namespace orvanel {
namespace {

// Registers the shared application environment with GoogleTest during static initialisation; the
// pointer is kept only so that the call runs.
const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);

// Builds an asset with `days` consecutive daily bars starting 2020-01-01, using the symbol as both
// its symbol and its name. Closes cycle through 100 to 106, so days = 8 gives 100, 101, …, 106,
// then 100 again.
quorla::Asset history(quorla::AssetClass category, const std::string& symbol, int days, const std::string& source) {
    std::vector<quorla::PriceBar> bars;
    const auto start = quorla::Dates::dayNumber(*quorla::Dates::parse("2020-01-01"));
    for (int i = 0; i < days; ++i) bars.push_back({quorla::Dates::fromDayNumber(start + i), 100.0 + i % 7});
    return quorla::Asset(symbol, symbol, category, "USD", std::move(bars), source, "Adjusted close", false);
}

// Bars grouped the English way, whatever the machine's locale.
class EnglishLocale {
public:
    // previous_ is default-constructed before this body runs, so it captures whatever default
    // locale was in force before English replaces it, and the destructor puts that one back.
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Members are destroyed in reverse order, so the model goes before the chooser it points at and
// before the temporary folder that holds its database.
struct LibraryFixture {
    quorla::test::TempDir root;
    test::PreparedChooser chooser;
    // While set, a screening run waits, so the model stays busy.
    std::shared_ptr<std::atomic<bool>> holdScreening = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<AppModel> model;

    // Saved histories are written before the model exists, so the model finds them at start-up.
    // `adjust` runs after every default has been set, so it can override any of them, including
    // the storage location.
    explicit LibraryFixture(const std::vector<quorla::Asset>& saved = {},
                            const std::function<void(AppModelEnvironment&)>& adjust = {}) {
        test::app();
        // With no saved assets no store is opened here, and the model starts over an empty data
        // folder; DemoWorkspaceOverAnEmptyStore relies on this to start in demo mode.
        if (!saved.empty()) {
            // The store lives only inside this block, so it is closed before the model opens the
            // same file.
            quorla::HistoryStore store(root / "data/history.sqlite", false);
            for (const auto& asset : saved) store.replace(asset, false);
        }
        auto environment = test::libraryEnvironment(root);
        environment.fileChooser = &chooser;
        // The demo workspace always holds two assets: DEMO, a 60-bar stock, and COIN, a
        // 40-crypto-bar asset, both flagged as demo.
        environment.makeDemoAssets = [] {
            auto demo = history(quorla::AssetClass::stocks, "DEMO", 60, "Demo");
            demo.isDemo = true;
            auto coin = history(quorla::AssetClass::crypto, "COIN", 40, "Demo");
            coin.isDemo = true;
            return std::vector<quorla::Asset>{demo, coin};
        };
        // The lambda holds its own copy of the shared flag, so the screening thread reads valid
        // memory even after the fixture has been torn down. It polls every 2 ms and returns as
        // soon as the hold is cleared or a stop is requested, always with no results.
        environment.screen = [hold = holdScreening](std::vector<quorla::Asset>, quorla::Horizon, quorla::Horizon,
                                                    quorla::MatchScope, std::stop_token stop) {
            while (*hold && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return std::vector<quorla::ScreenResult>{};
        };
        if (adjust) adjust(environment);
        model = std::make_unique<AppModel>(environment);
        // EXPECT rather than ASSERT, so a start-up that times out is reported and the test still
        // goes on with the model it has.
        EXPECT_TRUE(test::waitFor([&] { return model->startupFinished() && !model->busy(); }));
    }
    // The hold is cleared before waiting; otherwise a screening run that a test left held would
    // keep the model busy until the wait gives up. The wait's result is ignored because a
    // destructor has no test to fail.
    ~LibraryFixture() {
        *holdScreening = false;
        test::waitFor([&] { return !model->busy() && !model->syncing(); });
    }
};

// The window on the Data Library at both review sizes, light and dark; `prepare` sets up its library view.
void renderLibrary(AppModel& model, const std::string& name, const std::function<void(LibraryView&)>& prepare = {}) {
    // The screen is set first so that every ContentView built below shows a LibraryView. The loops
    // give four renders, one per appearance and size, each in a fresh window, with names like
    // "library-demo-1500".
    model.setScreen(Screen::library);
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        for (const QSize size : {QSize(1500, 960), QSize(1200, 780)}) {
            ContentView window(model);
            window.resize(size);
            auto* view = window.findChild<LibraryView*>();
            // A failing ASSERT here returns only from renderLibrary, not from the calling test.
            ASSERT_NE(view, nullptr);
            // `prepare` runs on each new view before it is rendered, so expanded notes or a scroll
            // position show in every image.
            if (prepare) prepare(*view);
            test::render(window, name + "-" + std::to_string(size.width()), dark);
        }
    }
}

// Row order as the table shows it, for comparing with the model's asset order.
std::vector<std::string> tableIDs(const LibraryView& view) {
    std::vector<std::string> ids;
    for (int row = 0; row < view.assetTable()->rowCount(); ++row) ids.push_back(view.assetTable()->rowAsset(row).id());
    return ids;
}

std::vector<std::string> ids(const std::vector<quorla::Asset>& assets) {
    std::vector<std::string> result;
    for (const auto& asset : assets) result.push_back(asset.id());
    return result;
}

// The demo workspace lists the demo histories while the counters describe the saved ones; "My data"
// over an empty store leaves the header and the empty text.
TEST(LibraryView, DemoWorkspaceOverAnEmptyStore) {
    // English grouping makes the bar counter read "1,500" on any machine.
    EnglishLocale english;
    LibraryFixture f;
    // An empty store puts the model in the demo workspace at start-up.
    ASSERT_TRUE(f.model->demoMode());
    LibraryView view(*f.model);
    ASSERT_FALSE(f.model->assets().empty());
    EXPECT_EQ(tableIDs(view), ids(f.model->demoAssets()));
    // Segment 0 is the demo workspace and segment 1 is "My data".
    EXPECT_TRUE(view.workspaceSegments()[0]->isCurrent());
    EXPECT_FALSE(view.workspaceSegments()[1]->isCurrent());
    const int universe = static_cast<int>(f.model->universe().symbols.size());
    EXPECT_EQ(view.universeCounter(), "0 / " + QString::number(universe) + " universe assets stored");
    EXPECT_TRUE(view.storedBarsCounter().startsWith(QString::fromUtf8("0 daily bars \u00b7 ")));
    EXPECT_TRUE(view.attribution()->isHidden());
    EXPECT_TRUE(view.progressPanel()->isHidden());
    EXPECT_TRUE(view.notesToggle()->isHidden());
    EXPECT_EQ(view.sharedBadge()->text(), "SHARED FEED");
    EXPECT_EQ(view.timeZoneLabel()->text(), "America/New_York");
    EXPECT_EQ(view.dailyStatusLabel()->text().toStdString(), f.model->dailyStatus());
    renderLibrary(*f.model, "library-demo");

    // Choosing "My data" leaves demo mode and starts a rescan, which the wait below lets finish
    // before the repeat click is checked.
    view.workspaceSegments()[1]->click();
    EXPECT_FALSE(f.model->demoMode());
    EXPECT_TRUE(view.workspaceSegments()[1]->isCurrent());
    EXPECT_EQ(view.assetTable()->rowCount(), 0);
    // An empty table is sized as its header, the empty-text band and one extra pixel.
    EXPECT_EQ(view.assetTable()->sizeHint().height(), AssetTable::kHeaderHeight + AssetTable::kEmptyHeight + 1);
    ASSERT_TRUE(test::waitFor([&] { return !f.model->busy(); }));

    // The segment already chosen switches nothing: no new workspace, no rescan.
    const auto revision = f.model->assetRevision();
    view.workspaceSegments()[1]->click();
    EXPECT_EQ(f.model->assetRevision(), revision);
    EXPECT_FALSE(f.model->busy());
}

// The three histories hold 1000 + 400 + 100 = 1,500 bars, which the stored-bars counter must show.
TEST(LibraryView, SavedAssetsFillTheTableAndTheCounters) {
    EnglishLocale english;
    LibraryFixture f({history(quorla::AssetClass::stocks, "AAPL", 1000, "Yahoo Finance"),
                      history(quorla::AssetClass::stocks, "MSFT", 400, "CSV import"),
                      history(quorla::AssetClass::crypto, "SOL-CG", 100, "CoinGecko")});
    ASSERT_FALSE(f.model->demoMode());
    LibraryView view(*f.model);
    EXPECT_EQ(tableIDs(view), ids(f.model->savedAssets()));
    // Three rows: the header, three row heights and one extra pixel.
    EXPECT_EQ(view.assetTable()->sizeHint().height(), AssetTable::kHeaderHeight + 3 * AssetTable::kRowHeight + 1);
    // The attribution is shown because SOL-CG comes from CoinGecko.
    EXPECT_FALSE(view.attribution()->isHidden());
    // Only two of the three saved assets count toward the universe, so SOL-CG is not counted as a
    // universe asset.
    EXPECT_EQ(view.universeCounter(), "2 / " + QString::number(f.model->universe().symbols.size()) +
                                          " universe assets stored");
    EXPECT_TRUE(view.storedBarsCounter().startsWith(QString::fromUtf8("1,500 daily bars \u00b7 ")))
        << view.storedBarsCounter().toStdString();
    EXPECT_TRUE(view.storedBarsCounter().endsWith(" on disk"));
    renderLibrary(*f.model, "library-saved");

    // The demo workspace: demo rows, no attribution (no CoinGecko asset there), the same saved-data counters.
    view.workspaceSegments()[0]->click();
    // The bar counter still describes the saved data after the switch, not the demo rows.
    EXPECT_TRUE(f.model->demoMode());
    EXPECT_EQ(tableIDs(view), ids(f.model->demoAssets()));
    EXPECT_TRUE(view.attribution()->isHidden());
    EXPECT_TRUE(view.storedBarsCounter().startsWith(QString::fromUtf8("1,500 daily bars")));
}

TEST(LibraryView, ButtonsRaiseTheirSheetsAndRunTheModel) {
    // The download and feed buttons only raise sheet flags; import and backup go through the stub
    // chooser.
    LibraryFixture f({history(quorla::AssetClass::stocks, "AAPL", 30, "CSV import")});
    LibraryView view(*f.model);
    view.downloadButton()->click();
    EXPECT_TRUE(f.model->showYahoo());
    // The Yahoo flag is cleared by hand, so the checks after the feed click show that the feed
    // button raises its own sheet and no other.
    f.model->setShowYahoo(false);
    view.feedButton()->click();
    EXPECT_TRUE(f.model->showFeed());
    EXPECT_FALSE(f.model->showYahoo());
    EXPECT_FALSE(f.model->showImport());

    // A minimal two-row CSV is enough for the import sheet to open with it.
    quorla::test::writeFile(f.root / "nvda.csv", "date,close\n2024-01-02,1\n2024-01-03,2\n");
    // `next` is the path the stub open panel hands back; the imported name is that file's stem,
    // "nvda".
    f.chooser.next = f.root / "nvda.csv";
    view.importButton()->click();
    EXPECT_TRUE(f.model->showImport());
    EXPECT_EQ(f.model->importedFilename(), "nvda");

    // `nextSave` is the path the stub save panel hands back.
    f.chooser.nextSave = f.root / "backup.sqlite";
    view.backupButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return f.model->status() == "Database backup saved as \u201cbackup.sqlite\u201d"; }))
        << f.model->status();
    // Opening the copy as a store finds exactly the one saved asset.
    EXPECT_EQ(quorla::HistoryStore(f.root / "backup.sqlite", true).allAssets().size(), 1u);
}

// After a start-up that could not open the saved database, "Back up database" still copies it as it is found, or
// says at once, before any panel, why there is none it can read: the button does what it shows.
TEST(LibraryView, TheBackupButtonActsAfterAFailedStart) {
    // Each row breaks the data folder in its own way after the fixture has seeded it; an empty
    // `error` means the backup is expected to succeed.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path& data)> prepare;
        std::string error; // "<data>" stands for the data folder; empty: the backup is made
    } rows[] = {
        {"a database of a newer version",
         [](const std::filesystem::path& data) {
             // The fixture has already written AAPL into this file when `adjust` runs, so only its
             // schema version changes and the model refuses to open it.
             quorla::SqliteConnection::open(data / "history.sqlite", SQLITE_OPEN_READWRITE).execute("PRAGMA user_version=99");
         },
         ""},
        {"a file where the data folder belongs",
         [](const std::filesystem::path& data) {
             // The folder holding the database is replaced with a plain file, so no path under it
             // can be read.
             std::filesystem::remove_all(data);
             quorla::test::writeFile(data, "not a folder");
         },
         "Could not back up the saved database: \u201c<data>/history.sqlite\u201d cannot be read (Not a directory)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LibraryFixture f({history(quorla::AssetClass::stocks, "AAPL", 30, "CSV import")},
                         [&](AppModelEnvironment& environment) { row.prepare(environment.locations.storage); });
        // Both rows must end start-up without a database and with an error; clearing that error
        // lets the check below see only what the backup click reports.
        ASSERT_FALSE(f.model->database());
        ASSERT_TRUE(f.model->error());
        f.model->setError(std::nullopt);
        LibraryView view(*f.model);
        EXPECT_TRUE(view.backupButton()->isEnabled());
        f.chooser.nextSave = f.root / "backup.sqlite";
        view.backupButton()->click();
        if (!row.error.empty()) {
            auto error = row.error;
            // 6 is the length of "<data>", which is replaced by the fixture's actual data folder.
            error.replace(error.find("<data>"), 6, (f.root / "data").string());
            EXPECT_EQ(f.model->error(), error);
            // An empty proposed name shows the save panel was never asked for, so the error came
            // before any panel.
            EXPECT_EQ(f.chooser.proposedName, "") << "no panel";
            EXPECT_FALSE(std::filesystem::exists(f.root / "backup.sqlite"));
            continue;
        }
        // Waiting for either outcome lets a failed backup show up on the next line instead of as a
        // timeout.
        ASSERT_TRUE(test::waitFor([&] { return f.model->error() || f.model->status().starts_with("Database backup saved"); }));
        EXPECT_EQ(f.model->error(), std::nullopt);
        // The backup must match the newer-version file's content exactly, since the model copies
        // it without opening it as a store.
        EXPECT_EQ(quorla::test::databaseDump(f.root / "backup.sqlite"), quorla::test::databaseDump(f.root / "data/history.sqlite"));
    }
}

// A backup that ends while a scan runs still says so once the scan is done, naming the file it wrote with its
// full path in the tooltip; the next scan's word follows it.
TEST(LibraryView, AFinishedBackupOutlastsTheScanThatWasRunning) {
    // Two saved assets, so the later "My data" scan reports "2 assets".
    LibraryFixture f({history(quorla::AssetClass::stocks, "AAPL", 30, "CSV import"),
                      history(quorla::AssetClass::stocks, "MSFT", 30, "CSV import")});
    LibraryView view(*f.model);
    Footer footer(*f.model);
    *f.holdScreening = true;
    view.workspaceSegments()[0]->click(); // the demo workspace, screened while the backup runs
    // The held screening keeps this scan running while the backup runs.
    ASSERT_TRUE(f.model->busy());
    f.chooser.nextSave = f.root / "backup.sqlite";
    const QString saved = QString::fromUtf8("Database backup saved as \u201cbackup.sqlite\u201d");
    const QString path = QString::fromStdString((f.root / "backup.sqlite").string());
    view.backupButton()->click();
    // The footer shows the backup's word while the scan is still running, with the full path only
    // in the tooltip.
    ASSERT_TRUE(test::waitFor([&] { return footer.content().message == saved; })) << f.model->status();
    EXPECT_EQ(footer.content().messageToolTip, path);
    *f.holdScreening = false;
    ASSERT_TRUE(test::waitFor([&] { return !f.model->busy(); }));
    // The scan finishing does not overwrite the backup's message.
    EXPECT_EQ(footer.content().message, saved);
    EXPECT_EQ(footer.content().messageToolTip, path);

    // The next scan's own status replaces the backup's message and clears the tooltip.
    view.workspaceSegments()[1]->click();
    ASSERT_TRUE(test::waitFor([&] { return !f.model->busy(); }));
    EXPECT_EQ(f.model->status(), "2 assets \u00b7 scan complete");
    EXPECT_EQ(footer.content().messageToolTip, QString());
}

TEST(LibraryView, WorkspacePickerIsOffWhileAScanRuns) {
    // An empty store, so the model starts in demo mode and segment 1 switches to "My data".
    LibraryFixture f;
    LibraryView view(*f.model);
    EXPECT_TRUE(view.workspacePicker()->isEnabled());
    *f.holdScreening = true;
    view.workspaceSegments()[1]->click();
    // The held screening keeps the scan started by the switch running, so the picker can be
    // checked while it is off.
    ASSERT_TRUE(f.model->busy());
    EXPECT_FALSE(view.workspacePicker()->isEnabled());
    EXPECT_FALSE(view.workspaceSegments()[0]->isEnabled());
    // A click on a disabled segment does nothing.
    QTest::mouseClick(view.workspaceSegments()[0], Qt::LeftButton);
    // The model stays in "My data", which the click on segment 1 already chose.
    EXPECT_FALSE(f.model->demoMode());
    *f.holdScreening = false;
    ASSERT_TRUE(test::waitFor([&] { return !f.model->busy(); }));
    EXPECT_TRUE(view.workspacePicker()->isEnabled());
}

// Provider texts reach the screen as plain text: coverage notes, one per line, collapsed at first.
TEST(LibraryView, CoverageNotesArePlainTextAndCollapsed) {
    // The backend publishes NOTE and then gets a freshness note with markup, so the test can check
    // that tags reach the screen as literal text.
    quorla::test::LoopbackBackend backend;
    auto note = history(quorla::AssetClass::stocks, "NOTE", 5, "Yahoo Finance");
    backend.publish(note);
    backend.releases[0].entry.freshnessNote = "<b>held</b> back";
    LibraryFixture f;
    LibraryView view(*f.model);
    f.model->syncSharedData(backend.client());
    // The badge reads "UPDATING" as soon as the shared sync starts, before anything has arrived.
    EXPECT_EQ(view.sharedBadge()->text(), "UPDATING");
    ASSERT_TRUE(test::waitFor([&] { return !f.model->sharedSyncing(); }));
    EXPECT_EQ(view.sharedBadge()->text(), "SHARED FEED");
    // Each coverage note is prefixed with its asset's id, here "Stocks:NOTE".
    ASSERT_EQ(f.model->dailyErrors(), std::vector<std::string>{"Stocks:NOTE: <b>held</b> back"});
    EXPECT_FALSE(view.notesToggle()->isHidden());
    EXPECT_EQ(view.notesToggle()->text(), "1 data coverage notes");
    EXPECT_TRUE(view.notesList()->isHidden());
    view.notesToggle()->click();
    EXPECT_FALSE(view.notesList()->isHidden());
    std::vector<DetailLabel*> lines;
    for (auto* line : view.notesList()->findChildren<DetailLabel*>())
        if (!line->isHidden()) lines.push_back(line); // earlier lines are hidden until they go
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->text(), "Stocks:NOTE: <b>held</b> back");
    // Plain text format keeps "<b>held</b>" visible as typed instead of being rendered in bold.
    EXPECT_EQ(lines[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.dailyStatusLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.syncMessageLabel()->textFormat(), Qt::PlainText);
    // Every render expands the notes and scrolls to the bottom so the list is in view.
    renderLibrary(*f.model, "library-notes", [](LibraryView& shown) {
        shown.notesToggle()->click();
        shown.verticalScrollBar()->setValue(shown.verticalScrollBar()->maximum());
    });
    view.notesToggle()->click();
    EXPECT_TRUE(view.notesList()->isHidden());
}

// Yahoo's chart endpoint over loopback HTTPS, with the queue's time passing only as it sleeps: every symbol but
// NOPE answers with MSFT's recorded history; NOPE is unknown.
struct YahooLoopback {
    // The server and clock live as long as the test that creates them, so they outlast the model's
    // queue.
    quorla::test::LoopbackServer server{quorla::test::LoopbackServer::Scheme::https};
    std::shared_ptr<test::SteppedClock> clock = std::make_shared<test::SteppedClock>();

    YahooLoopback() {
        const auto msft = quorla::test::readFile(quorla::test::fixturePath("yahoo/us-stock-MSFT.json"));
        // The captured path part is the symbol: NOPE gets a bodiless 404, and every other symbol,
        // AAPL included, gets MSFT's recorded JSON.
        server.server().Get(R"(/v8/finance/chart/([^/]+))",
                            [msft](const httplib::Request& request, httplib::Response& response) {
                                if (request.matches[1] == "NOPE") response.status = 404;
                                else response.set_content(msft, "application/json");
                            });
        server.start();
    }
    // Meant to be called from a fixture's `adjust`: the model's HTTP client trusts the loopback
    // certificate, calls this server, and waits on the test's clock.
    void serve(AppModelEnvironment& environment) {
        environment.http = std::make_shared<quorla::CurlHttpClient>(
            quorla::CurlHttpClient::Options{quorla::test::LoopbackServer::certificateFile()});
        environment.yahooBaseURL = server.url();
        environment.importClock = clock;
    }
};

// A queue sent to the background with "Continue in background" says how it ended in the status line, and the
// word stays there after the scan it starts, as an import's does.
TEST(LibraryView, AQueueThatEndsInTheBackgroundSaysHowInTheStatusLine) {
    // Cases: MSFT is saved and NOPE fails; a stop lands after MSFT; MSFT already stored comes from
    // the cache while AAPL downloads; and MSFT cached, then a stop before AAPL gives 0 downloaded.
    const struct {
        const char* name;
        const char* symbols;
        bool stopped;
        bool msftStored; // by an earlier queue, so that this one keeps it
        const char* said;
    } cases[] = {
        {"finished", "MSFT, NOPE", false, false, "Download finished: 1 downloaded \u00b7 0 cached \u00b7 1 failed"},
        {"paused", "MSFT, AAPL", true, false, "Download paused: 1 downloaded \u00b7 0 cached \u00b7 0 failed"},
        {"kept", "MSFT, AAPL", false, true, "Download finished: 1 downloaded \u00b7 1 cached \u00b7 0 failed"},
        {"kept, then paused", "MSFT, AAPL, NOPE", true, true,
         "Download paused: 0 downloaded \u00b7 1 cached \u00b7 0 failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server and fixture per case keep stored assets and clock state from leaking
        // between cases.
        YahooLoopback yahoo;
        LibraryFixture f({}, [&](AppModelEnvironment& environment) { yahoo.serve(environment); });
        if (c.msftStored) {
            // A first queue stores MSFT and is allowed to finish, so the case's own queue finds it
            // cached.
            f.model->startYahooSync({quorla::MarketSymbol{"MSFT", "MSFT", quorla::AssetClass::stocks, "MSFT"}}, false);
            ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing() && !f.model->busy(); }));
        }
        // For the stopped cases the clock holds the queue at its sleep after the first symbol,
        // giving the stop a fixed place to land.
        yahoo.clock->holding = c.stopped;
        f.model->setScreen(Screen::library);
        ContentView window(*f.model);
        window.resize(1500, 960);
        window.show();
        auto* footer = window.findChild<Footer*>();
        ASSERT_NE(footer, nullptr);
        {
            // The sheet lives only inside this block, so the queue keeps running after its sheet
            // has been destroyed.
            YahooSheet sheet(*f.model, &window);
            sheet.modePicker()->setCurrentIndex(sheet.modePicker()->findData(QString(kCustomSymbolsMode)));
            sheet.symbolsField()->setText(c.symbols);
            sheet.show();
            sheet.downloadButton()->click();
            ASSERT_TRUE(f.model->syncing());
            // While a queue runs, the close button reads "Continue in background", and clicking it
            // sends the queue there.
            ASSERT_EQ(sheet.closeButton()->text(), "Continue in background");
            sheet.closeButton()->click();
        }
        if (c.stopped) {
            // One completed symbol and one sleep mean the queue is held before its second symbol.
            ASSERT_TRUE(test::waitFor([&] { return yahoo.clock->sleeps >= 1 && f.model->syncCompleted() == 1; }));
            f.model->stopYahooSync();
        }
        ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing() && !f.model->busy(); }));
        // The footer still carries the queue's word after the scan that the download started.
        EXPECT_EQ(footer->content().message.toStdString(), c.said);
        if (!c.stopped) renderLibrary(*f.model, "library-after-background-queue");
    }
}

TEST(LibraryView, ProgressPanelFollowsTheDownloadQueue) {
    // An empty queue still runs: its total of 0 shows as 0 of 1.
    {
        LibraryFixture f;
        LibraryView view(*f.model);
        // An empty symbol list still starts a queue, which the panel shows until it ends.
        f.model->startYahooSync({}, false);
        ASSERT_TRUE(f.model->syncing());
        EXPECT_FALSE(view.progressPanel()->isHidden());
        EXPECT_EQ(view.progressBar()->maximum(), 1);
        EXPECT_EQ(view.progressBar()->value(), 0);
        ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing(); }));
        EXPECT_TRUE(view.progressPanel()->isHidden());
    }
    // A held queue over loopback HTTPS: one symbol done, the next one waits.
    YahooLoopback yahoo;
    auto& clock = yahoo.clock;
    // Holding is set before the model exists, so the queue's first sleep already waits.
    clock->holding = true;
    LibraryFixture f({}, [&](AppModelEnvironment& environment) { yahoo.serve(environment); });
    LibraryView view(*f.model);
    f.model->startYahooSync({quorla::MarketSymbol{"MSFT", "MSFT", quorla::AssetClass::stocks, "MSFT"},
                             quorla::MarketSymbol{"AAPL", "AAPL", quorla::AssetClass::stocks, "AAPL"}},
                            false);
    // The progress event reaches the interface thread after the queue went to sleep.
    ASSERT_TRUE(test::waitFor([&] { return clock->sleeps >= 1 && f.model->syncCompleted() == 1; }));
    EXPECT_FALSE(view.progressPanel()->isHidden());
    // One of two symbols done leaves the bar one step short of its maximum.
    EXPECT_EQ(view.progressBar()->value(), view.progressBar()->maximum() - 1);
    EXPECT_EQ(view.syncMessageLabel()->text().toStdString(), f.model->syncMessage());
    renderLibrary(*f.model, "library-syncing");
    // The panel's queue button reopens the Yahoo sheet on the running queue.
    view.queueButton()->click();
    EXPECT_TRUE(f.model->showYahoo());
    clock->holding = false;
    ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing(); }));
    EXPECT_TRUE(view.progressPanel()->isHidden());
}

} // namespace
} // namespace orvanel
