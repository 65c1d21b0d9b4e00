/*
 * Tests the CSV import sheet through a real AppModel over a temporary library. Each fixture writes
 * a CSV file and makes the prepared chooser return it. It then waits for startup and calls
 * chooseCSV, so each sheet opens on that file. The tests check the prefilled fields and how the
 * button is enabled. They check that an import started and then rejected still saves the asset and
 * moves to the pattern screen. They also render the idle, failed and busy states in light and dark
 * appearance.
 */
#include "Library/ImportSheet.hpp"

#include "LibraryViewSupport.hpp"

#include "App/PreparedChooser.hpp"

#include <QComboBox>
#include <QLineEdit>

namespace orvanel {
namespace {

// gtest owns the registered environment and sets it up before any test runs.
const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);

// Members are destroyed in reverse order, so the model goes before the chooser and the temporary
// directory it points into.
struct ImportFixture {
    quorla::test::TempDir root;
    test::PreparedChooser chooser;
    std::unique_ptr<AppModel> model;

    explicit ImportFixture(std::string csv, std::string filename = "aapl") {
        test::app();
        auto environment = test::libraryEnvironment(root);
        environment.fileChooser = &chooser;
        quorla::test::writeFile(root / (filename + ".txt"), csv);
        // The chooser must hold the path before chooseCSV runs, since chooseCSV is what asks for
        // the file.
        chooser.next = root / (filename + ".txt");
        model = std::make_unique<AppModel>(environment);
        EXPECT_TRUE(test::waitFor([&] { return model->startupFinished(); }));
        // chooseCSV is called only after startup finishes, so the sheets built in each test start
        // with this file chosen.
        model->chooseCSV();
    }

};

TEST(ImportSheet, PrefillsFromTheFileAndEnablesOnTheTrimmedSymbol) {
    ImportFixture f("date,close\n2024-01-02,1\n2024-01-03,2\n");
    ImportSheet sheet(*f.model);
    // The symbol is the upper-cased file stem: "aapl.txt" gives "AAPL".
    EXPECT_EQ(sheet.symbolField()->text(), "AAPL");
    EXPECT_EQ(sheet.currencyField()->text(), "USD");
    EXPECT_EQ(sheet.sourceField()->text(), "CSV import");
    EXPECT_EQ(sheet.categoryPicker()->count(), 4);
    EXPECT_TRUE(sheet.importButton()->isEnabled());
    EXPECT_TRUE(sheet.importButton()->isDefault());
    // Tabs, line feeds and the no-break space U+00A0 all count as blank, so each of these symbols
    // disables Import.
    for (const char* blank : {" \t", "\n", "\u00a0"}) {
        sheet.symbolField()->setText(QString::fromUtf8(blank));
        EXPECT_FALSE(sheet.importButton()->isEnabled()) << blank;
    }
    sheet.symbolField()->setText("aapl");
    // The source is checked untrimmed: empty disables Import, but a lone space enables it again.
    sheet.sourceField()->setText("");
    EXPECT_FALSE(sheet.importButton()->isEnabled());
    sheet.sourceField()->setText(" ");
    EXPECT_TRUE(sheet.importButton()->isEnabled());
}

// Cancelling does not stop an import: it is saved and Pattern Match shows it.
TEST(ImportSheet, ClosingTheSheetLetsTheImportFinish) {
    // An "adj close" header makes the parser report adjusted data, which the saved asset's
    // adjustment text reflects.
    ImportFixture f("date,adj close\n2024-01-02,1\n2024-01-03,2\n2024-01-04,3\n");
    f.model->setScreen(Screen::library);
    auto* sheet = new ImportSheet(*f.model);
    // Rejecting closes the sheet and deletes it, so the import must outlive its widget.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    // Index 2 is the category whose id prefix is "Crypto".
    sheet->categoryPicker()->setCurrentIndex(2);
    sheet->performImport();
    sheet->reject();
    // A finished import switches the model from the library screen to the pattern screen.
    ASSERT_TRUE(test::waitFor([&] { return f.model->screen() == Screen::pattern; }));
    EXPECT_FALSE(f.model->demoMode());
    ASSERT_EQ(f.model->savedAssets().size(), 1u);
    EXPECT_EQ(f.model->savedAssets().back().id(), "Crypto:AAPL");
    EXPECT_EQ(f.model->savedAssets().back().adjustment, "Adjusted close (imported)");
}

TEST(ImportSheet, RendersIdleBusyAndFailed) {
    // A file with one bar always fails validation, which needs two observations.
    ImportFixture f("date,close\n2024-01-02,1\n", "spx daily");
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        // Sheets are built inside the appearance scope so they take its palette.
        ImportSheet idle(*f.model);
        test::render(idle, "import-sheet-idle", dark);
        ImportSheet failed(*f.model);
        failed.performImport();
        ASSERT_TRUE(test::waitFor([&] { return !failed.importing(); }));
        EXPECT_EQ(failed.validation(),
                  std::optional<QString>("Import at least two daily observations. Pattern and volatility screens need "
                                         "longer histories."));
        test::render(failed, "import-sheet-failed", dark);
        // The retry uses the same one-bar file. It reports importing and disables the button at
        // once, before it fails again.
        failed.performImport();
        EXPECT_TRUE(failed.importing());
        EXPECT_FALSE(failed.importButton()->isEnabled());
        test::render(failed, "import-sheet-busy", dark); // the old message stays while the retry runs
        // Waiting here lets the retry end before the sheet and the appearance go out of scope.
        ASSERT_TRUE(test::waitFor([&] { return !failed.importing(); }));
    }
}

} // namespace
} // namespace orvanel
