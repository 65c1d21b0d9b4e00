/*
 * Tests how AppModel screens, orders, filters and selects results, and how background screening
 * runs publish them. Each `Row` of optional scores becomes a `ScreenResult` through `result()`.
 * The first tests hand these straight to a preview model and compare `filtered()` symbols, counts
 * and selection. The later tests replace `environment.screen` with a function that counts its
 * calls and blocks its second call on a shared future. That holds one run while a newer one
 * starts, and `waitUntil` and `processEvents` let the model's queued results arrive before each
 * check.
 */
#include "Models/AppModel.hpp"
#include "ModelTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

namespace orvanel {
namespace {

using quorla::AssetClass;
using quorla::ScreenResult;
using quorla::StrengthPeriod;
using test::makeAsset;

// One asset's inputs to a screen. Each field left empty leaves the matching part of the result
// out, which the tables use to place rows with no score.
struct Row {
    AssetClass category;
    const char* symbol;
    std::optional<double> projection;
    std::optional<double> percentile;
    std::optional<double> month;   // 1M strength
    std::optional<double> quarter; // 3M strength
};

ScreenResult result(const Row& row) {
    quorla::PatternResult pattern;
    if (row.projection) {
        pattern.estimate = quorla::PatternEstimate{};
        // A two-point path that rises from 1.0 by the row's projection, so 0.05 gives {1.0, 1.05}
        // and -0.03 gives {1.0, 0.97}.
        pattern.estimate->path = {1.0, 1.0 + *row.projection};
    }
    std::optional<quorla::VolatilityResult> volatility;
    // Only the percentile differs between rows; the other volatility fields are the same for every
    // row.
    if (row.percentile) volatility = quorla::VolatilityResult{0.2, *row.percentile, {}, std::nullopt, 0};
    std::map<StrengthPeriod, double> strength;
    if (row.month) strength[StrengthPeriod::month] = *row.month;
    if (row.quarter) strength[StrengthPeriod::quarter] = *row.quarter;
    // Every asset gets the same two closes, {1, 2}, so the only differences between rows are the
    // scores set above.
    return ScreenResult(makeAsset(row.category, row.symbol, {1, 2}), pattern, volatility, strength);
}

std::vector<ScreenResult> results(const std::vector<Row>& rows) {
    std::vector<ScreenResult> out;
    for (const auto& row : rows) out.push_back(result(row));
    return out;
}

std::vector<std::string> symbols(const std::vector<ScreenResult>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.asset().symbol);
    return out;
}

// Used in EEE to show that a NaN score sorts with the missing ones, last by id, and not among real
// values.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Ids come out as category and symbol, such as "Stocks:AAA", which is why CCC (Crypto) sorts
// before AAA (Stocks) when their projections tie.
const std::vector<Row> kRows{
    {AssetClass::stocks, "AAA", 0.05, 40, 0.02, -0.01},
    {AssetClass::stocks, "BBB", -0.03, 5, -0.04, 0.03},
    {AssetClass::crypto, "CCC", 0.05, std::nullopt, std::nullopt, 0.01},
    {AssetClass::indexes, "DDD", std::nullopt, 10, 0.01, std::nullopt},
    {AssetClass::stocks, "EEE", nan, 10, nan, -0.02},
};

TEST(AppModelFiltering, ScreensDirectionsAndFilters) {
    quorla::test::TempDir root;
    test::application();
    const struct {
        Screen screen;
        const char* direction;
        std::optional<AssetClass> category;
        const char* search;
        std::vector<std::string> expected;
    } table[] = {
        // Equal projections order by id (Crypto before Stocks); missing and NaN scores go last by id.
        {Screen::pattern, "Bullish first", {}, "", {"CCC", "AAA", "BBB", "DDD", "EEE"}},
        {Screen::pattern, "Bearish first", {}, "", {"BBB", "CCC", "AAA", "DDD", "EEE"}},
        {Screen::pattern, "Bullish only", {}, "", {"CCC", "AAA"}},
        {Screen::pattern, "Bearish only", {}, "", {"BBB"}},
        // Vol Pinch is least volatile first whatever the direction; "only" tests the 3M return.
        {Screen::volatility, "Bearish first", {}, "", {"BBB", "DDD", "EEE", "AAA", "CCC"}},
        {Screen::volatility, "Bullish only", {}, "", {"BBB", "CCC"}},
        {Screen::strength, "Bullish first", {}, "", {"AAA", "DDD", "BBB", "CCC", "EEE"}},
        {Screen::strength, "Bearish first", {}, "", {"BBB", "DDD", "AAA", "CCC", "EEE"}},
        {Screen::strength, "Bullish first", AssetClass::stocks, "", {"AAA", "BBB", "EEE"}},
        {Screen::strength, "Bullish first", {}, "bb", {"BBB"}},
        {Screen::strength, "Bullish first", {}, "ccc NAME", {"CCC"}},
        {Screen::strength, "Bullish first", {}, " ccc", {}},
    };
    // A fresh model for each case, so a category or search set by an earlier case cannot carry
    // into a later one.
    for (const auto& c : table) {
        AppModel model(test::testEnvironment(root), results(kRows));
        model.setScreen(c.screen);
        model.setDirection(c.direction);
        model.setCategory(c.category);
        model.setSearch(c.search);
        // The message names the case's screen, direction and search, so a failing row can be found
        // in the table.
        EXPECT_EQ(symbols(model.filtered()), c.expected) << rawValue(c.screen) << " " << c.direction << " " << c.search;
    }
}

TEST(AppModelFiltering, WatchlistCountsAndCacheInvalidation) {
    quorla::test::TempDir root;
    test::application();
    AppModel model(test::testEnvironment(root), results(kRows));
    EXPECT_EQ(model.bullishCount(), 2);
    EXPECT_EQ(model.bearishCount(), 1);
    model.setOnlyWatchlist(true);
    // Nothing is starred yet, so turning on the watchlist filter leaves no rows.
    EXPECT_TRUE(model.filtered().empty());
    // Stars are keyed by the full id, category and symbol together.
    model.toggleStar("Stocks:BBB");
    EXPECT_EQ(symbols(model.filtered()), std::vector<std::string>{"BBB"});
    // A selected id hidden by the filter stays selected while the first row is shown.
    model.setSelectedID("Stocks:AAA");
    // `selected()` falls back to the first shown row, BBB, while `selectedID()` keeps the hidden
    // AAA.
    ASSERT_TRUE(model.selected());
    EXPECT_EQ(model.selected()->asset().symbol, "BBB");
    EXPECT_EQ(*model.selectedID(), "Stocks:AAA");
}

TEST(AppModelFiltering, PreviewSelectsAaplAndBuildsRankMovements) {
    quorla::test::TempDir root;
    test::application();
    AppModel none(test::testEnvironment(root), results(kRows));
    // With no AAPL among the results, no id is chosen at start.
    EXPECT_FALSE(none.selectedID());
    EXPECT_EQ(none.status(), "5 assets \u00b7 scan complete");

    auto rows = kRows;
    // Adding AAPL is enough for the model to preselect it.
    rows.push_back({AssetClass::stocks, "AAPL", 0.01, 20, 0.03, 0.01});
    AppModel model(test::testEnvironment(root), results(rows));
    EXPECT_EQ(model.selectedID(), std::optional<std::string>("Stocks:AAPL"));
    const auto& aapl = model.results().back();
    const auto movement = model.relativeStrengthMovement(aapl);
    ASSERT_TRUE(movement);
    EXPECT_EQ(movement->currentRank, 1);
    model.setCategory(AssetClass::crypto);
    // Once the category is set to crypto, AAPL lies outside the filter and no movement is given
    // for it.
    EXPECT_FALSE(model.relativeStrengthMovement(aapl));
}

TEST(AppModelFiltering, PreviewTakesTheSettingsItsResultsWereScreenedWith) {
    quorla::test::TempDir root;
    test::application();
    const AppModel::RunSettings run{quorla::Horizon::twelveMonths, quorla::Horizon::threeMonths,
                                    quorla::MatchScope::sameCategory};
    // The third argument records the settings these results were screened with; the getters below
    // report them.
    AppModel model(test::testEnvironment(root), results(kRows), run);
    EXPECT_EQ(model.publishedRun(), run);
    EXPECT_EQ(model.lookback(), quorla::Horizon::twelveMonths);
    EXPECT_EQ(model.forecast(), quorla::Horizon::threeMonths);
    EXPECT_EQ(model.matchScope(), quorla::MatchScope::sameCategory);
}

TEST(AppModelScreening, OnlyTheNewestRunPublishes) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    auto firstGate = std::make_shared<std::promise<void>>();
    auto firstGateFuture = firstGate->get_future().share();
    // Shared through a pointer, so every copy of the lambda the model holds counts into the same
    // total.
    auto calls = std::make_shared<std::atomic<int>>(0);
    environment.screen = [firstGateFuture, calls](std::vector<quorla::Asset> assets, quorla::Horizon, quorla::Horizon,
                                                  quorla::MatchScope, std::stop_token) {
        // Call 1 is the start-up run, call 2 waits on the gate, and call 3 runs straight through.
        const int call = ++*calls;
        if (call == 2) firstGateFuture.wait(); // the run being superseded
        std::vector<ScreenResult> out;
        for (auto& asset : assets) {
            asset.name = "run " + std::to_string(call);
            out.emplace_back(asset, quorla::PatternResult{}, std::nullopt, std::map<StrengthPeriod, double>{});
        }
        return out;
    };
    auto model = std::make_unique<AppModel>(environment);
    // The start-up run has to finish first, so that the next two calls are the recomputes below.
    ASSERT_TRUE(test::waitUntil([&] { return model->startupFinished() && !model->busy(); }));
    ASSERT_EQ(calls->load(), 1);

