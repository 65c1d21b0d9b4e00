#include "Models/AppModel.hpp"
#include "ModelTestSupport.hpp"

#include "Acquisition/MarketSymbol.hpp"
#include "Store/ImportLease.hpp"
#include "Support/CurlHttpClient.hpp"
#include "support/LoopbackServer.hpp"

#include <gtest/gtest.h>

namespace orvanel {
namespace {

using quorla::AssetClass;

struct DownloadFixture {
    quorla::test::TempDir root;
    quorla::test::LoopbackServer yahoo;
    std::unique_ptr<AppModel> model;
    std::vector<std::string> messages;

    DownloadFixture() {
        const auto recorded = quorla::test::readFile(quorla::test::fixturePath("yahoo/us-stock-MSFT.json"));
        yahoo.server().Get(R"(/v8/finance/chart/([^/]+))", [recorded](const httplib::Request&, httplib::Response& response) {
            response.set_content(recorded, "application/json");
        });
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

} // namespace
} // namespace orvanel
