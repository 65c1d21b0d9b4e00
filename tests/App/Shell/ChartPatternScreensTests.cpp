/*
 * GUI tests that drive a real ContentView, shown in a QMainWindow, over ten stocks read from a
 * saved market fixture. They cover the Chart Patterns and Signal Confluence screens and the detail
 * headers with over-long symbols and names. The Screens fixture builds the AppModel with storage
 * in a temporary directory, shows the window and waits for the technical scan before any test
 * reads a view. Each test then changes the model or clicks a widget, pumps the event loop so the
 * views catch up, checks the widgets and saves renders in light and dark at the default and
 * minimum window sizes. Helpers below press a share button and save its card, test whether a
 * widget sits wholly in a scroll area, and bring up the Pattern Match or Chart Patterns pane.
 */
#include "ChartPatterns/ChartPatternControls.hpp"
#include "ChartPatterns/ChartPatternStyle.hpp"
#include "ChartPatterns/ChartPatternsView.hpp"
#include "ChartPatterns/FormationList.hpp"
#include "ChartPatterns/TechnicalPatternChart.hpp"
#include "ChartPatterns/TechnicalPatternDetail.hpp"
#include "Confluence/SignalConfluenceView.hpp"
#include "Detail/AssetDetail.hpp"
#include "Detail/ConfluenceEvidenceView.hpp"
#include "Detail/MatchLegendButton.hpp"
#include "Detail/PatternMatchSection.hpp"
#include "Models/SignalConfluenceModel.hpp"
#include "Models/AppModel.hpp"
#include "Shell/ChartShareButton.hpp"
#include "Shell/ChartShareCard.hpp"
#include "Shell/ContentView.hpp"
#include "Shell/OrvanelApp.hpp"
#include "Shell/Sidebar.hpp"
#include "Widgets/ChoiceButton.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/MarketQuoteView.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/ScalePicker.hpp"
#include "Widgets/StarButton.hpp"

#include "App/EventLoop.hpp"
#include "App/PreparedChooser.hpp"
#include "Screening/MarketFixture.hpp"
#include "ShellTestSupport.hpp"

#include <QCheckBox>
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
    // Assets are built in file order; the name is always "<symbol> Corporation", which the
    // confluence test's search relies on.
    std::vector<quorla::Asset> assets;
    for (auto& [symbol, bars] : quorla::test::readMarketSeries(
             quorla::test::fixturePath("market/DowJones30-stocks_1990-2001_close_long.csv"))) {
        // Only the first ten series are kept, so every screen scans exactly ten assets (the Chart
        // Patterns test expects scannedCount() == 10).
        if (assets.size() == 10) break;
        assets.emplace_back(symbol, symbol + " Corporation", quorla::AssetClass::stocks, "USD", std::move(bars),
                            "Yahoo Finance", "Split-adjusted close", false);
    }
    return assets;
}

// Holds one shown screen and everything it needs. Members are destroyed in reverse order, so the
// model and then the temporary directory outlive the window that reads them.
struct Screens {
    // Declared first so it is removed last, after the model that writes into it.
    quorla::test::TempDir root; // the watchlist is saved here
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QMainWindow> window;
    // Owned by the window once set as its central widget; kept only as a pointer for findChild
    // lookups.
    ContentView* view = nullptr;

