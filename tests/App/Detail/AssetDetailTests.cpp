/*
 * Drives the asset detail pane through its model. Pane builds a model over one fixture result,
 * using a screening function that sleeps 100 ms and returns nothing, then builds a detail for that
 * result. Tests change the model's screen, scale, watchlist or result and read back visible texts,
 * widgets and the chart's drawing. SeedRenders screens the built seed database once per suite,
 * selects one result in a fresh model, checks the chart's layout and colours, and saves light and
 * dark PNGs. Tests that need the seed skip when the build has not made it.
 */
#include "Detail/AssetDetail.hpp"
#include "Detail/CoverageFooter.hpp"
#include "Detail/MatchLegendButton.hpp"
#include "Detail/PatternMatchSection.hpp"
#include "Detail/ProjectionChart.hpp"
#include "Detail/SelectedAssetDetail.hpp"

#include "App/EventLoop.hpp"
#include "DetailFixtures.hpp"
#include "support/TestSupport.hpp"

#include "Screening/ScreeningEngine.hpp"
#include "Store/HistoryStore.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

namespace orvanel {
namespace {

using test::ChartFixture;

// Registration happens while this constant is initialised, before any test runs; gtest takes
// ownership of the environment object.
const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);

AppModelEnvironment environment(const quorla::test::TempDir& root) {
    AppModelEnvironment env;
    // Storage and legacy folders sit under the test's temporary root. Only storage is created, so
    // no legacy data exists.
    env.locations.storage = root / "data";
    env.locations.legacy = root / "legacy";
    std::filesystem::create_directories(env.locations.storage);
    // Screening runs stay under way for a moment and find nothing.
    env.screen = [](std::vector<quorla::Asset>, quorla::Horizon, quorla::Horizon, quorla::MatchScope, std::stop_token) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::vector<quorla::ScreenResult>{};
    };
    return env;
}

quorla::ScreenResult screenResult(const ChartFixture& fixture) {
    return quorla::ScreenResult(fixture.asset, fixture.pattern, std::nullopt, {});
}

// Members are destroyed in reverse order. The detail, built on the model, therefore goes before
// the model, and both go before the temporary root they use.
struct Pane {
    quorla::test::TempDir root;
    ChartFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AssetDetail> detail;

    explicit Pane(std::function<void(ChartFixture&)> setup = {}) {
        // The application comes first. Then setup edits the fixture before the model and the
        // detail each take a result made from it.
        test::app();
        if (setup) setup(fixture);
        model = std::make_unique<AppModel>(environment(root), std::vector{screenResult(fixture)});
        detail = std::make_unique<AssetDetail>(*model, screenResult(fixture), 360);
        detail->resize(900, 900);
    }
};

TEST(AssetDetail, ScreenChoosesTheSection) {
    Pane pane;
    const struct {
        Screen screen;
        bool pattern;
    } rows[] = {{Screen::pattern, true},  {Screen::confluence, true}, {Screen::volatility, false},
                {Screen::strength, false}, {Screen::library, false}};
    // Only the pattern and confluence screens give the detail a pattern section; every screen
    // shows the coverage footer.
    for (const auto& row : rows) {
        pane.model->setScreen(row.screen);
        EXPECT_EQ(pane.detail->patternSection() != nullptr, row.pattern) << rawValue(row.screen);
        EXPECT_TRUE(pane.detail->visibleTexts().contains("DATA COVERAGE"));
    }
}

TEST(AssetDetail, AttributionOnlyForCoinGeckoExactly) {
    // Attribution depends on the exact source string, whatever the category: "CoinGecko" shows it
    // and "CoinGecko API" does not.
    for (const auto& [source, shown] : {std::pair{"CoinGecko", true}, std::pair{"CoinGecko API", false}}) {
        Pane pane([source = std::string(source)](ChartFixture& f) {
            f.asset.source = source;
            f.asset.category = quorla::AssetClass::commodities; // any category
        });
        const auto texts = pane.detail->visibleTexts();
        EXPECT_EQ(texts.contains("Data provided by CoinGecko"), shown) << source;
        EXPECT_EQ(texts.contains("00:00 UTC daily samples \u00B7 prototype data"), shown) << source;
    }
}

