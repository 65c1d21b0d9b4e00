/*
 * Tests YahooSheet, the dialog that queues Yahoo downloads, against an AppModel whose HTTP client
 * talks to a loopback HTTPS server and whose import clock is a stepped clock, so a test can hold a
 * queue at a chosen sleep, release it or stop it. YahooFixture records every syncMessage the model
 * announces, so passing waits can be checked after the queue ends. The tests cover the form's
 * defaults, progress and per-asset error lines, 429 cooldowns, a pause and a resume from cached
 * history, and offline failures; reopened sheets show that a new sheet rebuilds its state from the
 * model alone.
 */
#include "Library/YahooSelection.hpp"
#include "Library/YahooSheet.hpp"
#include "Shell/ContentView.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/PaintedControls.hpp"

#include "LibraryViewSupport.hpp"

#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace orvanel {
namespace {

// Registers the shared application environment with GoogleTest during static initialisation.
const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);

// Yahoo's chart endpoint over HTTPS: MSFT answers (after `refusals` 429s), any other symbol is unknown.
// Offline, nothing answers at all.
struct YahooFixture {
    quorla::test::LoopbackServer yahoo{quorla::test::LoopbackServer::Scheme::https};
    quorla::test::TempDir root;
    std::shared_ptr<test::SteppedClock> clock = std::make_shared<test::SteppedClock>();
    // Atomic because the server's handler thread decrements it while the test thread sets it.
    std::atomic<int> refusals{0};
    std::unique_ptr<AppModel> model;
    // Every syncMessage in the order it was announced, including waits that later messages
    // replace.
    std::vector<std::string> messages;

    explicit YahooFixture(bool offline = false) {
        test::app();
        const auto msft = quorla::test::readFile(quorla::test::fixturePath("yahoo/us-stock-MSFT.json"));
        const auto unknown = quorla::test::readFile(quorla::test::fixturePath("yahoo/error-unknown-symbol.json"));
        // The JSON bodies are captured by copy; `this` gives the handler the refusal count.
        yahoo.server().Get(R"(/v8/finance/chart/([^/]+))", [=, this](const httplib::Request& request,
                                                                       httplib::Response& response) {
            if (request.matches[1] != "MSFT") {
                response.status = 404;
                response.set_content(unknown, "application/json");
            } else if (refusals > 0) {
                --refusals;
                response.status = 429;
            } else {
                response.set_content(msft, "application/json");
            }
        });
        yahoo.start();
        auto environment = test::libraryEnvironment(root);
        environment.http = std::make_shared<quorla::CurlHttpClient>(
            quorla::CurlHttpClient::Options{quorla::test::LoopbackServer::certificateFile()});
        // Offline mode points the model at a closed loopback port, so every request fails to
        // connect.
        environment.yahooBaseURL =
            offline ? "https://127.0.0.1:" + std::to_string(quorla::test::closedLoopbackPort()) : yahoo.url();
        environment.importClock = clock;
        model = std::make_unique<AppModel>(environment);
        // Only start-up is awaited here, not idleness.
        EXPECT_TRUE(test::waitFor([&] { return model->startupFinished(); }));
        // The model's change signal is connected only after start-up, so messages holds only what
        // the tests' queues announce.
        QObject::connect(model.get(), &AppModel::changed, [this](AppModel::Property property) {
            if (property == AppModel::Property::syncMessage) messages.push_back(model->syncMessage());
        });
    }
    // Releasing the clock before stopping lets a held queue reach its stop, and the wait keeps the
    // model from being destroyed while it still syncs.
    ~YahooFixture() {
        clock->holding = false;
        model->stopYahooSync();
        test::waitFor([&] { return !model->syncing(); });
    }

    // A sheet set to queue the custom text.
    std::unique_ptr<YahooSheet> sheet(const QString& symbols) {
        auto sheet = std::make_unique<YahooSheet>(*model);
        sheet->modePicker()->setCurrentIndex(sheet->modePicker()->findData(QString(kCustomSymbolsMode)));
        sheet->symbolsField()->setText(symbols);
        return sheet;
    }
};

// Pixels in the colour's hue, which the style shades lighter and darker.
int colouredPixels(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int apart = std::abs(pixel.hsvHue() - colour.hsvHue());
            if (pixel.hsvSaturation() >= 60 && std::min(apart, 360 - apart) <= 12) ++count;
        }
    return count;
}