    // Defaults to the ten fixture stocks; the long-symbol tests pass renamed copies instead.
    explicit Screens(Screen screen, FileChooser* chooser = nullptr, std::vector<quorla::Asset> assets = dowJonesAssets()) {
        // Called before any widget is created here.
        test::application();
        AppModelEnvironment environment;
        // Storage lives under the temporary root, so a starred watchlist never outlasts the test.
        environment.locations.storage = root / "data";
        model = std::make_unique<AppModel>(std::move(environment), std::move(assets));
        // Confluence is the only screen started with a full recompute, waited for up to 120000 ms;
        // the other screens start on an unscreened model and only the technical scan below runs
        // for them.
        if (screen == Screen::confluence) {
            model->recompute();
            EXPECT_TRUE(test::processEventsUntil([&] { return !model->busy(); }, 120000));
        }
        model->setScreen(screen);
        window = std::make_unique<QMainWindow>();
        ContentViewClosures closures;
        closures.fileChooser = chooser;
        // Made without a parent; setCentralWidget hands ownership to the window.
        view = new ContentView(*model, std::move(closures));
        window->setCentralWidget(view);
        window->resize(OrvanelApp::kDefaultSize);
        window->show();
        // Waits up to 60000 ms for the technical scan that showing the window sets off. The extra
        // processEvents lets the views take in the last result before the test reads them.
        EXPECT_TRUE(test::processEventsUntil([&] { return !model->technical().busy(); }, 60000));
        test::processEvents();
    }
    // Destroys the window first, while the model it refers to is still alive, then drains the
    // events and deferred deletions it leaves behind.
    ~Screens() {
        window.reset();
        test::processEvents();
    }
    // Resizes, then processes events so layout runs before the grab; the image therefore has the
    // new size.
    QImage render(QSize size) {
        window->resize(size);
        test::processEvents();
        return window->grab().toImage();
    }
    // Renders at the default size only, once per appearance, and ends on light so later steps
    // start from the same look.
    void renderBothAppearances(const std::string& prefix) {
        for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            model->setAppearance(appearance);
            test::saveRender(render(OrvanelApp::kDefaultSize),
                             prefix + (appearance == AppAppearance::dark ? "-dark" : "-light") + ".png");
        }
        model->setAppearance(AppAppearance::light);
    }
    // Saves four images named like "<prefix>-<width>x<height>-dark.png". The ASSERT_EQ returns
    // from this void method at the first wrong size. Unlike renderBothAppearances, it leaves the
    // last appearance (dark) in place.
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
    // One scan result per fixture asset.
    EXPECT_EQ(technical.scannedCount(), 10);
    ASSERT_FALSE(technical.filtered().empty());
    ASSERT_NE(view->detail(), nullptr);
    // The pane opens on the formation the technical model has selected.
    EXPECT_EQ(view->detail()->pattern().id, technical.selected()->id);
    EXPECT_FALSE(view->detail()->chart()->drawing().items.empty());
    screens.renderAll("chart-patterns");

    // The formation chart's read-out ends when the detail scrolls under a still pointer.
    auto* chart = view->detail()->chart();
    screens.window->resize(OrvanelApp::kMinimumSize);
    test::processEvents();
    // The minimum size must leave more than 40 px of scroll range, or setValue(40) below would not
    // move the chart.
    ASSERT_GT(view->detail()->verticalScrollBar()->maximum(), 40);
    // Hover at the chart's centre, where a read-out is sure to be drawn.
    chart->setHover(QPointF(chart->width() / 2.0, chart->height() / 2.0));
    ASSERT_TRUE(chart->hover());
    view->detail()->verticalScrollBar()->setValue(40);
    // Scrolling moves the chart under the still pointer, so the hover has to be dropped without
    // any mouse event.
    EXPECT_FALSE(chart->hover());

    // One formation left counts as "1 pattern".
    double best = 0;
    // Setting the threshold to the highest quality keeps only formations at that quality; the
    // fixture has exactly one, as the next assert checks.
    for (const auto* pattern : technical.filtered()) best = std::max(best, pattern->quality);
    technical.setMinimumQuality(best);
    test::processEvents();
    ASSERT_EQ(technical.filtered().size(), 1u);
    EXPECT_EQ(view->formations()->footerText(), "1 pattern \u00b7 1 asset");

    // A filter that hides everything shows the empty state; Reset brings the list back.
    technical.setMinimumQuality(100);
    test::processEvents();
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(view->formations()->footerText(), "0 patterns \u00b7 0 assets");
    EXPECT_EQ(view->emptyHint(), "An asset can have valid history without an active chart pattern. Try another "
                                 "pattern, timeframe, or quality threshold.");
    // With only the (empty) watchlist shown, the hint names that filter and the ways out of it.
    screens.model->setOnlyWatchlist(true);
    technical.setMinimumQuality(99);
    test::processEvents();
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(view->emptyHint(),
              "Only starred assets are shown while the Watchlist filter is on. Click Watchlist in the sidebar or "
              "\u201CReset filters\u201D to see every asset.");
    // These file names carry only the width, not the height.
    for (const QSize size : {OrvanelApp::kDefaultSize, OrvanelApp::kMinimumSize})
        for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            screens.model->setAppearance(appearance);
            test::saveRender(screens.render(size), "chart-patterns-watchlist-empty-" + std::to_string(size.width()) +
                                                       (appearance == AppAppearance::dark ? "-dark" : "-light") + ".png");
        }
    // Export is disabled while nothing is listed.
    EXPECT_FALSE(view->controls()->exportButton()->isEnabled());
    // Saved with QImage::save straight into the render directory, under a fixed name.
    screens.render(OrvanelApp::kMinimumSize).save(
        QString::fromStdString((test::renderDirectory() / "chart-patterns-empty.png").string()));
    // Reset has to clear both the quality threshold and the watchlist filter: the watchlist is
    // still empty, so the list could not come back otherwise. The default threshold reads
    // "65/100".
    view->resetButton()->click();
    test::processEvents();
    EXPECT_FALSE(view->showsEmptyState());
    EXPECT_EQ(view->controls()->qualityText(), "65/100");
}