TEST(AssetDetail, HeaderAndFreshness) {
    // A demo fixture whose data run through 2024-12-31.
    Pane pane([](ChartFixture& f) { f.asset.isDemo = true; });
    const auto texts = pane.detail->visibleTexts();
    for (const char* text : {"TEST", "Test Holdings", "CHART SCALE", "Data through 2024-12-31", "Daily observations",
                             "USD \u00B7 Daily close \u00B7 2024-12-31"})
        EXPECT_TRUE(texts.contains(text)) << text;
    EXPECT_FALSE(texts.contains("Update needed")); // demo assets are never stale

    // On 2025-02-01, a month past the last bar, a demo asset still needs no update, while the same
    // asset not marked demo does, with the clock badge. With no bars there is no date to judge, so
    // no update is asked for.
    auto stale = freshnessContent(pane.fixture.asset, test::day("2025-02-01"));
    EXPECT_FALSE(stale.needsUpdate);
    pane.fixture.asset.isDemo = false;
    stale = freshnessContent(pane.fixture.asset, test::day("2025-02-01"));
    EXPECT_TRUE(stale.needsUpdate);
    EXPECT_EQ(stale.symbolImage, "clock.badge.exclamationmark");
    pane.fixture.asset.bars.clear();
    const auto empty = freshnessContent(pane.fixture.asset, test::day("2025-02-01"));
    EXPECT_EQ(empty.text, "Data through unavailable");
    EXPECT_EQ(empty.symbolImage, "calendar");
    EXPECT_FALSE(empty.needsUpdate);
}

TEST(AssetDetail, ChartHeightBesideTheList) {
    // Heights the chart takes for three pane heights: 400 gives 330, 700 gives 420 and 1000 gives
    // 490.
    EXPECT_EQ(AssetDetail::chartHeightFor(400), 330);
    EXPECT_EQ(AssetDetail::chartHeightFor(700), 420);
    EXPECT_EQ(AssetDetail::chartHeightFor(1000), 490);
}

// Wrapped texts take the height of their lines: the coverage lines sit one even spacing apart, also
// when one wraps, no wrapped label of the pane is taller than its text, and the pane ends with its content.
TEST(AssetDetail, WrappedLinesTakeTheirOwnHeight) {
    // Commodities, a skipped count, a fetch date and a long adjustment note make six wrapped lines
    // in the footer.
    Pane pane([](ChartFixture& fixture) {
        fixture.asset.fetchedAt = test::day("2025-01-02");
        fixture.asset.skippedObservations = 3;
        fixture.asset.category = quorla::AssetClass::commodities; // adds the long futures-roll note
        fixture.asset.adjustment = "Close adjusted for splits and for the dividends the provider reports, raw "
                                   "before the provider's first adjustment record";
    });
    // Checked at a wide and a narrow width; the narrow one makes the provenance wrap.
    for (const int width : {900, 420}) {
        pane.detail->resize(width, 700);
        pane.detail->show();
        QCoreApplication::processEvents();
        const auto* footer = pane.detail->findChild<CoverageFooter*>();
        ASSERT_NE(footer, nullptr);
        std::vector<const DetailLabel*> lines;
        for (const auto* label : footer->findChildren<DetailLabel*>())
            if (label->isVisible() && label->wordWrap()) lines.push_back(label);
        std::sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        // Provenance, count, download, omissions, futures rolls, stale history.
        ASSERT_EQ(lines.size(), 6u) << width;
        // The third label in findChildren order is the unwrapped range line that the wrapped lines
        // follow.
        const auto* range = footer->findChildren<DetailLabel*>().at(2);
        ASSERT_FALSE(range->wordWrap());
        // QRect::bottom() is top + height - 1, so y - bottom - 1 is the free space between two
        // labels, here 9 pixels.
        EXPECT_EQ(lines.front()->y() - range->geometry().bottom() - 1, 9) << width;
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_EQ(lines[i]->y() - lines[i - 1]->geometry().bottom() - 1, 9) << width << " line " << i;
        if (width == 420) {
            // At 420 wide, the provenance is taller than about two of the next label's lines,
            // allowing 4 pixels of slack.
            EXPECT_GT(lines[0]->height(), 2 * lines[1]->height() - 4); // the provenance wraps
        }
        // The pane's content ends with its last section: no empty band below it to scroll through.
        const auto* content = pane.detail->content();
        // The content is as tall as its laid-out height for its width, or as the viewport when
        // that is taller, so there is no empty band to scroll through.
        EXPECT_EQ(content->height(),
                  std::max(pane.detail->viewport()->height(), content->heightForWidth(content->width())))
            << width;
        for (const auto* label : pane.detail->content()->findChildren<DetailLabel*>()) {
            if (label->isVisible() && label->wordWrap()) {
                // Every visible wrapped label's height equals its height for its width.
                EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            }
        }
    }
}

