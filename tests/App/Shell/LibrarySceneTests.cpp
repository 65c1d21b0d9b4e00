/*
 * Runs the whole application over a temporary data folder to check importing from the library
 * screen and from the menu. Scene supplies the chooser the file panels use, a backend on a closed
 * port and no demo assets, and waits for startup. Its destructor tears the app down before the
 * folder goes. chooseFile puts the next file into the chooser before triggering the menu item,
 * since the item asks the chooser for the file and then opens the sheet. The tests cover a
 * successful import and what it saves, the status line after each import, where the library's
 * links lead, and a bad CSV row that must leave the sheet open and the database unchanged.
 */
#include "Library/AssetTable.hpp"
#include "Library/ImportSheet.hpp"
#include "Library/LibraryView.hpp"
#include "Models/AppModel.hpp"
#include "Shell/Footer.hpp"
#include "Shell/OrvanelApp.hpp"
#include "Widgets/ChoiceButton.hpp"
#include "Widgets/LinkLabel.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/CurlHttpClient.hpp"

#include "App/EventLoop.hpp"
#include "App/PreparedChooser.hpp"
#include "ShellTestSupport.hpp"
#include "UrlCatcher.hpp"
#include "support/LoopbackServer.hpp"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanel {
namespace {

// Waits up to 60000 ms while processing events.
bool waitFor(const std::function<bool()>& condition) { return test::processEventsUntil(condition, 60000); }

// Searches every menu under the bar, submenus included, and returns the first action whose text
// matches exactly, or nullptr when none does.
QAction* menuAction(QMenuBar& bar, const QString& text) {
    for (auto* menu : bar.findChildren<QMenu*>())
        for (auto* action : menu->actions())
            if (action->text() == text) return action;
    return nullptr;
}

struct Scene {
    // Declared first so the folder is removed last, after the chooser and the app.
    quorla::test::TempDir root;
    // Answers file panels with the paths the test stores in next and nextSave.
    test::PreparedChooser chooser;
    std::unique_ptr<OrvanelApp> app;

    Scene() {
        test::application();
        AppModelEnvironment environment;
        environment.locations.storage = root / "data";
        environment.locations.legacy = root / "legacy";
        // The model keeps only a pointer, and the chooser outlives the app because it is declared
        // before it.
        environment.fileChooser = &chooser;
        environment.schedulerDisabled = true;
        environment.makeDemoAssets = [] { return std::vector<quorla::Asset>{}; };
        // The backend is a port where nothing listens: shared updates fail at once and change nothing.
        auto backend = std::make_shared<quorla::ZervClient>(
            quorla::ZervClient::Options{"http://127.0.0.1:" + std::to_string(quorla::test::closedLoopbackPort()), {}},
            std::make_shared<quorla::CurlHttpClient>());
        app = std::make_unique<OrvanelApp>(std::move(environment), UpdateController::Configuration{{}, "1.0", nullptr},
                                           std::move(backend));
        EXPECT_TRUE(waitFor([&] { return app->model().startupFinished(); }));
    }
    // The app is destroyed explicitly and its deferred deletions run while the chooser and the
    // folder still exist.
    ~Scene() {
        app.reset();
        test::processEvents();
    }

    std::filesystem::path database() const { return root / "data/history.sqlite"; }