// The sidebar's watchlist filter and the stars, on the screen or in the formation pane, redraw the
// list, its footer, the detail, Export and the empty state at once.
TEST(ChartPatternsScreen, FollowsTheWatchlistWhileShown) {
    Screens screens(Screen::chartPatterns);
    auto* view = screens.view->findChild<ChartPatternsView*>();
    ASSERT_NE(view, nullptr);
    auto& model = *screens.model;
    auto* watchlistRow = screens.view->findChild<Sidebar*>()->watchlistRow();
    // One entry per formation, so an asset with two formations appears twice; it serves as the
    // unfiltered row list for every step.
    std::vector<std::string> all; // the asset of every formation shown without the filter
    for (const auto* pattern : model.technical().filtered()) all.push_back(pattern->assetID);
    std::vector<std::string> assetsWithFormations;
    // The distinct assets, in first-seen order; at least three are needed to star, unstar and star
    // again.
    for (const auto& id : all)
        if (std::find(assetsWithFormations.begin(), assetsWithFormations.end(), id) == assetsWithFormations.end())
            assetsWithFormations.push_back(id);
    ASSERT_GE(assetsWithFormations.size(), 3u);
    // Clicks the first StarButton in the formation pane, which stars or unstars the pane's own
    // asset. FAIL only returns from the lambda, so the step's checks still run.
    const auto clickPaneStar = [&] {
        ASSERT_NE(view->detail(), nullptr);
        for (auto* button : view->detail()->findChildren<QAbstractButton*>())
            if (dynamic_cast<StarButton*>(button)) return button->click();
        FAIL() << "no star in the formation pane";
    };

    // Applied in order, and each step builds on the last. It starts with the filter on and nothing
    // shown, then stars two assets and unstars both from the pane, leaving zero rows again. The
    // filter is then turned off while a third asset is starred (all rows), and turned on once
    // more, which shows only the third asset's formations.
    const struct {
        const char* change;
        std::function<void()> act;
        const char* render = nullptr; // saved in both appearances, to be looked at
    } steps[] = {
        {"watchlist on, nothing starred", [&] { watchlistRow->click(); }, "chart-patterns-watchlist-empty"},
        {"first asset starred", [&] { model.toggleStar(assetsWithFormations[0]); }, "chart-patterns-watchlist-starred"},
        {"second asset starred", [&] { model.toggleStar(assetsWithFormations[1]); }},
        {"shown asset unstarred in the pane", clickPaneStar},
        {"last asset unstarred in the pane", clickPaneStar},
        {"third asset starred with the filter off", [&] {
             watchlistRow->click();
             model.toggleStar(assetsWithFormations[2]);
         }},
        {"watchlist on again", [&] { watchlistRow->click(); }},
    };
    // Pluralises with a plain "s": counted(1, "pattern") gives "1 pattern", counted(0, "asset")
    // gives "0 assets".
    const auto counted = [](std::size_t n, const std::string& noun) {
        return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
    };
    // The expected rows are worked out from `all` and the model's current watchlist, apart from
    // the view, and then compared with what the view shows.
    for (const auto& step : steps) {
        step.act();
        test::processEvents();
        const bool only = model.onlyWatchlist();
        std::set<std::string> shownAssets;
        std::size_t rows = 0;
        for (const auto& id : all)
            if (!only || model.watchlist().contains(id)) {
                ++rows;
                shownAssets.insert(id);
            }
        EXPECT_EQ(view->formations()->list()->model()->rowCount(), static_cast<int>(rows)) << step.change;
        EXPECT_EQ(view->formations()->footerText().toStdString(),
                  counted(rows, "pattern") + " \u00b7 " + counted(shownAssets.size(), "asset"))
            << step.change;
        EXPECT_EQ(view->controls()->exportButton()->isEnabled(), rows > 0) << step.change;
        EXPECT_EQ(view->showsEmptyState(), rows == 0) << step.change;
        // Whenever rows remain, the pane must show one of the listed assets, never a formation the
        // filter has hidden.
        if (rows > 0) {
            ASSERT_NE(view->detail(), nullptr) << step.change;
            EXPECT_TRUE(shownAssets.contains(view->detail()->pattern().assetID)) << step.change;
        }
        // Only the first two steps name a render.
        if (step.render) screens.renderBothAppearances(step.render);
    }
}

