#include "Models/AppModel.hpp"
#include "Models/Background.hpp"
#include "ModelTestSupport.hpp"

#include "Acquisition/MarketSymbol.hpp"
#include "Store/ImportLease.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvanel {
namespace {

using quorla::AssetClass;

// Answers every chart request with the recorded MSFT history.
httplib::Server::Handler recordedHistory() {
    return [recorded = quorla::test::readFile(quorla::test::fixturePath("yahoo/us-stock-MSFT.json"))](
               const httplib::Request&, httplib::Response& response) { response.set_content(recorded, "application/json"); };
}

struct DownloadFixture {
    quorla::test::TempDir root;
    quorla::test::LoopbackServer yahoo;
    std::unique_ptr<AppModel> model;
    std::vector<std::string> messages;

    explicit DownloadFixture(httplib::Server::Handler chart = recordedHistory()) {
        yahoo.server().Get(R"(/v8/finance/chart/([^/]+))", std::move(chart));
        yahoo.start();
        auto environment = test::testEnvironment(root);
        environment.http = std::make_shared<quorla::CurlHttpClient>();
        environment.yahooBaseURL = yahoo.url();
        model = std::make_unique<AppModel>(environment);
        EXPECT_TRUE(test::waitUntil([&] { return model->startupFinished(); }));
        QObject::connect(model.get(), &AppModel::changed, [this](AppModel::Property property) {
            if (property == AppModel::Property::syncMessage) messages.push_back(model->syncMessage());
        });
    }
};

TEST(DownloadRun, SavesAndMakesTheSavedHistoriesTheWorkspace) {
    DownloadFixture f;
    ASSERT_TRUE(f.model->demoMode());
    f.model->startYahooSync({quorla::MarketSymbol("MSFT", "Microsoft", AssetClass::stocks)}, false);
    EXPECT_TRUE(f.model->syncing());
    f.model->startYahooSync({}, false); // ignored while a queue runs
    EXPECT_EQ(f.model->syncTotal(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !f.model->syncing(); }));
    EXPECT_EQ(f.model->syncMessage(), "1 downloaded \u00b7 0 cached \u00b7 0 failed");
    EXPECT_EQ(f.messages.front(), "Preparing download queue\u2026");
    EXPECT_GE(f.messages.size(), 3u); // progress lines come before the summary
    EXPECT_EQ(f.messages[1].rfind("MSFT \u00b7 ", 0), 0u);
    EXPECT_FALSE(f.model->demoMode());
    ASSERT_EQ(f.model->assets().size(), 1u);
    EXPECT_EQ(f.model->assets().front().id(), "Stocks:MSFT");
}

TEST(DownloadRun, BusyLockKeepsTheDemoWorkspace) {
    DownloadFixture f;
    quorla::ImportLease held(f.root / "data/history.sqlite");
    f.model->startYahooSync({quorla::MarketSymbol("MSFT", "Microsoft", AssetClass::stocks)}, false);
    ASSERT_TRUE(test::waitUntil([&] { return !f.model->syncing(); }));
    EXPECT_EQ(f.model->syncErrors(), std::vector<std::string>{f.model->syncMessage()});
    EXPECT_FALSE(f.model->syncMessage().empty());
    EXPECT_EQ(f.model->status(), "Download failed: " + f.model->syncMessage());
    EXPECT_TRUE(f.model->demoMode());
    EXPECT_EQ(f.model->assets().front().id(), "Stocks:DEMO");
}

// Nobody hears the queue's outcome once its model is gone (the application quitting): the request in flight
// is dropped and the queue ends at once, leaving the import lease free.
TEST(DownloadRun, AModelThatGoesStopsItsQueueWithoutWaitingForTheProvider) {
    std::atomic<bool> asked = false;
    std::atomic<bool> released = false;
    DownloadFixture f([&](const httplib::Request&, httplib::Response& response) {
        asked = true;
        // No answer while the test runs (a bounded wait, so the server can always stop).
        for (int i = 0; i < 3000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        response.status = 503;
    });
    f.model->startYahooSync({quorla::MarketSymbol("MSFT", "Microsoft", AssetClass::stocks),
                             quorla::MarketSymbol("AAPL", "Apple", AssetClass::stocks)},
                            false);
    EXPECT_TRUE(test::waitUntil([&] { return asked.load(); }));
    f.model.reset();
    // A generous limit, to tell a stopped queue from one that waits for the provider.
    EXPECT_TRUE(finishBackgroundWork(std::chrono::seconds(10))) << "the queue went on after its model";
    EXPECT_NO_THROW(quorla::ImportLease(f.root / "data/history.sqlite"));
    released = true;
}

} // namespace
} // namespace orvanel