// Sends a press and then a release directly, so the widget handles both before this returns; the
// release carries no held buttons.
void click(QWidget* widget, QPointF at) {
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
}

TEST(AssetDetail, LegendTogglesAndHiddenSetLifetime) {
    Pane pane;
    auto& detail = *pane.detail;
    const auto firstID = pane.fixture.pattern.matches[0].id();
    // Hiding the first match turns its legend button into an open circle at 0.4 opacity while the
    // chart still draws; a second click restores it.
    auto* button = detail.patternSection()->legendButtons().at(0);
    button->click();
    EXPECT_EQ(detail.hiddenMatches(), std::set<std::string>{firstID});
    EXPECT_EQ(button->symbolImage(), "circle");
    EXPECT_DOUBLE_EQ(button->displayOpacity(), 0.4);
    EXPECT_TRUE(detail.patternSection()->chart()->drawing().items.size() > 0);
    button->click();
    EXPECT_TRUE(detail.hiddenMatches().empty());
    EXPECT_EQ(button->symbolImage(), "checkmark.circle.fill");
    EXPECT_DOUBLE_EQ(button->displayOpacity(), 1);

    // A rescan with the same match ids keeps the hidden set, and the overlay switch keeps its state.
    detail.toggle(firstID);
    detail.patternSection()->overlayToggle()->setChecked(false);
    detail.setResult(screenResult(pane.fixture));
    EXPECT_EQ(detail.hiddenMatches(), std::set<std::string>{firstID});
    EXPECT_FALSE(detail.showHistorical());
    EXPECT_TRUE(detail.patternSection()->legendButtons().at(0)->hiddenMatch());
    EXPECT_FALSE(detail.patternSection()->overlayToggle()->isChecked());

    // Another order of matches, or another asset, shows every match again.
    auto reordered = pane.fixture;
    // Swapping the first two matches changes their order but not their ids, and that alone clears
    // the hidden set.
    std::swap(reordered.pattern.matches[0], reordered.pattern.matches[1]);
    detail.setResult(screenResult(reordered));
    EXPECT_TRUE(detail.hiddenMatches().empty());
    detail.toggle(firstID);
    auto other = pane.fixture;
    // A different symbol also clears it, while the overlay switch stays off.
    other.asset.symbol = "OTHER";
    detail.setResult(screenResult(other));
    EXPECT_TRUE(detail.hiddenMatches().empty());
    EXPECT_FALSE(detail.showHistorical());
}

