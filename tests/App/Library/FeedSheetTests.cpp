#include "Library/FeedSheet.hpp"
#include "Models/Background.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/PaintedControls.hpp"

#include "LibraryViewSupport.hpp"

#include "App/FakeTaskTimer.hpp"
#include "App/MemorySecrets.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace orvanel {
namespace {

const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);

// The provider's "/query" endpoint over HTTPS: IBM answers with a real daily history, USDT with two days of a
// stablecoin, NOPE is unknown (404), BUSY is rate-limited (429) and HTML answers with a web page. While
// `holding`, every answer waits; while `refusing`, every answer is 429. Time on the sheets' timer moves only
// as the test says.
struct FeedFixture {
    quorla::test::LoopbackServer provider{quorla::test::LoopbackServer::Scheme::https};
    quorla::test::TempDir root;
    std::shared_ptr<test::MemorySecrets> secrets = std::make_shared<test::MemorySecrets>();
    std::atomic<bool> holding{false}, refusing{false};
    std::shared_ptr<test::FakeTimer> timer = std::make_shared<test::FakeTimer>(quorla::Date{0});
    std::unique_ptr<AppModel> model;

    // The real keyring when `keyring` is set, else the one in memory.
    explicit FeedFixture(bool keyring = false) {
        test::app();
        const auto ibm = quorla::test::readFile(quorla::test::fixturePath("alphavantage/IBM-daily-adjusted.json"));
        provider.server().Get("/query", [=, this](const httplib::Request& request, httplib::Response& response) {
            {
                const std::lock_guard lock(mutex_);
                targets_.push_back(request.target);
            }
            while (holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto symbol = request.get_param_value("symbol");
            if (refusing || symbol == "BUSY") {
                response.status = 429;
            } else if (symbol == "IBM") {
                response.set_content(ibm, "application/json");
            } else if (symbol == "USDT") {
                response.set_content(R"j({"Meta Data": {"1. Information": "Daily Prices and Volumes for Digital Currency"},
                    "Time Series (Digital Currency Daily)": {"2024-01-03": {"4a. close (USD)": "1.0002"},
                                                            "2024-01-02": {"4a. close (USD)": "0.9998"}}})j",
                                     "application/json");
            } else if (symbol == "HTML") {
                response.set_content("<html><body>Service unavailable</body></html>", "text/html");
            } else {
                response.status = 404;
            }
        });
        provider.start();
        auto environment = test::libraryEnvironment(root);
        environment.http = std::make_shared<quorla::CurlHttpClient>(
            quorla::CurlHttpClient::Options{quorla::test::LoopbackServer::certificateFile()});
        environment.alphaVantageBaseURL = provider.url();
        if (!keyring) environment.secrets = secrets;
        model = std::make_unique<AppModel>(environment);
        EXPECT_TRUE(test::waitFor([&] { return model->startupFinished(); }));
    }
    ~FeedFixture() { holding = false; }

    std::vector<std::string> targets() {
        const std::lock_guard lock(mutex_);
        return targets_;
    }
    std::string storedKey() const { return secrets->item(APIKeyStore::service(), APIKeyStore::kAccount); }

    // A shown sheet with the given form values.
    std::unique_ptr<FeedSheet> sheet(const QString& key, const QString& symbol,
                                     quorla::AssetClass category = quorla::AssetClass::stocks, bool remember = false) {
        auto sheet = std::make_unique<FeedSheet>(*model, timer);
        sheet->keyField()->setText(key);
        sheet->symbolField()->setText(symbol);
        sheet->categoryPicker()->setCurrentIndex(sheet->categoryPicker()->findData(static_cast<int>(category)));
        sheet->rememberBox()->setChecked(remember);
        sheet->show();
        return sheet;
    }

    // The sheet's load has ended, a failure shown after its moment.
    bool finished(const FeedSheet& sheet) {
        timer->advance(FeedSheet::kLoadingAtLeast);
        return test::waitFor([&] { return !sheet.loading(); });
    }

private:
    std::mutex mutex_;
    std::vector<std::string> targets_;
};



