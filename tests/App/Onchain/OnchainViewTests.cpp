#include "Onchain/OnchainView.hpp"
#include "Onchain/OnchainTokenList.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/StandardPalette.hpp"

#include "App/EventLoop.hpp"
#include "App/FakeTaskTimer.hpp"
#include "App/TestApplication.hpp"
#include "support/TestSupport.hpp"

#include "Support/Json.hpp"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace orvanel {
namespace {

const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);

const quorla::Date kNow = *quorla::onchainDate("2026-12-14T12:00:00Z");

std::string fixture(const char* name) {
    return quorla::test::readFile(quorla::test::fixturePath(std::string("onchain/") + name));
}

std::filesystem::path outputFolder() {
    const auto output = std::filesystem::path(ORVANEL_BUILD_DIR) / "test-output/onchain";
    std::filesystem::create_directories(output);
    return output;
}

// The screen as the window shows it, on the window's background, in one appearance.
QImage render(QWidget& widget, bool dark) {
    AppearanceState::ScopedOverride appearance(dark);
    QApplication::setPalette(standardPalette(dark));
    widget.update();
    QCoreApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Palette::ink.resolve());
    QPainter painter(&image);
    widget.render(&painter, {}, {}, QWidget::DrawChildren);
    return image;
}

struct Screen {
    OnchainModel model;
    std::atomic<int> detailFetches{0};
    std::shared_ptr<test::FakeTimer> timer = std::make_shared<test::FakeTimer>(kNow);
    std::unique_ptr<OnchainView> view;

    std::atomic<int> feedFetches{0};

    explicit Screen(bool withReport, QSize size = {1280, 860}, bool withFeed = false) {
        test::app();
        if (withReport) model.setReport(quorla::decodeOnchainReport(fixture("report.json")));
        OnchainFeedFetcher feed;
        if (withFeed)
            feed = [this](quorla::CancellationToken) {
                ++feedFetches;
                return fixture("report.json");
            };
        view = std::make_unique<OnchainView>(
            model, feed,
            [this](const std::string& network, const std::string& address, quorla::CancellationToken) {
                ++detailFetches;
                // The solana fixture's history stands in for every token asked for.
                auto reply = quorla::Json::parse(fixture(network == "base" ? "detail-base.json" : "detail-solana.json"));
                reply["row"]["address"] = address;
                return reply.dump();
            },
            timer);
        view->resize(size);
        view->show();
    }
    void settle() {
        test::processEventsUntil([&] { return model.pending().empty(); }, 10000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void save(const char* name, bool dark) {
        settle();
        EXPECT_TRUE(render(*view, dark).save(QString::fromStdString((outputFolder() / name).string())));
    }
};

TEST(OnchainView, ShowsTheHeldReportAndLoadsTheSelectedDetailOnce) {
    Screen screen(true);
    screen.settle();
    // Without a feed fetcher nothing loads and Refresh is off; the first row is selected and its detail loads.
    EXPECT_FALSE(screen.view->refreshButton()->isEnabled());
    EXPECT_EQ(screen.detailFetches, 1);
    EXPECT_EQ(screen.model.details().size(), 1u);
    auto* list = screen.view->findChild<OnchainTokenList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rows().size(), 3u);
    EXPECT_EQ(list->rows()[0].symbol, "PNUT");

    // Switching the timeframe reloads nothing; a pick the filters hide comes back with them.
    auto filters = screen.view->filters();
    filters.timeframe = "4H";
    filters.selectedID = list->rows()[1].id;
    screen.view->setFilters(filters);
    screen.settle();
    EXPECT_EQ(screen.detailFetches, 2); // the new pick
    filters.network = "base";
    screen.view->setFilters(filters);
    screen.settle();
    EXPECT_TRUE(list->rows().empty()); // DEGN is above the $5m cap
    filters.network = "all";
    screen.view->setFilters(filters);
    screen.settle();
    EXPECT_EQ(screen.view->filters().selectedID, list->rows()[1].id);
    EXPECT_EQ(screen.detailFetches, 2);
}

TEST(OnchainView, RefreshFetchesTheSelectedDetailAgainAndTheOverlayChoiceSurvivesRebuilds) {
    Screen screen(true, {1280, 860}, true);
    ASSERT_TRUE(test::processEventsUntil([&] { return screen.feedFetches == 1 && !screen.model.loading(); }, 10000));
    screen.settle();
    EXPECT_EQ(screen.detailFetches, 1);
    // The feed did not change and the detail is cached, yet Refresh asks for both again.
    ASSERT_TRUE(screen.view->refreshButton()->isEnabled());
    screen.view->refreshButton()->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return screen.detailFetches == 2; }, 10000));
    EXPECT_EQ(screen.feedFetches, 2);

    // A formation kind the token lacks stays chosen while the pane and its picker are rebuilt.
    auto filters = screen.view->filters();
    filters.patternChoice = "Bull flag";
    screen.view->setFilters(filters);
    screen.settle();
    filters.timeframe = "4H";
    screen.view->setFilters(filters);
    screen.settle();
    EXPECT_EQ(screen.view->filters().patternChoice, "Bull flag");
}

TEST(OnchainView, RendersInBothAppearances) {
    {
        Screen screen(true);
        screen.save("onchain-1h-light.png", false);
        screen.save("onchain-1h-dark.png", true);
        auto filters = screen.view->filters();
        filters.logarithmic = true;
        filters.patternChoice = "none";
        screen.view->setFilters(filters);
        screen.save("onchain-1h-log-no-overlay-light.png", false);
        filters.logarithmic = false;
        filters.timeframe = "4H";
        filters.cap = 5e7;
        screen.view->setFilters(filters);
        screen.save("onchain-4h-dark.png", true);
        filters.search = "zzz";
        screen.view->setFilters(filters);
        screen.save("onchain-no-match-light.png", false);
    }
    {
        Screen small(true, {980, 680});
        small.save("onchain-small-dark.png", true);
    }
    Screen waiting(false);
    waiting.save("onchain-waiting-light.png", false);
    QApplication::setPalette(standardPalette(false));
}

} // namespace
} // namespace orvanel
