/*
 * Tests the confluence model, which combines each screen result's pattern, volatility, strength
 * and chart-pattern signals into one row with a stance and per-source details. Workspace builds an
 * AppModel over the given results with a stubbed chart-pattern scan, then loads the technical
 * model and waits for it. Every test calls rebuild before reading rows, filtered or openSource.
 * The cases cover row order, the empty result while a technical load is running, rank movement,
 * filters shared with the application model, and which settings opening a source resets.
 */
#include "ChartPatternFixtures.hpp"
#include "ModelTestSupport.hpp"

#include "Models/SignalConfluenceModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

namespace orvanel {
namespace {

using quorla::AssetClass;
using quorla::ConfluenceStance;
using quorla::ScreenResult;
using quorla::TechnicalDirection;
using quorla::TechnicalPatternStatus;
using test::day;
using test::PatternSpec;

// Assets are demo by default; only DDD passes false, which makes it the saved history the stale
// rule can exclude.
quorla::Asset asset(AssetClass category, const std::string& symbol, const std::string& name, bool demo = true) {
    auto made = test::makeAsset(category, symbol, {10, 11, 12}, "2024-01-01", demo);
    made.name = name;
    return made;
}

// Only the volatility percentile varies: 5 counts as compressed and 50 does not, and no percentile
// leaves volatility empty. The pattern result and strength map stay empty.
ScreenResult screened(quorla::Asset asset, std::optional<double> percentile) {
    std::optional<quorla::VolatilityResult> volatility;
    if (percentile) volatility = quorla::VolatilityResult{0.2, *percentile, {}, std::nullopt, 0};
    return ScreenResult(std::move(asset), quorla::PatternResult{}, volatility, {});
}

// AAA: compressed and a bullish formation (2 active). BBB: compressed and formations both ways (2, mixed).
// CCC: nothing. DDD: a saved, long stale history. EEE: compressed only.
std::vector<ScreenResult> fiveResults() {
    return {screened(asset(AssetClass::stocks, "AAA", "Alpha"), 5), screened(asset(AssetClass::crypto, "BBB", "Bit Coin"), 5),
            screened(asset(AssetClass::stocks, "CCC", "Gamma"), 50),
            screened(asset(AssetClass::indexes, "DDD", "Delta", false), 5),
            screened(asset(AssetClass::stocks, "EEE", "Epsilon"), 5)};
}

// AAA has one bullish confirmed formation. BBB has a bullish and a bearish one, which gives the
// mixed stance. Every other symbol has none.
const std::map<std::string, std::vector<PatternSpec>> kFormations{
    {"AAA", {{"a1", TechnicalPatternStatus::confirmed, TechnicalDirection::bullish, 80}}},
    {"BBB",
     {{"b1", TechnicalPatternStatus::confirmed, TechnicalDirection::bullish, 80},
      {"b2", TechnicalPatternStatus::forming, TechnicalDirection::bearish, 70}}},
};

struct Workspace {
    quorla::test::TempDir root;
    std::unique_ptr<AppModel> model;