// The read-out lives only while the pointer hovers over the chart: scrolling the pane under a still
// pointer ends it, and so do new data and a rebuilt pane.
TEST(AssetDetail, ChartReadoutEndsWithHovering) {
    Pane pane;
    auto& detail = *pane.detail;
    detail.resize(700, 300);
    detail.show();
    QCoreApplication::processEvents();
    // At 300 tall the pane scrolls by more than 100 pixels, enough for the move to 60 below.
    ASSERT_GT(detail.verticalScrollBar()->maximum(), 100);
    // The chart is looked up on each call rather than held, so the checks follow whichever chart
    // the section holds after a rebuild.
    const auto chart = [&] { return detail.patternSection()->chart(); };
    const auto hovering = [&] {
        const auto items = chart()->drawing().items;
        return std::any_of(items.begin(), items.end(),
                           [](const ChartItem& item) { return item.layer == ChartLayer::hoverReadout; });
    };
    // A move to the chart's centre starts the read-out. Each step below then ends it a different
    // way: scrolling, new data, a new scale once events are processed, and the pointer leaving.
    const auto moveOver = [&] {
        const QPointF at(chart()->width() / 2.0, chart()->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, chart()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart(), &move);
        return hovering();
    };
    ASSERT_TRUE(moveOver());
    // Scrolling moves the chart under the still pointer.
    detail.verticalScrollBar()->setValue(60);
    EXPECT_FALSE(hovering());

    ASSERT_TRUE(moveOver());
    chart()->setData(pane.fixture.pattern, pane.fixture.asset);
    EXPECT_FALSE(hovering());

    ASSERT_TRUE(moveOver());
    pane.model->setChartScale(quorla::ChartScale::logarithmic);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hovering());

    ASSERT_TRUE(moveOver());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chart(), &leave);
    EXPECT_FALSE(hovering());
}

TEST(AssetDetail, ShareButtonEndsTheFreshnessRow) {
    Pane pane;
    auto& detail = *pane.detail;
    // No share button exists until a maker is set.
    EXPECT_EQ(detail.shareButton(), nullptr);
    int asked = 0;
    // The made button counts the clicks whose request carries a title.
    detail.setShareButtonMaker([&asked](std::function<ChartShareRequest()> request, AdaptiveColor, QWidget* parent) {
        auto* button = new QPushButton("Share on X", parent);
        QObject::connect(button, &QPushButton::clicked, [request, &asked] { asked += !request().title.isEmpty(); });
        return button;
    });
    ASSERT_NE(detail.shareButton(), nullptr);
    EXPECT_TRUE(detail.shareButton()->isEnabled());
    // With one match hidden, the request's note says the estimate still uses every match.
    detail.toggle(pane.fixture.pattern.matches[0].id());
    EXPECT_TRUE(detail.shareRequest().note.endsWith("the estimate still uses all matches."));
    static_cast<QPushButton*>(detail.shareButton())->click();
    EXPECT_EQ(asked, 1);

    // The button is disabled while a screening run is under way and enabled again once the run
    // ends, within 5 seconds.
    pane.model->recompute();
    EXPECT_FALSE(detail.shareButton()->isEnabled());
    ASSERT_TRUE(test::processEventsUntil([&] { return !pane.model->busy(); }, 5000));
    EXPECT_TRUE(detail.shareButton()->isEnabled());

    auto bare = pane.fixture;
    // A result with no bars leaves nothing to share, so the button stays disabled.
    bare.asset.bars.clear();
    detail.setResult(screenResult(bare));
    EXPECT_FALSE(detail.shareButton()->isEnabled());
}