TEST(FeedSheet, OpensWithTheStoredKeyMaskedAndRememberedAndOffersNoIndexes) {
    struct Case {
        const char* stored; // nullptr: no item
        bool available;
        const char* key;
        bool remember, connectable;
    } cases[] = {
        {nullptr, true, "", false, false},
        {"stored-key", true, "stored-key", true, true},
        {"stored-key", false, "", false, false}, // a keyring that cannot be read reads as no key
    };
    for (const auto& c : cases) {
        FeedFixture f;
        if (c.stored) APIKeyStore::save(*f.secrets, c.stored);
        f.secrets->available = c.available;
        FeedSheet sheet(*f.model);
        EXPECT_EQ(sheet.keyField()->text(), c.key);
        EXPECT_EQ(sheet.keyField()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(sheet.rememberBox()->isChecked(), c.remember);
        EXPECT_EQ(sheet.connectButton()->isEnabled(), c.connectable) << c.key;
        EXPECT_EQ(sheet.symbolField()->text(), "IBM");
        EXPECT_EQ(sheet.nameField()->text(), "");
        EXPECT_EQ(sheet.message(), std::nullopt);
        EXPECT_EQ(f.secrets->writes, c.stored ? 1 : 0);
    }

    FeedFixture f;
    FeedSheet sheet(*f.model);
    QStringList classes;
    for (int i = 0; i < sheet.categoryPicker()->count(); ++i) classes << sheet.categoryPicker()->itemText(i);
    EXPECT_EQ(classes, (QStringList{"Stocks", "Crypto", "Commodities"}));
    EXPECT_EQ(sheet.width(), 535);
    EXPECT_EQ(sheet.rememberBox()->text(), "Save key in the system keyring");

    // Return never presses "Connect & load", which has no keyboard shortcut.
    sheet.show();
    sheet.keyField()->setText("typed-key");
    ASSERT_TRUE(sheet.connectButton()->isEnabled());
    QTest::keyClick(sheet.keyField(), Qt::Key_Return);
    QTest::keyClick(sheet.symbolField(), Qt::Key_Enter);
    EXPECT_FALSE(sheet.loading());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(f.targets().empty());

    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        FeedSheet idle(*f.model);
        test::render(idle, "feed-sheet-idle", dark);
    }
}

TEST(FeedSheet, PublicSampleLoadsIbmAndLeavesTheKeyringAlone) {
    FeedFixture f;
    APIKeyStore::save(*f.secrets, "user-key");
    const int writes = f.secrets->writes;
    FeedSheet sheet(*f.model);
    sheet.show();
    ASSERT_TRUE(sheet.rememberBox()->isChecked());
    sheet.categoryPicker()->setCurrentIndex(sheet.categoryPicker()->findData(static_cast<int>(quorla::AssetClass::crypto)));
    sheet.symbolField()->setText("BTC");

    sheet.sampleButton()->click();
    EXPECT_TRUE(sheet.loading());
    EXPECT_EQ(sheet.keyField()->text(), "demo");
    EXPECT_EQ(sheet.symbolField()->text(), "IBM");
    EXPECT_EQ(sheet.nameField()->text(), "IBM");
    EXPECT_EQ(pickedAssetClass(*sheet.categoryPicker()), quorla::AssetClass::stocks);
    EXPECT_FALSE(sheet.rememberBox()->isChecked());
    ASSERT_TRUE(f.finished(sheet));

    EXPECT_EQ(sheet.message(), std::nullopt);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    ASSERT_EQ(f.targets().size(), 1u);
    EXPECT_EQ(f.targets().front(), "/query?apikey=demo&function=TIME_SERIES_DAILY_ADJUSTED&symbol=IBM&outputsize=full");
    EXPECT_EQ(f.secrets->writes, writes);
    EXPECT_EQ(f.storedKey(), "user-key");
    EXPECT_EQ(f.secrets->foreignThreadCalls, 0);

    EXPECT_EQ(f.model->screen(), Screen::pattern);
    EXPECT_FALSE(f.model->demoMode());
    ASSERT_EQ(f.model->savedAssets().size(), 1u);
    const auto& saved = f.model->savedAssets().front();
    EXPECT_EQ(saved.source, "Alpha Vantage \u00b7 public sample");
    EXPECT_EQ(saved.name, "IBM");
    EXPECT_EQ(saved.bars.size(), 6u);
    EXPECT_EQ(f.model->database()->allAssets().size(), 1u);
}