// Presses a detail pane's share button and saves the card from the share sheet, as a user would.
QImage sharedCard(QWidget* button, test::PreparedChooser& chooser, const std::filesystem::path& file) {
    auto* share = qobject_cast<ChartShareButton*>(button);
    if (!share) return {};
    share->click();
    if (!share->sheet()) return {};
    chooser.nextSave = file;
    share->sheet()->saveButton()->click();
    // The sheet is closed and events processed before the file is read.
    share->sheet()->close();
    test::processEvents();
    return QImage(QString::fromStdString(file.string()));
}

// Resizes before grabbing so both pictures are compared at the same size; the widget need not be
// shown.
QImage grabbed(QWidget& chart, QSize size) {
    chart.resize(size);
    return chart.grab().toImage();
}

TEST(ChartPatternsScreen, ShareButtonSharesTheFormationChartAsThePaneDrawsIt) {
    // Holds the saved card file.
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
    // Holds the image from the previous pass, so the logarithmic render must differ from the
    // linear one.
    std::optional<QImage> linear;
    for (const auto scale : {quorla::ChartScale::linear, quorla::ChartScale::logarithmic}) {
        screens.model->setChartScale(scale);
        test::processEvents();
        const auto request = detail->shareRequest();
        EXPECT_EQ(request.summary.contains("Log scale"), scale == quorla::ChartScale::logarithmic);
        EXPECT_EQ(request.asset.id(), pattern.assetID);
        // The share date is the last bar's date.
        EXPECT_EQ(request.date, request.asset.bars.back().date);
        // request.chart() builds a fresh widget, owned here and deleted at the end of each pass.
        std::unique_ptr<QWidget> chart(request.chart());
        const QImage shared = grabbed(*chart, size);
        // Grabbed at the pane chart's size, the shared chart must match the pane's pixels exactly.
        EXPECT_EQ(shared, detail->chart()->grab().toImage());
        if (linear) EXPECT_NE(shared, *linear);
        linear = shared;
    }
    // Back to linear before the card is made, so the card shows the linear chart.
    screens.model->setChartScale(quorla::ChartScale::linear);
    test::processEvents();

    // Pressed: a 1200 × 800 card whose chart draws the formation in its direction's colour, where the
    // same card around an empty chart has none of it.
    const QImage card = sharedCard(detail->shareButton(), chooser, root / "formation.png");
    ASSERT_EQ(card.size(), QSize(1200, 800));
    const auto request = detail->shareRequest();
    // The proposed file name is "Orvanel-<symbol>.png".
    EXPECT_EQ(chooser.proposedName, "Orvanel-" + request.asset.symbol + ".png");
    test::saveRender(card, "chart-patterns-share-card.png");
    const bool dark = AppearanceState::isDark();
    // Only the red, green and blue bytes are kept; alpha is masked off before counting.
    const auto formation = technicalColor(pattern.direction).resolve(dark).rgb() & 0xFFFFFF;
    // Same asset, texts and date as the real card, but with a blank QWidget as its chart, so any
    // formation colour found could only come from the card's frame.
    ChartShareCard empty(request.asset, request.title, request.summary, request.note, request.date, new QWidget,
                         false, quorla::Date::now());
    const QImage bare = QImage::fromData(ChartShareRenderer::png(empty, dark ? ColorScheme::dark : ColorScheme::light), "PNG");
    // More than 100 pixels in the formation colour on the real card, against fewer than 10 on the
    // bare one, shows the colour comes from the chart.
    EXPECT_GT(test::countColor(card, formation), 100);
    EXPECT_LT(test::countColor(bare, formation), 10);
}

