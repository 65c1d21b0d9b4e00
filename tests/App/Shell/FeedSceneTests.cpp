/*
 * Drives the whole application to check that a key entered on the feed sheet fetches one asset's
 * history into the history database, while the key itself reaches only the in-memory keyring. A
 * loopback HTTPS server answers every query with a stored daily-adjusted fixture and counts the
 * requests. The environment points at temporary folders and the loopback certificate, and the
 * backend points at a closed port. After startup the test raises the model's feed flag, fills the
 * sheet and connects. It then checks the model, the request count, the keyring and the database,
 * tears the app down, and searches every data and settings file for the key.
 */
#include "Library/FeedSheet.hpp"
#include "Models/APIKeyStore.hpp"
#include "Models/AppModel.hpp"
#include "Shell/OrvanelApp.hpp"

#include "Acquisition/ZervClient.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/CurlHttpClient.hpp"

#include "App/EventLoop.hpp"
#include "App/MemorySecrets.hpp"
#include "ShellTestSupport.hpp"
#include "support/LoopbackServer.hpp"

#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

namespace orvanel {
namespace {

// The whole application over a temporary data directory, with the provider on loopback HTTPS and the
// keyring in memory: the sheet the model's flag presents saves the key trimmed, in the keyring only.
TEST(FeedScene, KeyGoesToTheKeyringOnlyAndTheHistoryToTheDatabase) {
    test::application();
    quorla::test::TempDir root;
    quorla::test::LoopbackServer provider{quorla::test::LoopbackServer::Scheme::https};
    const auto ibm = quorla::test::readFile(quorla::test::fixturePath("alphavantage/IBM-daily-adjusted.json"));
    // The handler can run on the server's own thread while the test reads the count, hence the
    // atomic counter.
    std::atomic<int> requests{0};
    provider.server().Get("/query", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content(ibm, "application/json");
    });
    provider.start();

    auto secrets = std::make_shared<test::MemorySecrets>();
    AppModelEnvironment environment;
    environment.locations.storage = root / "data";
    environment.locations.legacy = root / "legacy";
    environment.schedulerDisabled = true;
    // No demo assets, so the store starts empty and the one stored asset checked later can only
    // come from the fetch.
    environment.makeDemoAssets = [] { return std::vector<quorla::Asset>{}; };
    // This client trusts the loopback server's certificate file, so HTTPS to the local provider
    // can succeed.
    environment.http = std::make_shared<quorla::CurlHttpClient>(
        quorla::CurlHttpClient::Options{quorla::test::LoopbackServer::certificateFile()});
    environment.alphaVantageBaseURL = provider.url();
    environment.secrets = secrets;
    auto backend = std::make_shared<quorla::ZervClient>(
        quorla::ZervClient::Options{"http://127.0.0.1:" + std::to_string(quorla::test::closedLoopbackPort()), {}},
        std::make_shared<quorla::CurlHttpClient>());
    auto app = std::make_unique<OrvanelApp>(std::move(environment), UpdateController::Configuration{{}, "1.0", nullptr},
                                            std::move(backend));
    auto& model = app->model();
    // Gives startup up to 60000 ms of event processing before failing.
    ASSERT_TRUE(test::processEventsUntil([&] { return model.startupFinished(); }, 60000));
    model.setScreen(Screen::library);

    model.setShowFeed(true);
    test::processEvents();
    QPointer<FeedSheet> sheet = app->contentView().findChild<FeedSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    const std::string key = "scene-key-4711";
    // The key is padded with two spaces and a tab, while the keyring check compares against the
    // bare key, so the sheet must trim both ends.
    sheet->keyField()->setText(QString::fromStdString("  " + key + "\t"));
    sheet->rememberBox()->setChecked(true);
    sheet->connectButton()->click();
    // A QPointer becomes null only when the sheet is deleted, so this waits for destruction, not
    // just for hiding.
    ASSERT_TRUE(test::processEventsUntil([&] { return !sheet; }, 60000));

    EXPECT_FALSE(model.showFeed());
    EXPECT_EQ(model.screen(), Screen::pattern);
    EXPECT_EQ(model.selectedID(), std::optional<std::string>("Stocks:IBM"));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(secrets->item(APIKeyStore::service(), APIKeyStore::kAccount), key);
    // The fake keyring counts calls that arrive from other threads, and that count must stay zero.
    EXPECT_EQ(secrets->foreignThreadCalls, 0);
    {
        // The block closes this second handle on the database before the app is torn down.
        quorla::HistoryStore stored(root / "data/history.sqlite", true);
        const auto assets = stored.allAssets();
        ASSERT_EQ(assets.size(), 1u);
        EXPECT_EQ(assets.front().source, "Alpha Vantage");
    }
    // Destroying the app and then running posted deletions lets everything shut down before the
    // files are searched.
    app.reset();
    test::processEvents();

    // No data or settings file holds the key.
    const auto settings = std::filesystem::path(QSettings().fileName().toStdString()).parent_path();
    for (const auto& folder : {root.path(), settings}) {
        // recursive_directory_iterator throws on a missing path, so folders that were never
        // created are skipped.
        if (!std::filesystem::exists(folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            // A plain byte search, so the key counts in any file, whatever its format.
            EXPECT_EQ(quorla::test::readFile(entry.path()).find(key), std::string::npos) << entry.path();
        }
    }
}

} // namespace
} // namespace orvanel