// Failures show in the message line, leave the sheet open and ready, and neither the key nor a history is kept.
TEST(FeedSheet, FailuresShowInTheSheetAndKeepNothing) {
    const std::string httpError = "The data provider returned an HTTP error. Try again later.";
    struct Case {
        QString key, symbol;
        quorla::AssetClass category;
        std::string message;
        std::size_t requests;
    } cases[] = {
        {"user-key", "busy", quorla::AssetClass::stocks, httpError, 1},
        {"user-key", "NOPE", quorla::AssetClass::crypto, httpError, 1},
        {"user-key", "HTML", quorla::AssetClass::stocks, "Unexpected provider response.", 1},
        {"user-key", "gold", quorla::AssetClass::commodities,
         "Daily commodity feeds support WTI, BRENT and NATURAL_GAS. Import daily CSV histories for other commodities.",
         0},
        // Line breaks alone enable the button (it trims spaces and tabs) but leave no key to send.
        {"\n\n", "IBM", quorla::AssetClass::stocks, "Add your Alpha Vantage API key in Data Library.", 0},
    };
    for (const auto& c : cases) {
        FeedFixture f;
        const auto before = quorla::test::databaseDump(f.root / "data/history.sqlite");
        auto sheet = f.sheet(c.key, c.symbol, c.category, true);
        ASSERT_TRUE(sheet->connectButton()->isEnabled()) << c.symbol.toStdString();
        sheet->connectButton()->click();
        ASSERT_TRUE(f.finished(*sheet));
        EXPECT_EQ(sheet->message(), std::optional<QString>(QString::fromStdString(c.message))) << c.symbol.toStdString();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->connectButton()->isEnabled());
        EXPECT_EQ(sheet->connectButton()->text(), "Connect && load");
        EXPECT_EQ(f.targets().size(), c.requests) << c.symbol.toStdString();
        EXPECT_EQ(f.secrets->writes, 0);
        EXPECT_TRUE(f.model->savedAssets().empty());
        EXPECT_EQ(quorla::test::databaseDump(f.root / "data/history.sqlite"), before);
    }

    // "wti" goes out as WTI; the reply's 404 fails it like any other.
    FeedFixture f;
    auto sheet = f.sheet("user-key", "wti", quorla::AssetClass::commodities);
    sheet->connectButton()->click();
    ASSERT_TRUE(f.finished(*sheet));
    ASSERT_EQ(f.targets().size(), 1u);
    EXPECT_EQ(f.targets().front(), "/query?apikey=user-key&function=WTI&interval=daily");
    EXPECT_EQ(sheet->message(), std::optional<QString>(QString::fromStdString(httpError)));
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        auto failed = f.sheet("user-key", "BUSY");
        failed->connectButton()->click();
        ASSERT_TRUE(f.finished(*failed));
        test::render(*failed, "feed-sheet-failure", dark);
    }
}

// After a failure, the sample (or any new attempt) clears the old message and shows itself loading for a moment at
// least before its own outcome, even when it fails at once with the same text.
TEST(FeedSheet, ANewAttemptClearsThePreviousFailureFirst) {
    const QString httpError = "The data provider returned an HTTP error. Try again later.";
    FeedFixture f;
    f.refusing = true;
    auto sheet = f.sheet("user-key", "IBM");
    sheet->connectButton()->click();
    ASSERT_TRUE(f.finished(*sheet));
    ASSERT_EQ(sheet->message(), httpError);

    sheet->sampleButton()->click();
    EXPECT_TRUE(sheet->loading());
    EXPECT_EQ(sheet->message(), std::nullopt);
    // The sample's request has been refused and its failure delivered; the attempt still shows.
    ASSERT_TRUE(finishBackgroundWork(std::chrono::minutes(1)));
    QCoreApplication::processEvents();
    ASSERT_EQ(f.targets().size(), 2u);
    EXPECT_TRUE(sheet->loading());
    EXPECT_EQ(sheet->message(), std::nullopt);
    EXPECT_EQ(sheet->connectButton()->text(), "Loading daily history\u2026");
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        test::render(*sheet, "feed-sheet-sample-after-failure", dark);
    }
    f.timer->advance(FeedSheet::kLoadingAtLeast);
    EXPECT_FALSE(sheet->loading());
    EXPECT_EQ(sheet->message(), httpError);
    EXPECT_TRUE(sheet->isVisible());
}

// The running load keeps the values it started with, the sheet cannot be closed until it ends, and the key
// it saves is trimmed, before the history.
TEST(FeedSheet, RunningLoadKeepsItsValuesAndTheSheetOpen) {
    FeedFixture f;
    f.holding = true;
    auto sheet = f.sheet(" \tuser-key-4711  ", "ibm", quorla::AssetClass::stocks, true);
    sheet->nameField()->setText("International Business Machines");
    sheet->connectButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !f.targets().empty(); }));
    EXPECT_TRUE(sheet->loading());
    EXPECT_FALSE(sheet->connectButton()->isEnabled());
    EXPECT_EQ(sheet->connectButton()->text(), "Loading daily history\u2026");
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->sampleButton()->isEnabled());
    EXPECT_TRUE(sheet->findChild<QProgressBar*>()->isVisible());

    // The fields stay editable, but the load goes on with what it read.
    for (auto* field : {sheet->keyField(), sheet->symbolField(), sheet->nameField()}) EXPECT_TRUE(field->isEnabled());
    sheet->symbolField()->setText("MSFT");
    sheet->keyField()->setText("other-key");
    sheet->rememberBox()->setChecked(false);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->close());
    sheet->reject();
    EXPECT_TRUE(sheet->isVisible());
    for (const bool dark : {false, true}) {
        test::RenderAppearance appearance(dark);
        test::render(*sheet, "feed-sheet-busy", dark);
    }

    EXPECT_EQ(f.secrets->writes, 0);
    f.holding = false;
    ASSERT_TRUE(f.finished(*sheet));
    EXPECT_EQ(sheet->message(), std::nullopt);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(f.targets().front(),
              "/query?apikey=user-key-4711&function=TIME_SERIES_DAILY_ADJUSTED&symbol=IBM&outputsize=full");
    EXPECT_EQ(f.storedKey(), "user-key-4711");
    EXPECT_EQ(f.secrets->foreignThreadCalls, 0);
    const auto stored = f.model->database()->allAssets();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().id(), "Stocks:IBM");
    EXPECT_EQ(stored.front().name, "International Business Machines");
    EXPECT_EQ(stored.front().source, "Alpha Vantage");

    // A second load of the same symbol replaces it; one entry stays.
    auto again = f.sheet("user-key-4711", "IBM");
    again->connectButton()->click();
    ASSERT_TRUE(f.finished(*again));
    EXPECT_EQ(f.model->savedAssets().size(), 1u);
    EXPECT_EQ(f.model->savedAssets().front().name, "IBM");
}