    // "Import Price History…" with the given file, then the sheet it opens.
    ImportSheet* chooseFile(const std::filesystem::path& file) {
        chooser.next = file;
        // The ellipsis is the single character U+2026, and the text must match it exactly.
        menuAction(*app->mainWindow().menuBar(), QString::fromUtf8("Import Price History\u2026"))->trigger();
        test::processEvents();
        return app->contentView().findChild<ImportSheet*>();
    }
};

TEST(LibraryScene, ImportedCsvIsSavedSelectedAndScreened) {
    Scene scene;
    scene.app->model().setScreen(Screen::library);
    auto* library = scene.app->contentView().findChild<LibraryView*>();
    ASSERT_NE(library, nullptr);
    // Empty because the environment makes no demo assets.
    EXPECT_EQ(library->assetTable()->rowCount(), 0);
    // The library's own entry: "Import CSV" asks for the file and opens the sheet.
    scene.chooser.next = quorla::test::fixturePath("csv/TSLA_2017_yahoo-download.csv");
    library->importButton()->click();
    test::processEvents();
    auto* sheet = scene.app->contentView().findChild<ImportSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The suggested symbol is the file's stem in upper case: "TSLA_2017_yahoo-download" becomes
    // "TSLA_2017_YAHOO-DOWNLOAD".
    EXPECT_EQ(sheet->symbolField()->text(), "TSLA_2017_YAHOO-DOWNLOAD");
    // Padded and lower case on purpose: the stored name "TSLA" and id "Stocks:TSLA" show the sheet
    // trims and upper-cases it.
    sheet->symbolField()->setText(" tsla ");
    QTest::keyClick(sheet->symbolField(), Qt::Key_Return); // the default button
    // Still importing right after the key press, so the import runs asynchronously and the sheet
    // closes later.
    EXPECT_TRUE(sheet->importing());
    QPointer<ImportSheet> open(sheet);
    ASSERT_TRUE(waitFor([&] { return !open; }));

    auto& model = scene.app->model();
    EXPECT_FALSE(model.showImport());
    EXPECT_EQ(model.screen(), Screen::pattern);
    EXPECT_EQ(model.selectedID(), std::optional<std::string>("Stocks:TSLA"));
    EXPECT_FALSE(model.demoMode());
    quorla::HistoryStore stored(scene.database(), true);
    const auto assets = stored.allAssets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets.front().id(), "Stocks:TSLA");
    EXPECT_EQ(assets.front().name, "TSLA");
    // 23 is the number of daily rows in the fixture.
    EXPECT_EQ(assets.front().bars.size(), 23u);
    EXPECT_EQ(assets.front().adjustment, "Adjusted close (imported)");
    EXPECT_EQ(assets.front().source, "CSV import");

    // Back on the library, the saved workspace lists it.
    model.setScreen(Screen::library);
    // Looked up again after the screen change instead of reusing the earlier pointer.
    library = scene.app->contentView().findChild<LibraryView*>();
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->assetTable()->rowCount(), 1);
    EXPECT_EQ(library->assetTable()->rowAsset(0).id(), "Stocks:TSLA");
    EXPECT_TRUE(library->workspaceSegments()[1]->isCurrent()); // "My data"
    // The separator after "23 daily bars" is a middle dot, U+00B7.
    EXPECT_TRUE(library->storedBarsCounter().startsWith(QString::fromUtf8("23 daily bars \u00b7 ")));
}

// With the shared update failing (no network) and an export's word in the status line, each import says what it
// saved, for which asset, once its scan is done.
TEST(LibraryScene, AFinishedImportSaysWhatItSaved) {
    Scene scene;
    auto& model = scene.app->model();
    scene.app->mainWindow().show();
    // Waits for the shared update to fail against the closed port and for the model to go idle, so
    // a late status from it cannot overwrite the import's message.
    ASSERT_TRUE(waitFor([&] { return model.lastSharedSyncCompleted() == std::optional<bool>(false) && !model.busy(); }));
    auto* footer = scene.app->contentView().findChild<Footer*>();
    ASSERT_NE(footer, nullptr);
    // Two passes with the same file under different symbols, each starting from an export's
    // status.
    for (const char* symbol : {"TSLA", "TSLA2"}) {
        scene.chooser.nextSave = scene.root / "screen.csv";
        menuAction(*scene.app->mainWindow().menuBar(), QString::fromUtf8("Export Screen\u2026"))->trigger();
        // rfind from position 0 is a starts-with check: the status must begin with "Exported ".
        ASSERT_EQ(model.status().rfind("Exported ", 0), 0u) << model.status();

        auto* sheet = scene.chooseFile(quorla::test::fixturePath("csv/TSLA_2017_yahoo-download.csv"));
        ASSERT_NE(sheet, nullptr);
        sheet->symbolField()->setText(symbol);
        QTest::keyClick(sheet->symbolField(), Qt::Key_Return);
        QPointer<ImportSheet> open(sheet);
        // Waits for the sheet's deletion and for the model to finish its work, since the message
        // appears only once the scan is done.
        ASSERT_TRUE(waitFor([&] { return !open && !model.busy(); }));
        // For the first pass this reads "Imported TSLA (Stocks): 23 daily prices saved".
        const std::string said = "Imported " + std::string(symbol) + " (Stocks): 23 daily prices saved";
        EXPECT_EQ(model.status(), said);
        EXPECT_EQ(footer->content().message.toStdString(), said);
    }
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        model.setAppearance(appearance);
        test::processEvents();
        test::saveRender(footer->grab().toImage(), "footer-import-" + std::string(rawValue(appearance)) + ".png");
    }
}