// No share button exists until a maker is set, and an empty maker removes it again. The button is
// disabled when the asset has no bars.
TEST(ChartPatternsScreen, ShareButtonNeedsClosesAndAMaker) {
    test::application();
    AppModel model(AppModelEnvironment{}, dowJonesAssets());
    // The maker ignores the request and colour and returns a plain button parented to the pane.
    const auto maker = [](std::function<ChartShareRequest()>, AdaptiveColor, QWidget* parent) -> QWidget* {
        return new QPushButton(QStringLiteral("Share on X"), parent);
    };
    quorla::TechnicalPattern pattern;
    pattern.id = "stocks:EMPTY|formation";
    // Runs once with the asset's bars and once with them cleared.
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
        // An empty std::function removes the button.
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
    // Stale data must be included and one active tab allowed before any row appears.
    settings.includeStale = true;
    confluence.setSettings(settings);
    confluence.setMinimumTabs(1);
    test::processEvents();
    ASSERT_FALSE(view->shownRows().empty());
    ASSERT_NE(view->detail(), nullptr);
    const auto evidenceView = [view] { return view->detail()->findChild<ConfluenceEvidenceView*>(); };
    ASSERT_NE(evidenceView(), nullptr);
    // The evidence pane offers one open button per source screen, in this order.
    EXPECT_EQ(evidenceView()->openButtonTitles(),
              (QStringList{"Open Pattern Match \u2197", "Open Chart Patterns \u2197", "Open Vol Pinch \u2197",
                           "Open Relative Strength \u2197"}));
    screens.renderAll("confluence");

    // One row is "1 asset"; the watchlist filter over an empty watchlist says how to leave it.
    const auto rows = view->shownRows();
    for (const auto& row : rows) {
        // Searches "<symbol> Corporation", the name dowJonesAssets gives each asset, with the
        // symbol taken after the ':' in the row id. The loop stops at the first search that leaves
        // one row.
        screens.model->setSearch(row.id.substr(row.id.find(':') + 1) + " Corporation");
        test::processEvents();
        if (view->shownRows().size() == 1) break;
    }
    ASSERT_EQ(view->shownRows().size(), 1u);
    EXPECT_EQ(view->footerText(), "1 asset \u00b7 each tab counts once");
    // With no watchlist filter the hint is the general one, even when a row is shown.
    EXPECT_EQ(view->emptyHint(), "Try fewer active tabs, another direction, or broader thresholds.");
    screens.model->setOnlyWatchlist(true);
    test::processEvents();
    EXPECT_TRUE(view->shownRows().empty());
    EXPECT_EQ(view->emptyHint(),
              "Only starred assets are shown while the Watchlist filter is on. Click Watchlist in the sidebar or "
              "\u201CReset filters\u201D to see every asset.");
    for (const QSize size : {OrvanelApp::kDefaultSize, OrvanelApp::kMinimumSize})
        test::saveRender(screens.render(size), "confluence-watchlist-empty-" + std::to_string(size.width()) + ".png");
    // Clearing both filters must bring back exactly the rows first shown.
    screens.model->setOnlyWatchlist(false);
    screens.model->setSearch({});
    test::processEvents();
    ASSERT_EQ(view->shownRows().size(), rows.size());
    ASSERT_NE(view->detail(), nullptr);

    // The pane shares its projection chart as on Pattern Match.
    auto* share = view->detail()->findChild<ChartShareButton*>();
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(share->isEnabled());
    const QImage card = sharedCard(share, chooser, root / "confluence.png");
    ASSERT_EQ(card.size(), QSize(1200, 800));
    test::saveRender(card, "confluence-share-card.png");
    // The projection chart's mint colour must cover more than 100 pixels of the card.
    EXPECT_GT(test::countColor(card, Palette::mint.resolve(AppearanceState::isDark()).rgb() & 0xFFFFFF), 100);

    // Opening a source switches to that screen and keeps the same row selected.
    const auto id = view->selectedRowID();
    evidenceView()->open("Vol Pinch");
    test::processEvents();
    EXPECT_EQ(screens.model->screen(), Screen::volatility);
    EXPECT_EQ(screens.model->selectedID(), id);
}

// The horizontal extent of `widget` inside the scroll area's visible part.
bool showsWhole(const QWidget* widget, const QAbstractScrollArea& area) {
    if (!widget || !widget->isVisible()) return false;
    const QRect shown(widget->mapTo(area.viewport(), QPoint(0, 0)), widget->size());
    return shown.left() >= 0 && shown.right() < area.viewport()->width();
}