// Only visible lines count, read from the scroll area's content widget.
std::vector<std::string> errorTexts(const YahooSheet& sheet) {
    std::vector<std::string> texts;
    for (const auto* line : sheet.errorList()->widget()->findChildren<PaintedText*>())
        if (!line->isHidden()) texts.push_back(line->text().toStdString());
    return texts;
}

TEST(YahooSheet, OpensWithItsDefaultsAndNoProgress) {
    YahooFixture f;
    test::RenderAppearance light(false);
    YahooSheet sheet(*f.model);
    // A new sheet opens in the expanded-universe mode, with the whole universe selected.
    EXPECT_EQ(sheet.modePicker()->currentData().toString(), kExpandedUniverseMode);
    EXPECT_EQ(sheet.modePicker()->count(), 7);
    EXPECT_EQ(sheet.symbolsField()->text(), "AAPL, MSFT, NVDA");
    EXPECT_FALSE(sheet.forceBox()->isChecked());
    EXPECT_EQ(sheet.selection().size(), f.model->universe().symbols.size());
    EXPECT_TRUE(sheet.downloadButton()->isEnabled());
    EXPECT_TRUE(sheet.downloadButton()->isDefault());
    EXPECT_TRUE(sheet.stopButton()->isHidden());
    // The progress bar's container stays hidden until a queue has run.
    EXPECT_TRUE(sheet.progressBar()->parentWidget()->isHidden()); // nothing has run yet
    EXPECT_TRUE(sheet.errorList()->isHidden());
    // The demo workspace holds no Yahoo history, so refreshing saved ones has nothing to queue.
    sheet.modePicker()->setCurrentIndex(sheet.modePicker()->findData(QString(kSavedAssetsMode)));
    EXPECT_FALSE(sheet.downloadButton()->isEnabled());
}

// A held queue: the form is off, Escape leaves it running, and a reopened sheet shows it as it is.
TEST(YahooSheet, QueueShowsProgressCountsAndPerAssetErrors) {
    YahooFixture f;
    // The clock holds the queue at its first sleep, after MSFT, for both passes.
    f.clock->holding = true;
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        auto sheet = f.sheet("msft, nope");
        sheet->show();
        // Only the light pass starts the queue; the dark pass opens a fresh sheet over the queue
        // that is still running.
        if (!dark) {
            // Return in the symbols field starts the download, since the download button is the
            // dialog's default.
            QTest::keyClick(sheet->symbolsField(), Qt::Key_Return);
            ASSERT_TRUE(f.model->syncing());
            ASSERT_TRUE(test::waitFor([&] { return f.clock->sleeps >= 1; })); // MSFT done, waiting to ask for NOPE
        }
        test::waitFor([&] { return f.model->syncCompleted() == 1; });
        EXPECT_FALSE(sheet->modePicker()->isEnabled());
        EXPECT_FALSE(sheet->symbolsField()->isEnabled());
        EXPECT_FALSE(sheet->forceBox()->isEnabled());
        EXPECT_EQ(sheet->closeButton()->text(), "Continue in background");
        EXPECT_TRUE(sheet->downloadButton()->isHidden());
        EXPECT_FALSE(sheet->stopButton()->isHidden());
        EXPECT_EQ(sheet->progressBar()->value(), 1);
        EXPECT_EQ(sheet->progressBar()->maximum(), 2);
        test::render(*sheet, "yahoo-sheet-busy", dark);
        // Escape hides the sheet, but the queue keeps running.
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(f.model->syncing());
    }

    f.clock->holding = false;
    ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing(); }));
    // After release, NOPE's 404 counts as the one failure.
    EXPECT_EQ(f.model->syncMessage(), "1 downloaded \u00b7 0 cached \u00b7 1 failed");
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        YahooSheet reopened(*f.model);
        EXPECT_EQ(reopened.progressMessage()->text().toStdString(), "1 downloaded \u00b7 0 cached \u00b7 1 failed");
        // A reopened sheet shows the finished queue: both symbols counted and NOPE's error listed.
        EXPECT_EQ(reopened.progressBar()->value(), 2);
        EXPECT_EQ(errorTexts(reopened), (std::vector<std::string>{
                                            "NOPE: Yahoo HTTP 404. History retained; this response will not be "
                                            "retried automatically."}));
        EXPECT_FALSE(reopened.errorList()->isHidden());
        test::render(reopened, "yahoo-sheet-failure", dark);
    }
    EXPECT_FALSE(f.model->demoMode());
    // The saved MSFT takes the model out of the demo workspace.
    EXPECT_EQ(f.model->savedAssets().front().id(), "Stocks:MSFT");
}

