#include "Models/Background.hpp"
#include "Onchain/OnchainBars.hpp"
#include "Onchain/OnchainChartCanvas.hpp"
#include "Onchain/OnchainChartDrawing.hpp"
#include "Onchain/OnchainView.hpp"
#include "Onchain/OnchainTokenList.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/StandardPalette.hpp"

#include "App/EventLoop.hpp"
#include "App/FakeTaskTimer.hpp"
#include "App/TestApplication.hpp"
#include "support/TestSupport.hpp"

#include "Acquisition/ZervNetworkError.hpp"
#include "Support/Json.hpp"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>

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

// The widget's charts (or the widget itself, a chart) are drawn for their size and appearance.
bool chartsReady(QWidget& widget) {
    auto charts = widget.findChildren<OnchainChartCanvas*>();
    if (auto* chart = qobject_cast<OnchainChartCanvas*>(&widget)) charts << chart;
    return std::all_of(charts.begin(), charts.end(), [](const auto* chart) { return chart->ready(); });
}

// What the widget shows now over the window's background, its charts drawn or not.
QImage shown(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Palette::ink.resolve());
    QPainter painter(&image);
    widget.render(&painter, {}, {}, QWidget::DrawChildren);
    return image;
}

// The screen as the window shows it, on the window's background, in one appearance, once its charts
// are drawn (the first picture asks for them, also for those scrolled out of sight).
QImage render(QWidget& widget, bool dark) {
    AppearanceState::ScopedOverride appearance(dark);
    QApplication::setPalette(standardPalette(dark));
    widget.update();
    QCoreApplication::processEvents();
    shown(widget);
    EXPECT_TRUE(test::processEventsUntil([&] { return chartsReady(widget); }, 20000));
    return shown(widget);
}

constexpr const char* kFirstID = "solana:7GCihgDB8fe6KNjn2MYtkzZcRjQy3t9GHdC8uHYmW2hr";

// `count` hourly candles ending at the fixture's scan, wandering up and down.
quorla::Json hourlyWalk(int count) {
    auto candles = quorla::Json::array();
    double close = 0.0105;
    for (int i = 0; i < count; ++i) {
        const double open = close;
        close = open * (1 + 0.01 * std::sin(i * 0.37) + 0.004 * std::sin(i * 0.011));
        candles.push_back({1797246000.0 - 3600.0 * (count - i), open, std::max(open, close) * 1.004,
                           std::min(open, close) * 0.996, close, 4000 + 1000 * std::abs(std::sin(i * 0.7))});
    }
    return candles;
}

// The backend's two "zerv-onchain" answers: the feed sends the current report; a detail carries the
// snapshot times of the token's row in that report. Held details wait until released, or stop when
// their token asks.
class Backend {
public:
    Backend() : report_(quorla::Json::parse(fixture("report.json"))) {}

    OnchainFeedFetcher feed() {
        return [this](quorla::CancellationToken) {
            ++feedFetches;
            if (unavailable) throw quorla::ZervNetworkError::rejected("missing_credential", 401);
            std::lock_guard lock(mutex_);
            return report_.dump();
        };
    }
    OnchainDetailFetcher detail() {
        return [this](const std::string& network, const std::string& address, quorla::CancellationToken token) {
            ++detailFetches;
            std::unique_lock lock(mutex_);
            while (held_) {
                if (token.stop_requested()) {
                    ++stoppedFetches;
                    throw quorla::CancellationError();
                }
                released_.wait_for(lock, std::chrono::milliseconds(5));
            }
            // The solana fixture's history stands in for every token asked for.
            auto reply = quorla::Json::parse(fixture(network == "base" ? "detail-base.json" : "detail-solana.json"));
            if (historyLength > 0 && network + ":" + address == kFirstID) reply["row"]["candles"] = hourlyWalk(historyLength);
            reply["row"]["id"] = network + ":" + address;
            reply["row"]["address"] = address;
            for (const auto& row : report_["rows"])
                if (row["address"] == address) {
                    reply["row"]["observedAt"] = row["observedAt"];
                    reply["row"]["analyzedAt"] = row["analyzedAt"];
                }
            return reply.dump();
        };
    }
    // The feed's next report carries a new snapshot of the token.
    void setSnapshot(const std::string& id, const std::string& observedAt) {
        std::lock_guard lock(mutex_);
        for (auto& row : report_["rows"])
            if (row["id"] == id) row["observedAt"] = observedAt;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        released_.notify_all();
    }