    model->recompute(); // call 2: held
    ASSERT_TRUE(test::waitUntil([&] { return calls->load() == 2; }));
    model->recompute(); // call 3: publishes
    ASSERT_TRUE(test::waitUntil([&] { return !model->busy(); }));
    // Run 3 is shown while run 2 is still held at the gate.
    EXPECT_EQ(model->results().front().asset().name, "run 3");
    // Releasing the gate lets run 2 finish late; its results must not replace those of run 3.
    firstGate->set_value();
    ASSERT_TRUE(test::waitUntil([&] { return calls->load() == 3; }));
    // Pumping the event loop gives any delivery that run 2 queued a chance to land before the
    // check.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(model->results().front().asset().name, "run 3");
    EXPECT_EQ(model->status(), "1 assets \u00b7 scan complete");
}

TEST(AppModelScreening, PublishedRunNamesTheSettingsOfTheShownResults) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    auto gate = std::make_shared<std::promise<void>>();
    auto gateFuture = gate->get_future().share();
    auto calls = std::make_shared<std::atomic<int>>(0);
    environment.screen = [gateFuture, calls](std::vector<quorla::Asset> assets, quorla::Horizon, quorla::Horizon,
                                             quorla::MatchScope, std::stop_token) {
        if (++*calls == 2) gateFuture.wait();
        std::vector<ScreenResult> out;
        for (auto& asset : assets)
            out.emplace_back(asset, quorla::PatternResult{}, std::nullopt, std::map<StrengthPeriod, double>{});
        return out;
    };
    auto model = std::make_unique<AppModel>(environment);
    ASSERT_TRUE(test::waitUntil([&] { return model->startupFinished() && !model->busy(); }));
    const AppModel::RunSettings first{quorla::Horizon::sixMonths, quorla::Horizon::sixMonths,
                                      quorla::MatchScope::allAssets};
    // The settings of the start-up run: six months back, six months ahead, matched against all
    // assets.
    EXPECT_EQ(model->publishedRun(), first);

    // While the next run is under way the shown results still belong to the first one.
    model->setLookback(quorla::Horizon::twelveMonths);
    model->setForecast(quorla::Horizon::threeMonths);
    model->setMatchScope(quorla::MatchScope::sameCategory);
    model->recompute();
    ASSERT_TRUE(test::waitUntil([&] { return calls->load() == 2; }));
    // Changing the settings and starting a run does not change `publishedRun()` while that run is
    // held.
    EXPECT_EQ(model->publishedRun(), first);

    std::vector<AppModel::Property> order;
    // Connected only after the held run has started, so only the changes made when it publishes
    // are recorded.
    QObject::connect(model.get(), &AppModel::changed, [&](AppModel::Property property) {
        if (property == AppModel::Property::publishedRun || property == AppModel::Property::results)
            order.push_back(property);
    });
    gate->set_value();
    ASSERT_TRUE(test::waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->publishedRun(), (AppModel::RunSettings{quorla::Horizon::twelveMonths, quorla::Horizon::threeMonths,
                                                             quorla::MatchScope::sameCategory}));
    // The settings are announced before the results, so a listener that reacts to the results
    // already finds the matching settings.
    EXPECT_EQ(order, (std::vector{AppModel::Property::publishedRun, AppModel::Property::results}));
}