TEST(YahooSheet, TooManyRequestsCoolsDownAndThenSaves) {
    YahooFixture f;
    // One refusal: MSFT's first request gets a 429, and the cooldown then lets the retry save it.
    f.refusals = 1;
    auto sheet = f.sheet("MSFT");
    sheet->downloadButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing(); }));
    // The cooldown message passed through syncMessage while the queue waited, then was replaced by
    // the final counts.
    EXPECT_NE(std::find(f.messages.begin(), f.messages.end(), "MSFT \u00b7 Yahoo HTTP 429; cooling down for 60s"),
              f.messages.end());
    EXPECT_EQ(f.model->syncMessage(), "1 downloaded \u00b7 0 cached \u00b7 0 failed");
    EXPECT_TRUE(errorTexts(*sheet).empty());
    EXPECT_TRUE(sheet->errorList()->isHidden());
    ASSERT_EQ(f.model->savedAssets().size(), 1u);
    EXPECT_EQ(f.model->savedAssets().front().source, "Yahoo Finance");
}

// A wait for a cooldown says which refusal put it in place, also when an earlier instrument's did; the pacing's
// own wait names nothing. A queue in which every instrument failed shows its bar in the failure colour.
TEST(YahooSheet, AWaitSaysWhyAndAQueueThatSavedNothingShowsNoSuccess) {
    // Cases: one refusal with its own cooldown; four refusals that exhaust MSFT's retries, so
    // NOPE's wait names MSFT's refusal and nothing is saved; and no refusals, where the pacing
    // wait names no cause.
    const struct {
        int refusals;
        const char* symbols;
        std::string waiting;
        bool savedNothing;
    } cases[] = {
        {1, "MSFT", "MSFT \u00b7 Waiting 60s before the next request: Yahoo HTTP 429; cooling down for 60s", false},
        {4, "MSFT, NOPE",
         "NOPE \u00b7 Waiting 480s before the next request: MSFT: Yahoo HTTP 429; retry limit reached. History kept; "
         "provider cooldown persists.",
         true},
        {0, "MSFT, NOPE", "NOPE \u00b7 Waiting 10s before the next request", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waiting);
        YahooFixture f;
        f.refusals = c.refusals;
        // The single refusal's cooldown holds the queue while the sheet and the Data Library show it.
        const bool shown = c.refusals == 1;
        // holdingFrom counts sleeps from 1, so 1 holds the queue at its first sleep, here the
        // cooldown.
        if (shown) f.clock->holdingFrom = 1;
        auto sheet = f.sheet(c.symbols);
        sheet->downloadButton()->click();
        if (shown) {
            // The queue is held on the cooldown wait while the sheet and the Data Library are
            // rendered showing it.
            ASSERT_TRUE(test::waitFor([&] { return f.clock->sleeps >= 1 && f.model->syncMessage() == c.waiting; }))
                << f.model->syncMessage();
            f.model->setScreen(Screen::library);
            for (const bool dark : {false, true}) {
                test::RenderAppearance appearance(dark);
                test::render(*sheet, "yahoo-sheet-cooldown", dark);
                for (const QSize size : {QSize(1500, 960), QSize(1200, 780)}) {
                    ContentView window(*f.model);
                    window.resize(size);
                    test::render(window, "library-cooldown-" + std::to_string(size.width()), dark);
                }
            }
        }
        // The largest int lets every later sleep pass, releasing the queue.
        f.clock->holdingFrom = std::numeric_limits<int>::max();
        ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing(); }));
        EXPECT_NE(std::find(f.messages.begin(), f.messages.end(), c.waiting), f.messages.end());
        for (const bool dark : {false, true}) {
            test::RenderAppearance appearance(dark);
            YahooSheet reopened(*f.model);
            reopened.show();
            EXPECT_EQ(reopened.progressBar()->value(), reopened.progressBar()->maximum());
            const QImage bar = reopened.progressBar()->grab().toImage();
            // The bar shows the failure colour exactly when the queue saved nothing.
            EXPECT_EQ(colouredPixels(bar, Palette::down.resolve()) > 0, c.savedNothing) << dark;
            if (c.savedNothing) test::render(reopened, "yahoo-sheet-all-failed", dark);
        }
    }
}