    std::atomic<int> feedFetches{0}, detailFetches{0}, stoppedFetches{0};
    std::atomic<bool> unavailable{false};
    // The first token's detail carries this many hourly candles instead of the fixture's history, when set.
    std::atomic<int> historyLength{0};

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    quorla::Json report_;
};

struct Screen {
    OnchainModel model;
    Backend backend;
    std::atomic<int>& detailFetches = backend.detailFetches;
    std::atomic<int>& feedFetches = backend.feedFetches;
    std::shared_ptr<test::FakeTimer> timer = std::make_shared<test::FakeTimer>(kNow);
    std::unique_ptr<OnchainView> view;

    struct Options {
        bool withReport = true;
        QSize size{1280, 860};
        bool withFeed = false;
        bool holdDetails = false;
        bool feedUnavailable = false;
        int historyLength = 0;
    };

    explicit Screen(bool withReport, QSize size = {1280, 860}, bool withFeed = false)
        : Screen(Options{withReport, size, withFeed}) {}
    explicit Screen(Options options) {
        test::app();
        if (options.withReport) model.setReport(quorla::decodeOnchainReport(fixture("report.json")));
        if (options.holdDetails) backend.hold();
        backend.unavailable = options.feedUnavailable;
        backend.historyLength = options.historyLength;
        view = std::make_unique<OnchainView>(model, options.withFeed ? backend.feed() : OnchainFeedFetcher(),
                                             backend.detail(), timer);
        view->resize(options.size);
        view->show();
    }
    void settle() {
        test::processEventsUntil([&] { return model.pending().empty(); }, 10000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void waitForFeed(int fetches) {
        ASSERT_TRUE(test::processEventsUntil([&] { return feedFetches == fetches && !model.loading(); }, 10000));
        settle();
    }
    // Every text the screen shows now.
    QStringList texts() const {
        QStringList result;
        for (const auto* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view.get())) result << label->text();
        return result;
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

// The pane never waits on a detail nobody fetches: whichever task asked first, the selected row's new
// snapshot ends up shown with its history.
TEST(OnchainView, ANewSnapshotOfTheSelectedTokenIsFetchedAndShown) {
    const std::string newer = "2026-12-14T12:30:00Z";
    const auto showsNewerDetail = [&](Screen& screen) {
        const auto found = screen.model.details().find(kFirstID);
        EXPECT_TRUE(found != screen.model.details().end() && found->second.observedAt == newer);
        EXPECT_FALSE(screen.texts().contains(QString::fromUtf8("Loading chart history\u2026")));
        EXPECT_TRUE(screen.model.pending().empty());
    };
    {
        SCOPED_TRACE("Refresh brings the new snapshot");
        Screen screen({.withFeed = true});
        screen.waitForFeed(1);
        screen.backend.setSnapshot(kFirstID, newer);
        screen.backend.hold();
        screen.view->refreshButton()->click();
        ASSERT_TRUE(test::processEventsUntil([&] { return screen.detailFetches == 2; }, 10000));
        // The redraw of the new report runs while the Refresh's fetch waits.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        screen.backend.release();
        screen.settle();
        showsNewerDetail(screen);
    }
    {
        SCOPED_TRACE("a reload brings it while the older detail loads");
        Screen screen({.withReport = false, .withFeed = true, .holdDetails = true});
        ASSERT_TRUE(test::processEventsUntil([&] { return screen.detailFetches == 1; }, 10000));
        screen.backend.setSnapshot(kFirstID, newer);
        screen.timer->advance(OnchainFeedLoop::kInterval);
        // The older snapshot's fetch stops once the new one is selected.
        ASSERT_TRUE(test::processEventsUntil([&] { return screen.backend.stoppedFetches == 1; }, 10000));
        screen.backend.release();
        ASSERT_TRUE(test::processEventsUntil([&] { return screen.detailFetches == 2; }, 10000));
        screen.settle();
        showsNewerDetail(screen);
    }
}

TEST(OnchainView, ATokenShownWhileItGoesStaleIsMarkedStale) {
    Screen screen({.withFeed = true});
    auto filters = screen.view->filters();
    filters.includeFlagged = true;
    screen.view->setFilters(filters);
    screen.waitForFeed(1);
    ASSERT_EQ(screen.model.details().count(kFirstID), 1u);
    EXPECT_FALSE(screen.texts().contains(QStringLiteral("Stale snapshot")));
    // The feed keeps sending the same snapshot; six hours on it is stale.
    screen.timer->advance(6 * 3600);
    screen.waitForFeed(2);
    EXPECT_TRUE(screen.texts().contains(QStringLiteral("Stale snapshot")));
}

TEST(OnchainView, AnUnavailableFeedSaysSoEverywhereAndRefreshShowsItTriedAgain) {
    Screen screen({.withReport = false, .withFeed = true, .feedUnavailable = true});
    screen.waitForFeed(1);
    const QString unavailable = QString::fromUtf8(kOnchainUnavailableText);
    const QString filterHint = QStringLiteral("Try another network or widen the market-cap and liquidity filters.");
    const auto showsUnavailable = [&] {
        const auto texts = screen.texts();
        EXPECT_EQ(texts.count(unavailable), 2) << texts.join(" | ").toStdString(); // status line and empty state
        EXPECT_FALSE(texts.contains(filterHint));
    };
    showsUnavailable();

    auto* refresh = screen.view->refreshButton();
    ASSERT_TRUE(refresh->isEnabled());
    refresh->click();
    screen.waitForFeed(2);
    // The load failed at once; the refreshing state still shows for a moment, then the outcome.
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(refresh->look().spinner);
    screen.timer->advance(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_FALSE(refresh->look().spinner);
    showsUnavailable();

    // Once a report is held, an empty list is a matter of filters again.
    screen.backend.unavailable = false;
    refresh->click();
    screen.waitForFeed(3);
    auto filters = screen.view->filters();
    filters.search = "zzz";
    screen.view->setFilters(filters);
    screen.settle();
    EXPECT_TRUE(screen.texts().contains(filterHint));
    EXPECT_TRUE(screen.texts().contains(QStringLiteral("No tokens match these filters")));
}

// The pane's price chart and volume strip show what painting their display lists straight over the
// window's background gives, pixel for pixel.
void expectChartsAsPainted(Screen& screen, const std::string& id, bool dark) {
    const auto charts = screen.view->findChildren<OnchainChartCanvas*>();
    ASSERT_EQ(charts.size(), 2);
    const auto& token = screen.model.details().at(id);
    for (auto* chart : charts) {
        const QSizeF size(chart->size());
        const auto items = chart == charts[0] ? onchainChartItems({token}, size)
                                              : onchainVolumeItems(onchainBars(token.candles, 1), 1, size);
        const QImage drawn = render(*chart, dark);
        QImage painted(chart->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Palette::ink.resolve(dark));
        QPainter painter(&painted);
        paintChartDrawing(painter, items, dark);
        painter.end();
        EXPECT_TRUE(drawn == painted) << (chart == charts[0] ? "price chart" : "volume strip") << (dark ? " dark" : " light");
    }
}

// A long history is drawn on the pool: the pane shows at once and its charts follow, the same as ever.
TEST(OnchainView, ALongHistoryIsDrawnOffTheInterfaceThreadAsItWasPainted) {
    for (const int length : {0, 20000}) {
        SCOPED_TRACE(length);
        Screen screen({.historyLength = length});
        screen.settle();
        ASSERT_EQ(screen.model.details().at(kFirstID).candles.size(), length ? 20000u : 60u);
        screen.view->repaint();
        EXPECT_EQ(chartsReady(*screen.view), length == 0);
        for (const bool dark : {false, true}) expectChartsAsPainted(screen, kFirstID, dark);
    }
    QApplication::setPalette(standardPalette(false));
}

// A chart whose first drawing waits until the test lets it go on.
class FirstDrawingHeld {
public:
    ~FirstDrawingHeld() {
        release();
        computingThreads().waitForDone();
    }
    OnchainChartCanvas::Drawing drawing() {
        return [this](QSizeF) {
            std::unique_lock lock(mutex_);
            if (!entered_) {
                entered_ = true;
                changed_.notify_all();
                changed_.wait(lock, [&] { return released_; });
            }
            return std::vector<ChartItem>{};
        };
    }
    bool entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false, released_ = false;
};

// A chart still being drawn when its size or token changes, or its view goes, is never shown.
TEST(OnchainView, AChartStillDrawingIsDroppedWhenItsSizeTokenOrViewGoes) {
    const auto drawing = [](Screen& screen) {
        screen.settle();
        screen.view->repaint();
        return !chartsReady(*screen.view);
    };
    {
        SCOPED_TRACE("size");
        Screen screen({.historyLength = 20000});
        ASSERT_TRUE(drawing(screen));
        screen.view->resize(1100, 700);
        auto* price = screen.view->findChildren<OnchainChartCanvas*>().at(0);
        QImage blank(price->size(), QImage::Format_ARGB32_Premultiplied);
        // Until the chart of the new size arrives the plot stays plain, never stretched or cut.
        EXPECT_TRUE(test::processEventsUntil(
            [&] {
                if (price->ready()) return true;
                blank = blank.size() == price->size() ? blank : QImage(price->size(), QImage::Format_ARGB32_Premultiplied);
                blank.fill(Palette::ink.resolve());
                EXPECT_TRUE(shown(*price) == blank);
                return false;
            },
            20000));
        expectChartsAsPainted(screen, kFirstID, false);
    }
    {
        SCOPED_TRACE("token");
        Screen screen({.historyLength = 20000});
        ASSERT_TRUE(drawing(screen));
        auto filters = screen.view->filters();
        filters.selectedID = screen.view->findChild<OnchainTokenList*>()->rows().at(1).id;
        screen.view->setFilters(filters);
        screen.settle();
        // The first token's chart ends after its pane has gone.
        computingThreads().waitForDone();
        QCoreApplication::processEvents();
        expectChartsAsPainted(screen, *filters.selectedID, false);
    }
    {
        SCOPED_TRACE("view");
        Screen screen({.historyLength = 20000});
        ASSERT_TRUE(drawing(screen));
        screen.view.reset();
        computingThreads().waitForDone();
        QCoreApplication::processEvents();
    }
    // A → B → A: the stopped drawing for A ends after the one for A asked again, which is shown all the same.
    std::optional<AppearanceState::ScopedOverride> appearance;
    const std::pair<const char*, std::function<void(QWidget&, bool away)>> changes[] = {
        {"a width that comes back", [](QWidget& chart, bool away) { chart.resize(away ? 880 : 900, chart.height()); }},
        {"an appearance that comes back",
         [&](QWidget&, bool away) {
             appearance.reset();
             if (away) appearance.emplace(true);
             QApplication::setPalette(standardPalette(away));
         }},
    };
    // One thread in the computing pool, held by the first drawing: the drawings asked for meanwhile end after it,
    // in order.
    auto* pool = &computingThreads();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        FirstDrawingHeld held;
        OnchainChartCanvas chart(held.drawing(), 60, true);
        chart.resize(900, 60);
        chart.show();
        ASSERT_TRUE(test::processEventsUntil([&] { return held.entered(); }, 20000));
        for (const bool away : {true, false}) {
            change(chart, away);
            chart.repaint();
            EXPECT_FALSE(chart.ready());
        }
        held.release();
        pool->waitForDone();
        QCoreApplication::processEvents();
        // Shown with nothing else asking for a repaint.
        EXPECT_TRUE(chart.ready());
    }
    pool->setMaxThreadCount(threads);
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
    {
        Screen longHistory({.historyLength = 20000});
        longHistory.save("onchain-long-history-light.png", false);
    }
    {
        // Refreshing, then refreshed with the selected token's history fetched again.
        Screen refreshed({.withFeed = true});
        refreshed.waitForFeed(1);
        refreshed.view->refreshButton()->click();
        refreshed.save("onchain-refreshing-light.png", false);
        refreshed.waitForFeed(2);
        refreshed.timer->advance(OnchainView::kRefreshingAtLeast);
        refreshed.save("onchain-after-refresh-light.png", false);
        refreshed.save("onchain-after-refresh-dark.png", true);
    }
    {
        Screen unavailable({.withReport = false, .withFeed = true, .feedUnavailable = true});
        unavailable.waitForFeed(1);
        unavailable.save("onchain-unavailable-dark.png", true);
    }
    Screen waiting(false);
    waiting.save("onchain-waiting-light.png", false);
    QApplication::setPalette(standardPalette(false));
}

// The token rows answer the keyboard as they do a click: Tab reaches the list, and Down and Up pick the
// token below and above the selected one, stopping at either end.
TEST(OnchainView, TabReachesTheTokenListAndTheArrowsPickTokens) {
    Screen screen(true);
    screen.settle();
    auto* list = screen.view->findChild<OnchainTokenList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rows().size(), 3u);
    std::vector<std::string> ids;
    for (const auto& row : list->rows()) ids.push_back(row.id);
    screen.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.view.get()));
    for (int press = 0; press < 40 && QApplication::focusWidget() != list; ++press)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen.view.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const struct {
        Qt::Key key;
        std::size_t picked;
    } presses[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
                   {Qt::Key_Up, 1},   {Qt::Key_Up, 0},   {Qt::Key_Up, 0}};
    for (const auto& press : presses) {
        QTest::keyClick(list, press.key);
        screen.settle();
        EXPECT_EQ(screen.view->filters().selectedID, ids[press.picked]) << press.key;
        EXPECT_EQ(QApplication::focusWidget(), list) << press.key;
    }
}

} // namespace
} // namespace orvanel