    // The default scan answers from kFormations. The constructor waits for the technical load so
    // that formations are in place before any test rebuilds.
    explicit Workspace(std::vector<ScreenResult> results, ChartPatternScanFunction scan = test::scanWith(kFormations)) {
        test::application();
        auto environment = test::testEnvironment(root);
        environment.chartPatternScan = std::move(scan);
        model = std::make_unique<AppModel>(environment, std::move(results));
        model->technical().load(model->assetList(), model->assetRevision(), false, day("2024-03-21"));
        EXPECT_TRUE(test::waitUntil([&] { return !model->technical().busy(); }));
    }
    SignalConfluenceModel& confluence() const { return model->confluence(); }
};

// Keeps the part after the first colon. For an id with no colon, find returns npos and npos + 1
// wraps to 0, so the whole id is kept.
std::vector<std::string> symbols(const std::vector<quorla::ConfluenceResult>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id.substr(row.id.find(':') + 1));
    return out;
}

TEST(SignalConfluenceModel, RebuildEvaluatesEveryResultInConfluenceOrder) {
    Workspace workspace(fiveResults());
    auto& confluence = workspace.confluence();
    confluence.rebuild(*workspace.model);
    // Two active first (the directional one ahead), then one, then none by id.
    EXPECT_EQ(symbols(confluence.rows()), (std::vector<std::string>{"AAA", "BBB", "EEE", "DDD", "CCC"}));
    EXPECT_EQ(confluence.rows()[0].stance, ConfluenceStance::bullish);
    EXPECT_EQ(confluence.rows()[1].stance, ConfluenceStance::mixed);
    EXPECT_EQ(confluence.rows()[3].stance, ConfluenceStance::unavailable); // stale, while demo assets never are
    // CCC has nothing, so its second source reports that no daily formation qualified.
    EXPECT_EQ(confluence.rows()[4].sources[1].detail, "No qualifying Daily formation");

    auto settings = confluence.settings();
    settings.includeStale = true;
    confluence.setSettings(settings);
    confluence.rebuild(*workspace.model);
    // With stale histories included, DDD's compressed signal counts. It ties EEE on one active
    // source and sorts first by id.
    EXPECT_EQ(symbols(confluence.rows()), (std::vector<std::string>{"AAA", "BBB", "DDD", "EEE", "CCC"}));
}

TEST(SignalConfluenceModel, BusyModelsLeaveNothingToShowOrOpen) {
    std::promise<void> release;
    const auto gate = release.get_future().share();
    const auto inner = test::scanWith(kFormations);
    // The scan blocks only for the second load's day, which keeps the technical model busy until
    // release is set.
    Workspace workspace(fiveResults(), [&](const auto& assets, quorla::Date asOf, quorla::CancellationToken stop) {
        if (asOf == day("2024-01-01")) gate.wait();
        return inner(assets, asOf, stop);
    });
    auto& model = *workspace.model;
    auto& confluence = workspace.confluence();
    confluence.rebuild(model);
    ASSERT_FALSE(confluence.rows().empty());

    model.technical().load(model.assetList(), model.assetRevision(), true, day("2024-01-01"));
    confluence.rebuild(model);
    // While that load runs, rebuild leaves no rows and filtered is empty. openSource then changes
    // nothing, so the screen stays on pattern.
    EXPECT_TRUE(confluence.rows().empty());
    EXPECT_TRUE(confluence.filtered(model).empty());
    confluence.openSource("Vol Pinch", "Stocks:AAA", model);
    EXPECT_EQ(model.screen(), Screen::pattern);
    release.set_value();
    // Once the scan is released and finishes, a rebuild fills all five rows again.
    ASSERT_TRUE(test::waitUntil([&] { return !model.technical().busy(); }));
    confluence.rebuild(model);
    EXPECT_EQ(confluence.rows().size(), 5u);
}

// Eleven assets climbing 1…11 % on the day before the latest, one falling; on the latest day that one
// gains 3.5 %, which lifts it from rank 12 to rank 9.
TEST(SignalConfluenceModel, RankMoveIsThePreviousRankMinusTheCurrentOne) {
    std::vector<ScreenResult> results;
    for (int i = 1; i <= 11; ++i) {
        // Each S asset closes at 100 + i on the last two days with daily strength i %. So S1 to
        // S11 climb 1 to 11 % on the earlier day and rank 11 to 1 on the latest.
        const double close = 100 + i;
        results.emplace_back(test::makeAsset(AssetClass::stocks, "S" + std::to_string(i), {100, 100, close, close}),
                             quorla::PatternResult{}, std::nullopt,
                             std::map<quorla::StrengthPeriod, double>{{quorla::StrengthPeriod::day, i / 100.0}});
    }
    // TGT drops from 100 to 99 on the earlier day, last of 12. Then 99 × 1.035 = 102.465 gives 3.5
    // %, which beats only S1 to S3 and ranks 9th. 12 − 9 = 3 places up.
    results.emplace_back(test::makeAsset(AssetClass::stocks, "TGT", {100, 100, 99, 102.465}), quorla::PatternResult{},
                         std::nullopt, std::map<quorla::StrengthPeriod, double>{{quorla::StrengthPeriod::day, 0.035}});
    // With no formations, the strength source is the only one that differs between rows.
    Workspace workspace(std::move(results), test::scanWith({}));
    auto& confluence = workspace.confluence();
    auto settings = confluence.settings();
    // Stale histories are included so that none of the twelve assets is left out of the rows
    // searched below.
    settings.includeStale = true;
    confluence.setSettings(settings);
    confluence.setPeriod(quorla::StrengthPeriod::day);
    confluence.rebuild(*workspace.model);
    const auto target = std::find_if(confluence.rows().begin(), confluence.rows().end(),
                                     [](const auto& row) { return row.id == "Stocks:TGT"; });
    ASSERT_NE(target, confluence.rows().end());
    for (const auto& row : std::vector{*target}) {
            EXPECT_EQ(row.sources[3].detail, "Rank up 3 places");
            EXPECT_EQ(row.sources[3].stance, ConfluenceStance::bullish);
        }
    // Without a comparison table there is no rank delta.
    confluence.setPeriod(quorla::StrengthPeriod::halfYear);
    confluence.rebuild(*workspace.model);
    EXPECT_EQ(confluence.rows().front().sources[3].detail, "No comparable previous rank");
}

TEST(SignalConfluenceModel, FiltersCombineTheScreenAndTheApplicationModel) {
    // Each case builds a fresh workspace, so settings never carry over from one row to the next.
    // The default minimum of two active tabs leaves only AAA and BBB.
    const struct {
        const char* name;
        std::function<void(AppModel&, SignalConfluenceModel&)> set;
        std::vector<std::string> expected;
    } table[] = {
        {"two tabs by default", [](AppModel&, SignalConfluenceModel&) {}, {"AAA", "BBB"}},
        {"no minimum", [](AppModel&, SignalConfluenceModel& c) { c.setMinimumTabs(0); },
         {"AAA", "BBB", "EEE", "DDD", "CCC"}},
        {"stance", [](AppModel&, SignalConfluenceModel& c) { c.setStance(ConfluenceStance::mixed); }, {"BBB"}},
        {"category",
         [](AppModel& m, SignalConfluenceModel& c) {
             c.setMinimumTabs(0);
             m.setCategory(AssetClass::stocks);
         },
         {"AAA", "EEE", "CCC"}},
        {"untrimmed single space",
         [](AppModel& m, SignalConfluenceModel& c) {
             c.setMinimumTabs(0);
             // A single space is not trimmed and matches only "Bit Coin", the one name containing
             // a space.
             m.setSearch(" ");
         },
         {"BBB"}},
        {"case-blind name search",
         [](AppModel& m, SignalConfluenceModel& c) {
             c.setMinimumTabs(0);
             // Upper-case "EPSI" finds "Epsilon", so name search ignores case.
             m.setSearch("EPSI");
         },
         {"EEE"}},
        {"watchlist only",
         [](AppModel& m, SignalConfluenceModel& c) {
             // With a minimum of one tab and only EEE starred, the watchlist filter leaves EEE
             // alone.
             c.setMinimumTabs(1);
             m.toggleStar("Stocks:EEE");
             m.setOnlyWatchlist(true);
         },
         {"EEE"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Workspace workspace(fiveResults());
        workspace.confluence().rebuild(*workspace.model);
        row.set(*workspace.model, workspace.confluence());
        EXPECT_EQ(symbols(workspace.confluence().filtered(*workspace.model)), row.expected);
    }
}

TEST(SignalConfluenceModel, OpenSourceShowsTheScreenBehindEachSource) {
    const struct {
        const char* source;
        const char* id;
        Screen screen;
    } table[] = {
        {"Pattern Match", "Stocks:AAA", Screen::pattern},
        {"Vol Pinch", "Crypto:BBB", Screen::volatility},
        {"Relative Strength", "Stocks:EEE", Screen::strength},
        {"Chart Patterns", "Crypto:BBB", Screen::chartPatterns},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.source);
        Workspace workspace(fiveResults());
        auto& model = *workspace.model;
        auto& confluence = workspace.confluence();
        confluence.rebuild(model);
        // State is moved away from its defaults before each open, to show which fields openSource
        // resets and which it keeps.
        model.setScreen(Screen::confluence);
        model.setDirection("Bearish only");
        model.setMinimumAgreement(0.4);
        model.setPatternRanking(quorla::SignalRanking::bearishAgreement);
        model.setCategory(AssetClass::stocks);
        confluence.setPeriod(quorla::StrengthPeriod::week);
        confluence.openSource(row.source, row.id, model);
        EXPECT_EQ(model.screen(), row.screen);
        EXPECT_EQ(model.selectedID(), row.id);
        EXPECT_EQ(model.search(), std::string(row.id).substr(std::string(row.id).find(':') + 1));
        // Direction, minimum agreement and ranking return to their defaults, the category is kept,
        // and the search becomes the bare symbol.
        EXPECT_EQ(model.direction(), "Bullish first");
        EXPECT_EQ(model.minimumAgreement(), 0);
        EXPECT_EQ(model.patternRanking(), quorla::SignalRanking::expectedReturn);
        EXPECT_EQ(model.category(), AssetClass::stocks);
        // Only opening the strength screen takes the confluence period, week here. Every other
        // screen leaves the strength period at month.
        EXPECT_EQ(model.strengthPeriod(),
                  row.screen == Screen::strength ? quorla::StrengthPeriod::week : quorla::StrengthPeriod::month);
    }

    Workspace workspace(fiveResults());
    auto& model = *workspace.model;
    auto& confluence = workspace.confluence();
    confluence.rebuild(model);
    // An id that has no row opens nothing: the screen stays on pattern and that id is not
    // selected.
    confluence.openSource("Vol Pinch", "Stocks:NOPE", model);
    EXPECT_EQ(model.screen(), Screen::pattern);
    EXPECT_FALSE(model.selectedID() == "Stocks:NOPE");
}

TEST(SignalConfluenceModel, OpenChartPatternsSetsTheFiltersAndSelectsTheFirstFormation) {
    Workspace workspace(fiveResults());
    auto& model = *workspace.model;
    auto& confluence = workspace.confluence();
    auto& technical = model.technical();
    confluence.rebuild(model);
    technical.setKind(quorla::TechnicalPatternKind::gartley);
    technical.setTimeframe(quorla::TechnicalTimeframe::weekly);
    auto settings = confluence.settings();
    settings.minimumQuality = 75;
    confluence.setSettings(settings);

    // Opening chart patterns clears the kind and status and searches the symbol. It takes the
    // timeframe and minimum quality from the confluence settings rather than from the technical
    // model.
    confluence.openSource("Chart Patterns", "Crypto:BBB", model);
    EXPECT_EQ(technical.kind(), std::nullopt);
    EXPECT_EQ(technical.search(), "BBB");
    EXPECT_EQ(technical.timeframe(), quorla::TechnicalTimeframe::daily);
    EXPECT_EQ(technical.minimumQuality(), 75);
    EXPECT_EQ(technical.status(), std::nullopt);
    // b1 is BBB's first formation in kFormations. The selected id is the asset id and the
    // formation name joined by a bar.
    EXPECT_EQ(technical.selectedID(), "Crypto:BBB|b1");

    settings.confirmedOnly = true;
    settings.timeframe = "Weekly";
    confluence.setSettings(settings);
    confluence.openSource("Chart Patterns", "Crypto:BBB", model);
    // confirmedOnly becomes a confirmed status filter, and the "Weekly" string becomes the weekly
    // timeframe.
    EXPECT_EQ(technical.status(), TechnicalPatternStatus::confirmed);
    EXPECT_EQ(technical.timeframe(), quorla::TechnicalTimeframe::weekly);
    // BBB has no weekly formation, so nothing is selected, yet the screen still switches to chart
    // patterns.
    EXPECT_EQ(technical.selectedID(), std::nullopt); // no weekly formation
    EXPECT_EQ(model.screen(), Screen::chartPatterns);
}

} // namespace
} // namespace orvanel