TEST(YahooSheet, StopPausesTheQueueAndAReopenedSheetSaysSo) {
    YahooFixture f;
    f.clock->holding = true;
    {
        auto sheet = f.sheet("MSFT, NOPE");
        // Force is on for this run, so the resume below shows that force is not carried over.
        sheet->forceBox()->setChecked(true);
        sheet->downloadButton()->click();
        // MSFT is done and the queue is held before NOPE, where the stop lands.
        ASSERT_TRUE(test::waitFor([&] { return f.clock->sleeps >= 1 && f.model->syncCompleted() == 1; }));
        sheet->stopButton()->click();
        ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing(); }));
    }
    YahooSheet reopened(*f.model);
    EXPECT_EQ(reopened.progressMessage()->text().toStdString(),
              "Paused. Completed downloads are saved; start again to resume.");
    // NOPE was never asked for, so the bar stays at 1 of 2 and no error is listed.
    EXPECT_EQ(reopened.progressBar()->value(), 1);
    EXPECT_EQ(reopened.progressBar()->maximum(), 2);
    EXPECT_TRUE(reopened.errorList()->isHidden());
    EXPECT_FALSE(reopened.stopButton()->isVisible());
    EXPECT_EQ(reopened.closeButton()->text(), "Close");
    ASSERT_EQ(f.model->savedAssets().size(), 1u); // MSFT finished before the stop and stays

    // Starting again without "force" takes the fresh MSFT from the database.
    f.clock->holding = false;
    // Saved-assets mode selects only MSFT; without force, its fresh history comes from the
    // database as "cached".
    reopened.modePicker()->setCurrentIndex(reopened.modePicker()->findData(QString(kSavedAssetsMode)));
    ASSERT_EQ(reopened.selection().size(), 1u);
    reopened.downloadButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing(); }));
    EXPECT_EQ(f.model->syncMessage(), "0 downloaded \u00b7 1 cached \u00b7 0 failed");
}

// Without a network every instrument fails after its retries: each failure is listed with its reason as it
// happens, and a stop counts them.
TEST(YahooSheet, OfflineFailuresShowAsTheyHappenAndTheStopCountsThem) {
    // Offline: every request fails to connect.
    YahooFixture f(true);
    // AAPL's retries wait 15 s, 30 s and 60 s (two sleeps of 30 s); MSFT's first wait then holds the queue.
    f.clock->holdingFrom = 5;
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        auto sheet = f.sheet("AAPL, MSFT");
        sheet->show();
        // Only the light pass starts the queue; the dark pass opens a fresh sheet over the queue
        // already waiting on MSFT.
        if (!dark) sheet->downloadButton()->click();
        const QString waiting = QString::fromUtf8("MSFT \u00b7 Waiting 10s before the next request");
        ASSERT_TRUE(test::waitFor([&] { return sheet->progressMessage()->text() == waiting; }))
            << sheet->progressMessage()->text().toStdString();
        EXPECT_TRUE(f.model->syncing());
        EXPECT_EQ(f.model->syncCompleted(), 1);
        const auto errors = errorTexts(*sheet);
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 checks that the line starts with "AAPL: ", and the next line
        // checks that a reason follows it.
        EXPECT_EQ(errors[0].rfind("AAPL: ", 0), 0u) << errors[0];
        EXPECT_GT(errors[0].size(), std::string("AAPL: ").size()) << errors[0];
        EXPECT_FALSE(sheet->errorList()->isHidden());
        test::render(*sheet, "yahoo-sheet-offline", dark);
        // reject closes the sheet and leaves the queue running.
        sheet->reject();
    }

    // The stop lands while the queue is held on MSFT's wait, so AAPL is the only failure.
    f.model->stopYahooSync();
    ASSERT_TRUE(test::waitFor([&] { return !f.model->syncing(); }));
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        YahooSheet reopened(*f.model);
        EXPECT_EQ(reopened.progressMessage()->text().toStdString(),
                  "Paused. Completed downloads are saved; start again to resume. 1 failed.");
        EXPECT_EQ(errorTexts(reopened).size(), 1u);
        EXPECT_FALSE(reopened.errorList()->isHidden());
        test::render(reopened, "yahoo-sheet-offline-paused", dark);
    }
}

} // namespace
} // namespace orvanel
