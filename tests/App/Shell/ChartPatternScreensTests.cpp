#include "ChartPatterns/ChartPatternControls.hpp"
#include "ChartPatterns/ChartPatternStyle.hpp"
#include "ChartPatterns/ChartPatternsView.hpp"
#include "ChartPatterns/FormationList.hpp"
#include "ChartPatterns/TechnicalPatternChart.hpp"
#include "ChartPatterns/TechnicalPatternDetail.hpp"
#include "Confluence/SignalConfluenceView.hpp"
#include "Detail/AssetDetail.hpp"
#include "Detail/ConfluenceEvidenceView.hpp"
#include "Models/SignalConfluenceModel.hpp"
#include "Models/AppModel.hpp"
#include "Shell/ChartShareButton.hpp"
#include "Shell/ChartShareCard.hpp"
#include "Shell/ContentView.hpp"
#include "Shell/OrvanelApp.hpp"
#include "Widgets/PaintedControls.hpp"

#include "App/EventLoop.hpp"
#include "App/PreparedChooser.hpp"
#include "Screening/MarketFixture.hpp"
#include "ShellTestSupport.hpp"

#include <QListView>
#include <QMainWindow>
#include <QPushButton>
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

    explicit Screens(Screen screen, FileChooser* chooser = nullptr) {
        test::application();
        model = std::make_unique<AppModel>(AppModelEnvironment{}, dowJonesAssets());
        if (screen == Screen::confluence) {
            model->recompute();
            EXPECT_TRUE(test::processEventsUntil([&] { return !model->busy(); }, 120000));
        }
        model->setScreen(screen);
        window = std::make_unique<QMainWindow>();
        ContentViewClosures closures;
        closures.fileChooser = chooser;
        view = new ContentView(*model, std::move(closures));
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

// Presses a detail pane's share button and saves the card from the share sheet, as a user would.
QImage sharedCard(QWidget* button, test::PreparedChooser& chooser, const std::filesystem::path& file) {
    auto* share = qobject_cast<ChartShareButton*>(button);
    if (!share) return {};
    share->click();
    if (!share->sheet()) return {};
    chooser.nextSave = file;
    share->sheet()->saveButton()->click();
    share->sheet()->close();
    test::processEvents();
    return QImage(QString::fromStdString(file.string()));
}

QImage grabbed(QWidget& chart, QSize size) {
    chart.resize(size);
    return chart.grab().toImage();
}

TEST(ChartPatternsScreen, ShareButtonSharesTheFormationChartAsThePaneDrawsIt) {
    quorla::test::TempDir root;
    test::PreparedChooser chooser;
    Screens screens(Screen::chartPatterns, &chooser);
    auto* detail = screens.view->findChild<ChartPatternsView*>()->detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->shareButton(), nullptr);
    EXPECT_TRUE(detail->shareButton()->isEnabled());
    const auto& pattern = detail->pattern();

    // The share chart is the pane's chart: the same picture at the same size, on either scale.
    const QSize size = detail->chart()->size();
    std::optional<QImage> linear;
    for (const auto scale : {quorla::ChartScale::linear, quorla::ChartScale::logarithmic}) {
        screens.model->setChartScale(scale);
        test::processEvents();
        const auto request = detail->shareRequest();
        EXPECT_EQ(request.summary.contains("Log scale"), scale == quorla::ChartScale::logarithmic);
        EXPECT_EQ(request.asset.id(), pattern.assetID);
        EXPECT_EQ(request.date, request.asset.bars.back().date);
        std::unique_ptr<QWidget> chart(request.chart());
        const QImage shared = grabbed(*chart, size);
        EXPECT_EQ(shared, detail->chart()->grab().toImage());
        if (linear) EXPECT_NE(shared, *linear);
        linear = shared;
    }
    screens.model->setChartScale(quorla::ChartScale::linear);
    test::processEvents();

    // Pressed: a 1200 × 800 card whose chart draws the formation in its direction's colour, where the
    // same card around an empty chart has none of it.
    const QImage card = sharedCard(detail->shareButton(), chooser, root / "formation.png");
    ASSERT_EQ(card.size(), QSize(1200, 800));
    const auto request = detail->shareRequest();
    EXPECT_EQ(chooser.proposedName, "Orvanel-" + request.asset.symbol + ".png");
    test::saveRender(card, "chart-patterns-share-card.png");
    const bool dark = AppearanceState::isDark();
    const auto formation = technicalColor(pattern.direction).resolve(dark).rgb() & 0xFFFFFF;
    ChartShareCard empty(request.asset, request.title, request.summary, request.note, request.date, new QWidget,
                         false, quorla::Date::now());
    const QImage bare = QImage::fromData(ChartShareRenderer::png(empty, dark ? ColorScheme::dark : ColorScheme::light), "PNG");
    EXPECT_GT(test::countColor(card, formation), 100);
    EXPECT_LT(test::countColor(bare, formation), 10);
}

TEST(ChartPatternsScreen, ShareButtonNeedsClosesAndAMaker) {
    test::application();
    AppModel model(AppModelEnvironment{}, dowJonesAssets());
    const auto maker = [](std::function<ChartShareRequest()>, AdaptiveColor, QWidget* parent) -> QWidget* {
        return new QPushButton(QStringLiteral("Share on X"), parent);
    };
    quorla::TechnicalPattern pattern;
    pattern.id = "stocks:EMPTY|formation";
    for (const bool withBars : {true, false}) {
        quorla::Asset asset = model.assets().front();
        if (!withBars) asset.bars.clear();
        quorla::TechnicalAssetScan scan;
        scan.asset = std::make_shared<const quorla::Asset>(asset);
        scan.bars = asset.bars;
        TechnicalPatternDetail detail(model, pattern, scan, 340);
        EXPECT_EQ(detail.shareButton(), nullptr);
        detail.setShareButtonMaker(maker);
        ASSERT_NE(detail.shareButton(), nullptr);
        EXPECT_EQ(detail.shareButton()->isEnabled(), withBars);
        detail.setShareButtonMaker({});
        EXPECT_EQ(detail.shareButton(), nullptr);
    }
}

TEST(SignalConfluenceScreen, ListsAssetsByActiveTabsAndOpensASource) {
    quorla::test::TempDir root;
    test::PreparedChooser chooser;
    Screens screens(Screen::confluence, &chooser);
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

    // The pane shares its projection chart as on Pattern Match.
    auto* share = view->detail()->findChild<ChartShareButton*>();
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(share->isEnabled());
    const QImage card = sharedCard(share, chooser, root / "confluence.png");
    ASSERT_EQ(card.size(), QSize(1200, 800));
    test::saveRender(card, "confluence-share-card.png");
    EXPECT_GT(test::countColor(card, Palette::mint.resolve(AppearanceState::isDark()).rgb() & 0xFFFFFF), 100);

    const auto id = view->selectedRowID();
    evidence->open("Vol Pinch");
    test::processEvents();
    EXPECT_EQ(screens.model->screen(), Screen::volatility);
    EXPECT_EQ(screens.model->selectedID(), id);
}

} // namespace
} // namespace orvanel