// The label that shows `text` in `parent`.
const DetailLabel* labelShowing(const QWidget& parent, const std::string& text) {
    // Matches the whole text exactly and returns the first such label, or nullptr if there is
    // none.
    for (const auto* label : parent.findChildren<DetailLabel*>())
        if (label->text() == QString::fromStdString(text)) return label;
    return nullptr;
}

// Pattern Match screened, with the first row selected.
void selectFirstRow(Screens& screens) {
    // Uses ASSERTs, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop there.
    auto& model = *screens.model;
    model.recompute();
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.busy(); }, 120000));
    ASSERT_FALSE(model.filtered().empty());
    model.setSelectedID(model.filtered().front().id());
}

// Chart Patterns once its scan has selected a formation; that formation's pane.
TechnicalPatternDetail* formationPane(Screens& screens) {
    // The wait's result is not checked; a null pane is returned for the caller to assert on.
    screens.model->setScreen(Screen::chartPatterns);
    test::processEvents();
    auto* patterns = screens.view->findChild<ChartPatternsView*>();
    if (!patterns) return nullptr;
    test::processEventsUntil([&] { return !screens.model->technical().busy() && patterns->detail(); }, 60000);
    return patterns->detail();
}

// The symbol of the formation's asset.
std::string formationSymbol(const TechnicalPatternDetail& formation) {
    // The text after the first ':'. For an id like "stocks:AA" this gives "AA"; with no ':' find
    // returns npos, npos + 1 wraps to 0 and the whole id is returned.
    const auto& id = formation.pattern().assetID;
    return id.substr(id.find(':') + 1);
}

TEST(LongSymbols, DetailHeadersCutTheSymbolAndKeepTheirControlsInView) {
    // A CSV import proposes the file's upper-cased name as the symbol.
    auto assets = dowJonesAssets();
    // The suffix alone is 32 characters, so every symbol comes out exactly 30 characters long, as
    // the assert below checks.
    for (auto& asset : assets) asset.symbol = (asset.symbol + "-BROKER-EXPORT-DAILY-CLOSES-2024").substr(0, 30);
    Screens screens(Screen::pattern, nullptr, assets);
    auto& model = *screens.model;
    ASSERT_NO_FATAL_FAILURE(selectFirstRow(screens));
    const std::string symbol = model.filtered().front().asset().symbol;
    ASSERT_EQ(symbol.size(), 30u);

    // `controls` finds them anew: the panes rebuild their rows.
    const auto check = [&](const QString& name, const QAbstractScrollArea& pane,
                           const std::function<std::vector<const QWidget*>()>& controls, const std::string& shownSymbol) {
        for (const QSize size : {OrvanelApp::kDefaultSize, OrvanelApp::kMinimumSize})
            for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
                model.setAppearance(appearance);
                const QImage image = screens.render(size);
                const auto where = name + "-" + QString::number(size.width()) +
                                   (appearance == AppAppearance::dark ? "-dark" : "-light");
                test::saveRender(image, where.toStdString() + ".png");
                EXPECT_EQ(pane.horizontalScrollBar()->maximum(), 0) << where.toStdString();
                for (const auto* control : controls()) EXPECT_TRUE(showsWhole(control, pane)) << where.toStdString();
                const auto* label = labelShowing(*pane.viewport(), shownSymbol);
                ASSERT_NE(label, nullptr) << where.toStdString();
                EXPECT_TRUE(showsWhole(label, pane)) << where.toStdString();
                if (label->width() < label->sizeHint().width()) {
                    EXPECT_EQ(label->toolTip().toStdString(), shownSymbol) << where.toStdString();
                }
            }
    };

    // Selecting a row builds the AssetDetail through the event loop; up to 10000 ms is allowed.
    ASSERT_TRUE(test::processEventsUntil([&] { return screens.view->findChild<AssetDetail*>() != nullptr; }, 10000));
    auto* detail = screens.view->findChild<AssetDetail*>();
    ASSERT_NE(detail->patternSection(), nullptr);
    check("pattern-match-long-symbol", *detail, [detail]() -> std::vector<const QWidget*> {
        return {detail->scalePicker(), detail->shareButton(), detail->patternSection()->overlayToggle()};
    }, symbol);
    // Cut at the smallest window, where it shows as much as fits and ends in an ellipsis.
    const auto* label = labelShowing(*detail->viewport(), symbol);
    ASSERT_NE(label, nullptr);
    EXPECT_LT(label->width(), label->sizeHint().width());
    EXPECT_EQ(label->toolTip().toStdString(), symbol);

    auto* formation = formationPane(screens);
    ASSERT_NE(formation, nullptr);
    // Checked against the formation's own symbol, whose asset may differ from the first Pattern
    // Match row.
    check("chart-patterns-long-symbol", *formation, [formation]() -> std::vector<const QWidget*> {
        return {formation->findChild<ScalePicker*>(), formation->shareButton(), formation->findChild<MarketQuoteView*>()};
    }, formationSymbol(*formation));
}