TEST(AppModelScreening, RepairHistoriesAreExcludedAndReported) {
    quorla::test::TempDir root;
    auto environment = test::testEnvironment(root);
    environment.makeDemoAssets = [] {
        // The trailing `true` builds the asset as one whose history needs repair, which keeps it
        // out of the screen.
        auto repair = makeAsset(AssetClass::stocks, "OLD", {1, 2}, "2024-01-01", true);
        repair.source = "Marketstack";
        repair.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
        return std::vector<quorla::Asset>{repair};
    };
    environment.screen = [](std::vector<quorla::Asset> assets, quorla::Horizon, quorla::Horizon, quorla::MatchScope,
                            std::stop_token) {
        // The screen receives no assets, since the only one needs repair.
        EXPECT_TRUE(assets.empty());
        return std::vector<ScreenResult>{};
    };
    auto model = std::make_unique<AppModel>(environment);
    ASSERT_TRUE(test::waitUntil([&] { return model->startupFinished() && !model->busy(); }));
    EXPECT_EQ(model->status(), "0 assets \u00b7 1 histories need repair");
    ASSERT_TRUE(model->error());
    // `rfind` from position 0 checks that the error starts with this text.
    EXPECT_EQ(model->error()->rfind("1 older bundled histories need corporate-action repair", 0), 0u);
    // With nothing screened, no row is selected.
    EXPECT_FALSE(model->selectedID());
}

} // namespace
} // namespace orvanel