// The library's links go to the desktop's browser.
TEST(LibraryScene, LinksOpenTheirPages) {
    Scene scene;
    scene.app->model().setScreen(Screen::library);
    auto* library = scene.app->contentView().findChild<LibraryView*>();
    ASSERT_NE(library, nullptr);
    // Collects the https URLs the desktop is asked to open, in place of a browser.
    test::UrlCatcher browser("https");
    std::map<QString, QString> opened;
    for (auto* label : library->findChildren<DetailLabel*>()) {
        auto* link = dynamic_cast<LinkLabel*>(label); // LinkLabel has no meta-object of its own
        if (!link) continue;
        // Cleared for each label so every click must open exactly one page.
        browser.opened.clear();
        QTest::mouseClick(link, Qt::LeftButton);
        ASSERT_EQ(browser.opened.size(), 1u) << link->text().toStdString();
        opened[link->text()] = browser.opened.front().host();
    }
    // Exactly these three links, each keyed by its text with only the host of its URL.
    EXPECT_EQ(opened, (std::map<QString, QString>{{"Data provided by CoinGecko", "www.coingecko.com"},
                                                  {QString::fromUtf8("CRSP data coverage \u2197"), "www.crsp.org"},
                                                  {QString::fromUtf8("Alpha Vantage documentation \u2197"),
                                                   "www.alphavantage.co"}}));
}

TEST(LibraryScene, BadRowKeepsTheSheetAndTheDatabase) {
    Scene scene;
    auto text = quorla::test::readFile(quorla::test::fixturePath("csv/TSLA_2017_yahoo-download.csv"));
    // Row 7 (the header is row 1): 2017-04-25, its "Adj Close" unreadable.
    const std::string good = "313.790009,313.790009,6737700";
    ASSERT_NE(text.find(good), std::string::npos);
    text.replace(text.find(good), good.size(), "313.790009,n/a,6737700");
    quorla::test::writeFile(scene.root / "tsla.csv", text);
    // The dump before the import is what the database must still equal after the failed attempts.
    const auto before = quorla::test::databaseDump(scene.database());
    ASSERT_FALSE(before.empty());

    auto* sheet = scene.chooseFile(scene.root / "tsla.csv");
    ASSERT_NE(sheet, nullptr);
    // The stem "tsla" suggests "TSLA", so the import can run without editing the field.
    EXPECT_EQ(sheet->symbolField()->text(), "TSLA");
    sheet->importButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->importing(); }));
    EXPECT_EQ(sheet->validation(), std::optional<QString>("Row 7: invalid date or numeric close."));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(scene.app->model().showImport());
    EXPECT_EQ(quorla::test::databaseDump(scene.database()), before);

    // A retry with the same text fails the same way; Escape then closes the sheet and lowers the flag.
    sheet->importButton()->click();
    EXPECT_EQ(sheet->validation(), std::optional<QString>("Row 7: invalid date or numeric close."));
    // The retry must also finish before Escape is sent, so the sheet is idle when it closes.
    ASSERT_TRUE(waitFor([&] { return !sheet->importing(); }));
    QPointer<ImportSheet> open(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    test::processEvents();
    // The QPointer being null shows the sheet was deleted, not just hidden.
    EXPECT_FALSE(open);
    EXPECT_FALSE(scene.app->model().showImport());
}

} // namespace
} // namespace orvanel
