#include "ChartPatterns/ChartPatternControls.hpp"
#include "ChartPatterns/ChartPatternsView.hpp"
#include "ChartPatterns/FormationList.hpp"
#include "ChartPatterns/TechnicalPatternChart.hpp"
#include "ChartPatterns/TechnicalPatternDetail.hpp"
#include "Confluence/SignalConfluenceView.hpp"
#include "Detail/AssetDetail.hpp"
#include "Detail/ConfluenceEvidenceView.hpp"
#include "Models/SignalConfluenceModel.hpp"
#include "Models/AppModel.hpp"
#include "Shell/ContentView.hpp"
#include "Shell/OrvanelApp.hpp"
#include "Widgets/PaintedControls.hpp"

#include "App/EventLoop.hpp"
#include "Screening/MarketFixture.hpp"
#include "ShellTestSupport.hpp"

#include <QListView>
#include <QMainWindow>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace orvanel {
namespace {

// Ten Dow Jones stocks of 1990-2001 (tests/fixtures/market), saved, not demo.
std::vector<quorla::Asset> dowJonesAssets() {
    std::vector<quorla::Asset> assets;
    for (auto& [symbol, bars] : quorla::test::readMarketSeries(
             quorla::test::fixturePath("market/DowJones30-stocks_1990-2001_close_long.csv"))) {
        if (assets.size() == 10) break;
        assets.emplace_back(symbol, symbol + " Corporation", quorla::AssetClass::stocks, "USD", std::move(bars),
                            "Yahoo Finance", "Split-adjusted close", false);
    }
    return assets;
}

struct Screens {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QMainWindow> window;
    ContentView* view = nullptr;

    explicit Screens(Screen screen) {
        test::application();
        model = std::make_unique<AppModel>(AppModelEnvironment{}, dowJonesAssets());
        if (screen == Screen::confluence) {
            model->recompute();
            EXPECT_TRUE(test::processEventsUntil([&] { return !model->busy(); }, 120000));
        }
        model->setScreen(screen);
        window = std::make_unique<QMainWindow>();
        view = new ContentView(*model);
        window->setCentralWidget(view);
        window->resize(OrvanelApp::kDefaultSize);
        window->show();
        EXPECT_TRUE(test::processEventsUntil([&] { return !model->technical().busy(); }, 60000));
        test::processEvents();
    }
    ~Screens() {
        window.reset();
        test::processEvents();
    }
    QImage render(QSize size) {
        window->resize(size);
        test::processEvents();
        return window->grab().toImage();
    }
    void renderAll(const std::string& prefix) {
        for (const QSize size : {OrvanelApp::kDefaultSize, OrvanelApp::kMinimumSize})
            for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
                model->setAppearance(appearance);
                const QImage image = render(size);
                ASSERT_EQ(image.size(), size);
                test::saveRender(image, prefix + "-" + std::to_string(size.width()) + "x" +
                                            std::to_string(size.height()) +
                                            (appearance == AppAppearance::dark ? "-dark" : "-light") + ".png");
            }
    }
};

TEST(ChartPatternsScreen, ScansOnShowListsFormationsAndRendersAtBothSizes) {
    Screens screens(Screen::chartPatterns);
    auto* view = screens.view->findChild<ChartPatternsView*>();
    ASSERT_NE(view, nullptr);
    auto& technical = screens.model->technical();
    EXPECT_EQ(technical.scannedCount(), 10);
    ASSERT_FALSE(technical.filtered().empty());
    ASSERT_NE(view->detail(), nullptr);
    EXPECT_EQ(view->detail()->pattern().id, technical.selected()->id);
    EXPECT_FALSE(view->detail()->chart()->drawing().items.empty());
    screens.renderAll("chart-patterns");

    // The formation chart's read-out ends when the detail scrolls under a still pointer.
    auto* chart = view->detail()->chart();
    screens.window->resize(OrvanelApp::kMinimumSize);
    test::processEvents();
    ASSERT_GT(view->detail()->verticalScrollBar()->maximum(), 40);
    chart->setHover(QPointF(chart->width() / 2.0, chart->height() / 2.0));
    ASSERT_TRUE(chart->hover());
    view->detail()->verticalScrollBar()->setValue(40);
    EXPECT_FALSE(chart->hover());

    // A filter that hides everything shows the empty state; Reset brings the list back.
    technical.setMinimumQuality(100);
    test::processEvents();
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(view->formations()->footerText(), "0 patterns \u00b7 0 assets");
    EXPECT_FALSE(view->controls()->exportButton()->isEnabled());
    screens.render(OrvanelApp::kMinimumSize).save(
        QString::fromStdString((test::renderDirectory() / "chart-patterns-empty.png").string()));
    view->resetButton()->click();
    test::processEvents();
    EXPECT_FALSE(view->showsEmptyState());
    EXPECT_EQ(view->controls()->qualityText(), "65/100");
}

TEST(SignalConfluenceScreen, ListsAssetsByActiveTabsAndOpensASource) {
    Screens screens(Screen::confluence);
    auto* view = screens.view->findChild<SignalConfluenceView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->conditionsText(),
              "Conditions \u00b7 6M \u2192 6M \u00b7 \u00b110% return \u00b7 Daily \u00b7 3M strength / 1D move");
    // The 2001 histories are stale: every row is unavailable until stale data are included.
    auto& confluence = screens.model->confluence();
    EXPECT_TRUE(view->shownRows().empty());
    EXPECT_EQ(view->footerText(), "0 assets \u00b7 each tab counts once");
    auto settings = confluence.settings();
    settings.includeStale = true;
    confluence.setSettings(settings);
    confluence.setMinimumTabs(1);
    test::processEvents();
    ASSERT_FALSE(view->shownRows().empty());
    ASSERT_NE(view->detail(), nullptr);
    auto* evidence = view->detail()->findChild<ConfluenceEvidenceView*>();
    ASSERT_NE(evidence, nullptr);
    EXPECT_EQ(evidence->openButtonTitles(),
              (QStringList{"Open Pattern Match \u2197", "Open Chart Patterns \u2197", "Open Vol Pinch \u2197",
                           "Open Relative Strength \u2197"}));
    screens.renderAll("confluence");

    const auto id = view->selectedRowID();
    evidence->open("Vol Pinch");
    test::processEvents();
    EXPECT_EQ(screens.model->screen(), Screen::volatility);
    EXPECT_EQ(screens.model->selectedID(), id);
}

} // namespace
} // namespace orvanel