TEST(AssetDetail, StarScaleAndBusy) {
    Pane pane;
    auto& detail = *pane.detail;
    EXPECT_EQ(detail.starButton()->accessibleName(), "star");
    // Starring adds the id "Stocks:TEST" to the watchlist and switches the button's accessible
    // name to the filled star.
    detail.starButton()->click();
    EXPECT_TRUE(pane.model->watchlist().contains("Stocks:TEST"));
    EXPECT_EQ(detail.starButton()->accessibleName(), "star.fill");

    click(detail.scalePicker(), QPointF(100, 10)); // the "Log" segment
    EXPECT_EQ(pane.model->chartScale(), quorla::ChartScale::logarithmic);
    QCoreApplication::processEvents();
    EXPECT_TRUE(detail.patternSection()->chart()->accessibleName().startsWith("Log price chart for TEST"));

    EXPECT_EQ(detail.content()->graphicsEffect(), nullptr);
    // While the model is busy, the content is dimmed to half opacity, and the star and the scale
    // picker stay usable.
    pane.model->recompute(); // a screening run is under way until its results arrive
    ASSERT_TRUE(pane.model->busy());
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(detail.content()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
    EXPECT_TRUE(detail.starButton()->isEnabled());
    EXPECT_TRUE(detail.scalePicker()->isEnabled());
}

// Once Tab has reached the chart-scale control, the arrows and Space change the scale, and the control
// keeps the focus for the next key.
TEST(AssetDetail, ScaleKeysChangeTheScaleAndKeepTheFocus) {
    Pane pane;
    auto& detail = *pane.detail;
    detail.show();
    // The window must be active for key presses to reach the focused widget.
    detail.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&detail));
    QWidget* picker = detail.scalePicker();
    picker->setFocus(Qt::TabFocusReason);
    using quorla::ChartScale;
    const struct {
        Qt::Key key;
        ChartScale scale;
    } presses[] = {{Qt::Key_Right, ChartScale::logarithmic}, {Qt::Key_Left, ChartScale::linear},
                   {Qt::Key_Space, ChartScale::logarithmic}, {Qt::Key_Space, ChartScale::linear},
                   {Qt::Key_Down, ChartScale::logarithmic}, {Qt::Key_Up, ChartScale::linear}};
    for (const auto& press : presses) {
        // Each press goes to whichever widget has the focus, so a press that moved the focus away
        // would miss the picker on the next one.
        QTest::keyClick(QApplication::focusWidget(), press.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(pane.model->chartScale(), press.scale) << press.key;
        EXPECT_EQ(QApplication::focusWidget(), picker) << press.key;
        EXPECT_EQ(detail.patternSection()->chart()->accessibleName().startsWith("Log "),
                  press.scale == ChartScale::logarithmic)
            << press.key;
    }
}

TEST(AssetDetail, LookBackNoteDescribesTheRunBesideIt) {
    test::app();
    quorla::test::TempDir root;
    ChartFixture fixture; // its matches used 6 months of history
    auto env = environment(root);
    // Each run sleeps 50 ms and returns the fixture's result, whose matches used 6 months of
    // history.
    env.screen = [result = screenResult(fixture)](auto&&...) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::vector<quorla::ScreenResult>{result};
    };
    AppModel model(std::move(env), std::vector{screenResult(fixture)});
    SelectedAssetDetail pane(model);
    pane.resize(900, 900);
    const auto shows = [&](const QString& text) { return pane.detail()->visibleTexts().contains(text); };
    const QString fallback =
        "Using 6M of history because TEST does not have a complete 1Y window. Forecast length stays 3M.";

    // The controls ask for the next run; the result on screen still comes from a 6M, 6M run.
    model.setLookback(quorla::Horizon::twelveMonths);
    model.setForecast(quorla::Horizon::threeMonths);
    model.recompute();
    ASSERT_TRUE(model.busy());
    EXPECT_TRUE(shows("6M pattern  \u2192  6M scenarios"));
    EXPECT_TRUE(shows("6M CENTRAL FORECAST"));
    EXPECT_FALSE(shows(fallback));

    // Once the run ends, the pane shows 6M → 3M with a 3M forecast and the note that 6M stands in
    // for 1Y.
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.busy(); }, 5000));
    EXPECT_TRUE(shows("6M pattern  \u2192  3M scenarios"));
    EXPECT_TRUE(shows("3M CENTRAL FORECAST"));
    EXPECT_TRUE(shows(fallback));
}

// Renders of the pane with the seed database at the main window's default and minimum sizes. The PNGs
// land in <build>/test-output/detail for a look.
class SeedRenders : public ::testing::Test {
protected:
    // Screens the built seed once for the whole suite. When the seed is missing, results_ stays
    // null and each test skips.
    static void SetUpTestSuite() {
        const auto seed = std::filesystem::path(ORVANEL_BUILD_DIR) / "resources/app/seed-history.sqlite";
        if (!std::filesystem::exists(seed)) return;
        const auto assets = quorla::HistoryStore(seed, true).allAssets();
        results_ = new std::vector<quorla::ScreenResult>(quorla::ScreeningEngine::screenConcurrently(
            assets, quorla::Horizon::sixMonths, quorla::Horizon::sixMonths, quorla::MatchScope::allAssets, true, false,
            true));
    }
    static void TearDownTestSuite() {
        delete results_;
        results_ = nullptr;
    }
    // A model over the seed results with the first result that `pick` accepts selected.
    static std::unique_ptr<AppModel> modelSelecting(const quorla::test::TempDir& root,
                                                    const std::function<bool(const quorla::ScreenResult&)>& pick) {
        // Returns null when no result passes pick; callers assert against that.
        const auto chosen = std::find_if(results_->begin(), results_->end(), pick);
        if (chosen == results_->end()) return nullptr;
        auto model = std::make_unique<AppModel>(environment(root), *results_);
        model->setSelectedID(chosen->id());
        return model;
    }
    static std::filesystem::path outputFolder() {
        const auto output = std::filesystem::path(ORVANEL_BUILD_DIR) / "test-output/detail";
        std::filesystem::create_directories(output);
        return output;
    }
    static std::vector<quorla::ScreenResult>* results_;
};
std::vector<quorla::ScreenResult>* SeedRenders::results_ = nullptr;