// A keyring that refuses the key stops the load before the database: nothing is stored.
TEST(FeedSheet, RefusedKeyringStoresNothing) {
    struct Case {
        bool existing;
        const char* message;
    } cases[] = {
        {false, "Could not save the API key in the system keyring."},
        {true, "Could not update the API key in the system keyring."},
    };
    for (const auto& c : cases) {
        FeedFixture f;
        if (c.existing) APIKeyStore::save(*f.secrets, "old-key");
        f.secrets->failWrites = true;
        auto sheet = f.sheet("new-key", "IBM", quorla::AssetClass::stocks, true);
        sheet->connectButton()->click();
        ASSERT_TRUE(f.finished(*sheet));
        EXPECT_EQ(sheet->message(), std::optional<QString>(c.message));
        EXPECT_EQ(f.targets().size(), 1u);
        EXPECT_TRUE(f.model->savedAssets().empty());
        EXPECT_TRUE(f.model->database()->allAssets().empty());
        EXPECT_EQ(f.storedKey(), c.existing ? "old-key" : "");
        EXPECT_EQ(f.secrets->foreignThreadCalls, 0);
    }
}

// The store refuses a stablecoin after the key was saved: the key stays, the history does not.
TEST(FeedSheet, StoreRefusalAfterTheFetchKeepsTheSavedKey) {
    FeedFixture f;
    auto sheet = f.sheet("user-key", "usdt", quorla::AssetClass::crypto, true);
    sheet->connectButton()->click();
    ASSERT_TRUE(f.finished(*sheet));
    EXPECT_EQ(sheet->message(),
              std::optional<QString>("Stablecoins are excluded from the screener and projection match pool."));
    EXPECT_EQ(f.targets(), (std::vector<std::string>{
                               "/query?apikey=user-key&function=DIGITAL_CURRENCY_DAILY&symbol=USDT&market=USD"}));
    EXPECT_EQ(f.storedKey(), "user-key");
    EXPECT_TRUE(f.model->database()->allAssets().empty());
    EXPECT_TRUE(sheet->isVisible());
}

// The sheet against a real Secret Service: tests/keyring/in-keyring-session runs this in a throw-away keyring
// (a ctest entry of its own); elsewhere it skips rather than touch the user's keyring.
TEST(FeedSheet, RealKeyringWhenOneRuns) {
    if (!std::getenv("ORVANEL_TEST_KEYRING")) GTEST_SKIP() << "no Secret Service session (set ORVANEL_TEST_KEYRING to run)";
    FeedFixture f(true);
    const std::string key = "feed-check-" + std::to_string(QDateTime::currentMSecsSinceEpoch());
    auto sheet = f.sheet(QString::fromStdString(" " + key + " "), "IBM", quorla::AssetClass::stocks, true);
    sheet->connectButton()->click();
    ASSERT_TRUE(f.finished(*sheet));
    EXPECT_EQ(sheet->message(), std::nullopt);
    EXPECT_EQ(f.model->savedAssets().size(), 1u);

    QProcess lookup;
    lookup.start("secret-tool", {"lookup", "server", QString::fromStdString(APIKeyStore::service()), "user",
                                 QString::fromLatin1(APIKeyStore::kAccount)});
    ASSERT_TRUE(lookup.waitForFinished(10000));
    EXPECT_EQ(lookup.readAllStandardOutput().toStdString(), key);

    FeedSheet reopened(*f.model);
    EXPECT_EQ(reopened.keyField()->text().toStdString(), key);
    EXPECT_TRUE(reopened.rememberBox()->isChecked());
}

} // namespace
} // namespace orvanel