// A long name in the detail headers and a long symbol in the projection chart's legend end in an
// ellipsis where they are cut, and the tooltip holds the whole text.
TEST(LongSymbols, CutNamesAndLegendEntriesEndInAnEllipsisWithTheWholeTextInTheTooltip) {
    // Begins with a space, so symbol + kLongName reads as a name.
    constexpr const char* kLongName = " Holdings Incorporated International Trading Company of America";
    auto assets = dowJonesAssets();
    for (auto& asset : assets) {
        // The 30-character suffix makes every symbol exactly 30 characters after the cut.
        asset.symbol = (asset.symbol + "LONGSYMBOLABCDEFGHIJKLMNOPQRST").substr(0, 30);
        asset.name = asset.symbol + kLongName;
    }
    Screens screens(Screen::pattern, nullptr, assets);
    auto& model = *screens.model;
    ASSERT_NO_FATAL_FAILURE(selectFirstRow(screens));
    ASSERT_TRUE(test::processEventsUntil([&] { return screens.view->findChild<AssetDetail*>() != nullptr; }, 10000));

    // Whether `label` shows its text whole, or cut with the whole text in its tooltip.
    const auto wholeOrTipped = [](const QWidget& entry, const QString& text, const std::string& where) {
        const bool cut = entry.width() < entry.sizeHint().width();
        if (cut) {
            EXPECT_TRUE(entry.toolTip().startsWith(text)) << where << ": " << text.toStdString();
        }
        return cut;
    };
    // Checks each size in each appearance, then restores light for the next pane.
    const auto renderAndCheck = [&](const std::string& name, const std::function<void(const std::string&)>& check) {
        for (const QSize size : {OrvanelApp::kDefaultSize, OrvanelApp::kMinimumSize})
            for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
                model.setAppearance(appearance);
                screens.render(size);
                const QImage image = screens.render(size); // once the pane has laid out its new width
                const auto where = name + "-" + std::to_string(size.width()) +
                                   (appearance == AppAppearance::dark ? "-dark" : "-light");
                test::saveRender(image, where + ".png");
                check(where);
            }
        model.setAppearance(AppAppearance::light);
    };

    auto* detail = screens.view->findChild<AssetDetail*>();
    const auto& asset = detail->result().asset();
    // Summed over all four renders; each kind must be cut at least once somewhere.
    int cutNames = 0, cutLegendTexts = 0, cutLegendButtons = 0;
    renderAndCheck("pattern-match-long-name", [&](const std::string& where) {
        const auto* name = labelShowing(*detail->viewport(), asset.name);
        ASSERT_NE(name, nullptr) << where;
        cutNames += wholeOrTipped(*name, name->text(), where);
        auto* legend = detail->patternSection()->legend();
        ASSERT_NE(legend, nullptr) << where;
        for (const auto* label : legend->findChildren<DetailLabel*>())
            cutLegendTexts += wholeOrTipped(*label, label->text(), where);
        for (const auto* button : detail->patternSection()->legendButtons())
            cutLegendButtons += wholeOrTipped(*button, button->text(), where);
    });
    // At least one render must cut the name, the legend texts and the legend buttons, so the
    // tooltip checks above ran on a cut entry.
    EXPECT_GT(cutNames, 0);
    EXPECT_GT(cutLegendTexts, 0);
    EXPECT_GT(cutLegendButtons, 0);

    auto* formation = formationPane(screens);
    ASSERT_NE(formation, nullptr);
    cutNames = 0;
    renderAndCheck("chart-patterns-long-name", [&](const std::string& where) {
        // The formation's name is its symbol plus kLongName, since each asset's name was built
        // that way.
        const auto* name = labelShowing(*formation->viewport(), formationSymbol(*formation) + kLongName);
        ASSERT_NE(name, nullptr) << where;
        cutNames += wholeOrTipped(*name, name->text(), where);
    });
    EXPECT_GT(cutNames, 0);
}

} // namespace
} // namespace orvanel