// The window's content area beneath the pane.
QImage renderOnInk(QWidget& widget, bool dark) {
    // Fills the image with ink for the chosen appearance, then renders only the widget's children,
    // not its window background, so the ink shows wherever the widget leaves space unpainted.
    AppearanceState::ScopedOverride appearance(dark);
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Palette::ink.resolve());
    QPainter painter(&image);
    widget.render(&painter, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST_F(SeedRenders, PatternMatchPaneInLightAndDark) {
    if (!results_) GTEST_SKIP() << "the build has not made the seed database";
    test::app();
    quorla::test::TempDir root;
    // The first seed result with five matches and an estimate whose lower path is not empty.
    const auto selecting = modelSelecting(root, [](const quorla::ScreenResult& result) {
        return result.pattern().matches.size() == 5 && result.pattern().estimate &&
               !result.pattern().estimate->lowerPath.empty();
    });
    ASSERT_NE(selecting, nullptr);
    auto& model = *selecting;
    const auto output = outputFolder();
    // Default window 1500 × 960 and minimum 1200 × 780, less the sidebar, the list and the screener's top rows.
    const struct {
        const char* name;
        QSize size;
    } sizes[] = {{"default", {1042, 700}}, {"minimum", {742, 520}}};
    for (const auto& size : sizes) {
        SelectedAssetDetail pane(model);
        pane.resize(size.size);
        pane.show();
        QCoreApplication::processEvents();
        ASSERT_NE(pane.detail(), nullptr);
        const auto* chart = pane.detail()->patternSection()->chart();
        ASSERT_NE(chart, nullptr);
        // The chart takes its height from the pane's, shorter only where its legend would leave the view.
        const auto* legend = pane.detail()->patternSection()->legend();
        // Bottom of the legend, in viewport coordinates.
        const int legendBottom = legend->mapTo(pane.detail()->viewport(), QPoint(0, legend->height())).y();
        // At the default size the chart takes its full height for the pane. At the minimum it is
        // shortened, but not below kShortestChart, so the legend ends within 2 pixels of the
        // viewport's bottom.
        if (std::string(size.name) == "default") {
            EXPECT_EQ(chart->height(), static_cast<int>(AssetDetail::chartHeightFor(size.size.height())));
        } else {
            EXPECT_LT(chart->height(), static_cast<int>(AssetDetail::chartHeightFor(size.size.height())));
            EXPECT_GE(chart->height(), AssetDetail::kShortestChart);
            EXPECT_GE(legendBottom, pane.detail()->viewport()->height() - 2);
        }
        // At either size the legend ends inside the viewport.
        EXPECT_LE(legendBottom, pane.detail()->viewport()->height());
        for (const bool dark : {false, true}) {
            AppearanceState::ScopedOverride appearance(dark);
            const auto drawing = chart->drawing();
            std::set<std::uint32_t> colours;
            int projections = 0;
            // Dashed match paths are the projections: there must be five, each in its own light
            // colour, beside one scenario band.
            for (const auto& item : drawing.items)
                if (item.layer == ChartLayer::matchPaths && !item.stroke.dash.empty()) {
                    ++projections;
                    colours.insert(item.color.light);
                }
            EXPECT_EQ(projections, 5);
            EXPECT_EQ(colours.size(), 5u);
            EXPECT_EQ(std::count_if(drawing.items.begin(), drawing.items.end(),
                                    [](const ChartItem& item) { return item.layer == ChartLayer::scenarioBand; }),
                      1);
            const auto image = renderOnInk(pane, dark);
            const auto file = output / (std::string("pattern-match-") + size.name + (dark ? "-dark" : "-light") + ".png");
            ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
            // The chart paints the first match in sky somewhere inside its rectangle.
            const QRect area(chart->mapTo(&pane, QPoint(0, 0)), chart->size());
            const QColor sky = Palette::sky.resolve(dark);
            bool found = false;
            // Accepts a pixel within 40 of sky in each channel whose blue and red differ by more
            // than 60, which rules out near-grey pixels.
            for (int y = area.top(); y < area.bottom() && !found; ++y)
                for (int x = area.left(); x < area.right() && !found; ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    found = std::abs(pixel.red() - sky.red()) < 40 && std::abs(pixel.green() - sky.green()) < 40 &&
                            std::abs(pixel.blue() - sky.blue()) < 40 && std::abs(pixel.blue() - pixel.red()) > 60;
                }
            EXPECT_TRUE(found) << file;
        }
    }
}

// The whole content of the pane, however tall, as it would scroll by.
QImage renderWholePane(AssetDetail& detail, bool dark) {
    auto* content = detail.content();
    const int width = detail.viewport()->width();
    // The height comes from the layout for the viewport's width when the layout supports
    // height-for-width, and from its size hint otherwise.
    const int height = content->layout()->hasHeightForWidth() ? content->layout()->totalHeightForWidth(width)
                                                              : content->layout()->totalSizeHint().height();
    // The content is resized to that height and events are processed before rendering, so the
    // picture holds every section rather than only the visible part.
    content->resize(width, height);
    QCoreApplication::processEvents();
    return renderOnInk(*content, dark);
}

TEST_F(SeedRenders, EveryScreenShowsItsWholeSection) {
    if (!results_) GTEST_SKIP() << "the build has not made the seed database";
    test::app();
    quorla::test::TempDir root;
    const auto selecting =
        modelSelecting(root, [](const quorla::ScreenResult& result) { return result.asset().symbol == "IBM"; });
    ASSERT_NE(selecting, nullptr);
    auto& model = *selecting;
    const auto output = outputFolder();

    const struct {
        Screen screen;
        const char* name;
        std::vector<const char*> texts;
    } screens[] = {
        {Screen::pattern,
         "pattern",
         {"HISTORICAL OVERLAY + PROJECTED PATHS", "6M CENTRAL FORECAST", "DIRECTION & HISTORICAL AGREEMENT",
          "5 WEIGHTED HISTORICAL MATCHES", "FIVE CLOSEST HISTORICAL SCENARIOS", "DATA COVERAGE"}},
        {Screen::volatility,
         "volatility",
         {"VOLATILITY COMPRESSION", "percentile", "QUIET", "ACTIVE", "CURRENT ANN. VOL", "HISTORICAL MEDIAN",
          "WHAT FOLLOWED PAST PINCHES", "DATA COVERAGE"}},
        {Screen::strength, "strength", {"MOMENTUM ACROSS TIMEFRAMES", "1D", "7D", "1M", "3M", "6M", "DATA COVERAGE"}},
    };
    for (const auto& screen : screens) {
        model.setScreen(screen.screen);
        SelectedAssetDetail pane(model);
        // Each screen gets a new pane at the default size.
        pane.resize(1042, 700);
        pane.show();
        QCoreApplication::processEvents();
        ASSERT_NE(pane.detail(), nullptr);
        const auto texts = pane.detail()->visibleTexts();
        for (const char* text : screen.texts) EXPECT_TRUE(texts.contains(text)) << screen.name << ": " << text;
        for (const bool dark : {false, true}) {
            const auto image = renderWholePane(*pane.detail(), dark);
            const auto file = output / (std::string("whole-") + screen.name + (dark ? "-dark" : "-light") + ".png");
            ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
        }
    }
}

} // namespace
} // namespace orvanel
