/*
 * Tests for the screener's display helpers and its background window tasks, built from small
 * fabricated inputs. The helpers at the top make dates, analog matches, assets and pattern results
 * with a chosen estimate and volatility percentile, and `result` wraps them into the ScreenResult
 * that most row and summary tests feed to the code under test. Table-driven cases check texts,
 * colours and flags for row presentation, rank movement badges, header buttons, summary cards,
 * count and empty-state messages, and menu dispatch and shortcuts. The WindowTasks tests share a
 * FakeTimer with the tasks and advance it by hand, counting sync and quote callbacks to check when
 * each loop runs.
 */
#include "Screener/AssetRowPresentation.hpp"
#include "Widgets/RankMovementBadge.hpp"
#include "Screener/MenuCommands.hpp"
#include "Screener/ScreenHeaderState.hpp"
#include "Screener/ScreenerSummary.hpp"
#include "Screener/WindowTasks.hpp"

#include "Store/Dates.hpp"

#include "App/FakeTaskTimer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace orvanel {
namespace {

using quorla::AgreementDirection;
using quorla::SignalRanking;

// The parse result is dereferenced directly, so the text must be a date the parser accepts.
quorla::Date day(const char* text) { return *quorla::Dates::parse(text); }

// The match's second path runs from 1 to `end`, so `end` above 1 makes an up path and below 1 a
// down path; analog(0.9), for example, ends 10% lower.
quorla::Match analog(double end) {
    return quorla::Match(day("2010-01-01"), day("2010-07-01"), day("2010-10-01"), 50, 1, {1, 1.1}, {1, end},
                         "Stocks:P", "P", "P", quorla::AssetClass::stocks, 1, std::nullopt);
}

// The default history is one bar on 2024-05-02 at 10, which is the date the tooltip test expects;
// passing an empty vector leaves the asset with no dated bar.
quorla::Asset asset(std::vector<quorla::PriceBar> bars = {{day("2024-05-02"), 10}}) {
    return quorla::Asset("ABC", "Abc Corp", quorla::AssetClass::stocks, "USD", std::move(bars), "Yahoo Finance",
                         "close", false);
}

// A pattern result whose estimate ends at 1 + projection.
quorla::PatternResult patternWith(std::optional<double> projection, std::vector<quorla::Match> matches = {}) {
    // Only the fields the presentation code reads are filled; everything else keeps its default
    // value.
    quorla::PatternResult pattern;
    pattern.matches = matches;
    // Each match gets an equal weight of 1/5, matching the five matches the row tests pass in.
    pattern.agreement = quorla::PatternAgreement(matches, std::vector<double>(matches.size(), 1.0 / 5), 5, true, true);
    if (projection) {
        quorla::PatternEstimate estimate;
        // A projection of 0.0123 gives the path {1, 1.0123}, a 1.23% move from the start.
        estimate.path = {1, 1 + *projection};
        estimate.unshrunkPath = estimate.path;
        pattern.estimate = estimate;
    } else {
        // With no estimate the pattern is marked as needing a weighted estimate; the row test
        // expects "Insufficient peers" for this case.
        pattern.requiresWeightedEstimate = true;
    }
    return pattern;
}

quorla::ScreenResult result(quorla::PatternResult pattern, std::optional<double> percentile = std::nullopt,
                            std::map<quorla::StrengthPeriod, double> strength = {}) {
    // Volatility is attached only when a percentile is given, so a call without one has no
    // volatility result at all.
    std::optional<quorla::VolatilityResult> volatility;
    if (percentile) {
        volatility.emplace();
        volatility->percentile = *percentile;
    }
    return quorla::ScreenResult(asset(), std::move(pattern), volatility, std::move(strength));
}

// Both the light and dark variants must match for two colours to count as equal.
bool same(AdaptiveColor a, AdaptiveColor b) { return a.light == b.light && a.dark == b.dark; }

TEST(AssetRowPresentation, PatternMatchTexts) {
    const AssetRowContext forecastReturn{Screen::pattern, std::nullopt, SignalRanking::expectedReturn,
                                         quorla::StrengthPeriod::month, quorla::Horizon::sixMonths};
    const std::vector<quorla::Match> five{analog(1.1), analog(1.2), analog(0.9), analog(1.05), analog(1.3)};

    // The third argument is the value the row shows, so 0.0123 is printed as "+1.23%": scaled by
    // 100, two decimals, with a leading sign.
    auto row = AssetRowPresentation::make(result(patternWith(0.0123, five)), forecastReturn, 0.0123);
    EXPECT_EQ(row.primary, "+1.23%");
    EXPECT_TRUE(same(row.primaryColor, Palette::mint));
    // The second line combines the six-month horizon label with the number of matches.
    EXPECT_EQ(row.second, QString::fromUtf8("6M \u00b7 5 paths"));

    auto noEstimate = patternWith(std::nullopt);
    row = AssetRowPresentation::make(result(noEstimate), forecastReturn, std::nullopt);
    EXPECT_EQ(row.primary, QString::fromUtf8("\u2014"));
    EXPECT_TRUE(same(row.primaryColor, Palette::muted));
    EXPECT_EQ(row.second, "Insufficient peers");
    // Adding a strict policy changes the missing-estimate text from "Insufficient peers" to "No
    // qualified forecast".
    noEstimate.strictPolicy.emplace();
    EXPECT_EQ(AssetRowPresentation::make(result(noEstimate), forecastReturn, std::nullopt).second,
              "No qualified forecast");

    // A negative value keeps two decimals, is printed without a plus sign and takes the down
    // colour.
    row = AssetRowPresentation::make(result(patternWith(-0.5, five)), forecastReturn, -0.5);
    EXPECT_EQ(row.primary, "-50.00%");
    EXPECT_TRUE(same(row.primaryColor, Palette::down));
}

TEST(AssetRowPresentation, AgreementAndProbabilityRankings) {
    // Four of the five paths end below 1, which gives the "4/5" bearish count below.
    const std::vector<quorla::Match> fourDown{analog(0.9), analog(0.8), analog(0.95), analog(0.85), analog(1.2)};
    const auto bearish = result(patternWith(-0.021, fourDown));
    AssetRowContext context{Screen::pattern, AgreementDirection::bearish, SignalRanking::bearishAgreement,
                            quorla::StrengthPeriod::month, quorla::Horizon::sixMonths};
    auto row = AssetRowPresentation::make(bearish, context, std::nullopt);
    // The estimate -0.021 is shown as "-2.10% est." after the agreement count.
    EXPECT_EQ(row.second, QString::fromUtf8("4/5 \u00b7 -2.10% est."));
    EXPECT_TRUE(same(row.primaryColor, Palette::down));
    // The expected primary text comes from the ranking's own value, with one decimal, rather than
    // from a fixed number.
    const auto rate = quorla::value(SignalRanking::bearishAgreement, bearish);
    ASSERT_TRUE(rate);
    EXPECT_EQ(row.primary, QString::asprintf("%.1f%%", *rate * 100));

    // For the probability ranking with no calibrated signal, the primary text is a dash but its
    // colour follows the bullish direction, and the estimate is labelled a scenario.
    context = {Screen::pattern, AgreementDirection::bullish, SignalRanking::bullishProbability,
               quorla::StrengthPeriod::month, quorla::Horizon::sixMonths};
    row = AssetRowPresentation::make(bearish, context, std::nullopt);
    EXPECT_EQ(row.primary, QString::fromUtf8("\u2014")); // no calibrated signal
    EXPECT_TRUE(same(row.primaryColor, Palette::mint));
    EXPECT_EQ(row.second, "-2.10% scenario");
}

TEST(AssetRowPresentation, VolPinchAndStrength) {
    const AssetRowContext pinch{Screen::volatility, std::nullopt, SignalRanking::expectedReturn,
                                quorla::StrengthPeriod::month, quorla::Horizon::sixMonths};
    // Percentile 10.0 is compressed and 10.1 is not, so the cut-off includes 10. A missing
    // percentile prints a dash, and NaN prints "nan" without counting as compressed.
    const struct {
        std::optional<double> percentile;
        const char* primary;
        bool mint;
        const char* word;
    } cases[] = {{10.0, "10.0", true, "COMPRESSED"},
                 {10.1, "10.1", false, "NORMAL"},
                 {std::nullopt, "\u2014", false, "NORMAL"},
                 {std::nan(""), "nan", false, "NORMAL"}};
    for (const auto& c : cases) {
        // The 0.5 passed as the value does not appear in the primary text, which in each case
        // comes from the percentile.
        const auto row = AssetRowPresentation::make(result(patternWith(0.1), c.percentile), pinch, 0.5);
        EXPECT_EQ(row.primary, QString::fromUtf8(c.primary));
        EXPECT_EQ(same(row.primaryColor, Palette::mint), c.mint);
        EXPECT_EQ(row.secondKind, AssetRowPresentation::SecondLine::compression);
        EXPECT_EQ(row.second, c.word);
    }

    // On the strength screen a quarter return of 0.25 is shown as "+25.00%" with a rank badge on
    // the second line.
    const AssetRowContext strength{Screen::strength, std::nullopt, SignalRanking::expectedReturn,
                                   quorla::StrengthPeriod::quarter, quorla::Horizon::sixMonths};
    auto row = AssetRowPresentation::make(
        result(patternWith(0.1), std::nullopt, {{quorla::StrengthPeriod::quarter, 0.25}}), strength, 0.25);
    EXPECT_EQ(row.primary, "+25.00%");
    EXPECT_EQ(row.secondKind, AssetRowPresentation::SecondLine::rankBadge);
    // With only a month entry while the quarter period is selected, and no value passed, the row
    // shows a muted dash.
    row = AssetRowPresentation::make(result(patternWith(0.1), std::nullopt, {{quorla::StrengthPeriod::month, 0.25}}),
                                     strength, std::nullopt);
    EXPECT_EQ(row.primary, QString::fromUtf8("\u2014"));
    EXPECT_TRUE(same(row.primaryColor, Palette::muted));
}

TEST(AssetRowPresentation, Tooltip) {
    // The tooltip joins the data source, the date of the last bar and the currency; without bars
    // the date reads "No date".
    EXPECT_EQ(assetRowTooltip(asset()), QString::fromUtf8("Yahoo Finance \u00b7 2024-05-02 \u00b7 USD"));
    EXPECT_EQ(assetRowTooltip(asset({})), QString::fromUtf8("Yahoo Finance \u00b7 No date \u00b7 USD"));
}

TEST(RankMovementBadge, ChangeHelpAndColour) {
    using M = quorla::RelativeStrengthRankMovement;
    // Only cases that have an earlier rank get this explanation appended to their help text.
    const std::string tail = ". Ranked within the selected asset category, strongest return first. Search, watchlist, "
                             "and direction filters do not renumber ranks. Historical ranks use currently loaded assets.";
    // A move from rank 12 to 9 is "↑ 3" in mint, from 2 to 7 is "↓ 5" in the down colour, and an
    // equal rank is "→ 0" in muted. No movement, or no earlier rank, gives "N/A", and a missing
    // comparison date reads "the comparison date".
    const struct {
        std::optional<M> movement;
        const char* change;
        std::string help;
        AdaptiveColor color;
    } cases[] = {
        {std::nullopt, "N/A", "Not enough price history to rank this timeframe.", Palette::muted},
        {M{4, std::nullopt, std::nullopt}, "N/A", "Rank 4. No comparable earlier rank is available.", Palette::muted},
        {M{9, 12, "2024-05-01"}, "\u2191 3", "Rank 9, previously 12 as of 2024-05-01. Up 3 places" + tail, Palette::mint},
        {M{3, 4, "2024-05-01"}, "\u2191 1", "Rank 3, previously 4 as of 2024-05-01. Up 1 places" + tail, Palette::mint},
        {M{7, 2, std::nullopt}, "\u2193 5", "Rank 7, previously 2 as of the comparison date. Down 5 places" + tail,
         Palette::down},
        {M{5, 5, "2024-05-01"}, "\u2192 0", "Rank 5, previously 5 as of 2024-05-01. Unchanged" + tail, Palette::muted},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RankMovementText::change(c.movement), QString::fromUtf8(c.change));
        EXPECT_EQ(RankMovementText::help(c.movement).toStdString(), c.help);
        EXPECT_TRUE(same(RankMovementText::color(c.movement), c.color));
    }
}

// The flags are positional. In these cases the first one matches showDemoBadge, and with the last
// one false the update button is hidden on every screen.
TEST(ScreenHeaderState, ButtonsPerScreen) {
    const struct {
        Screen screen;
        bool update, exportAndRun;
    } cases[] = {
        {Screen::onchain, false, false},    {Screen::confluence, true, false}, {Screen::chartPatterns, true, false},
        {Screen::pattern, true, true},      {Screen::volatility, true, true},  {Screen::strength, true, true},
        {Screen::library, true, true},      {Screen::methodology, true, true},
    };
    for (const auto& c : cases) {
        // Only the on-chain screen hides the update button, while on-chain, confluence and chart
        // patterns hide export and run.
        const auto state = ScreenHeaderState::make(c.screen, true, false, false, false, true);
        EXPECT_EQ(state.showUpdate, c.update) << rawValue(c.screen);
        EXPECT_EQ(state.showExportAndRun, c.exportAndRun) << rawValue(c.screen);
        EXPECT_TRUE(state.showDemoBadge);
        EXPECT_FALSE(ScreenHeaderState::make(c.screen, false, false, false, false, false).showUpdate);
    }
    auto state = ScreenHeaderState::make(Screen::strength, false, false, false, false, true);
    EXPECT_EQ(state.title, "Relative Strength");
    EXPECT_EQ(state.tagline, "Follow the leaders. Identify the laggards.");
    EXPECT_FALSE(state.showDemoBadge);

    // With the second and third flags set, both the update and run buttons are disabled, they show
    // busy labels, and export is disabled.
    state = ScreenHeaderState::make(Screen::pattern, false, true, true, false, true);
    EXPECT_EQ(state.updateLabel, QString::fromUtf8("Updating data\u2026"));
    EXPECT_FALSE(state.updateEnabled);
    EXPECT_EQ(state.runLabel, "Scanning");
    EXPECT_FALSE(state.runEnabled);
    EXPECT_FALSE(state.exportEnabled);

    // With only the fourth flag set, export is disabled while run stays enabled and keeps its
    // normal label.
    state = ScreenHeaderState::make(Screen::pattern, false, false, false, true, true);
    EXPECT_FALSE(state.exportEnabled);
    EXPECT_TRUE(state.runEnabled);
    EXPECT_EQ(state.runLabel, "Run screen");
}

// Of the percentiles 10.0, 10.5, missing and NaN, only 10.0 is at or below the cut-off, so the
// compression card counts 1.
TEST(ScreenerSummary, CardsHeadingsAndNotes) {
    std::vector<quorla::ScreenResult> rows{result(patternWith(0.1), 10.0), result(patternWith(0.1), 10.5),
                                           result(patternWith(0.1)), result(patternWith(0.1), std::nan(""))};
    ScreenerSummary summary;
    summary.screen = Screen::volatility;
    summary.strengthPeriod = quorla::StrengthPeriod::day;
    auto cards = summary.cards(rows, 2, 1);
    EXPECT_EQ(cards[0].value, "4");
    EXPECT_EQ(cards[0].note, "Across 4 asset classes");
    EXPECT_EQ(cards[1].title, "IN COMPRESSION");
    EXPECT_EQ(cards[1].value, "1");
    // The third card's note refers to 3M returns even though the day period is selected here.
    EXPECT_EQ(cards[2].note, "Negative 3M returns");
    EXPECT_EQ(summary.metricHeading(), "VOL %ILE");
    EXPECT_EQ(summary.methodNote(), QString::fromUtf8("Compression \u2260 direction"));

    summary.screen = Screen::strength;
    summary.strengthPeriod = quorla::StrengthPeriod::quarter;
    summary.rankChangePeriod = quorla::RankChangePeriod::week;
    summary.category = quorla::AssetClass::crypto;
    // With no rows and a category set, the first card counts 0 and its note names the category.
    cards = summary.cards({}, 0, 0);
    EXPECT_EQ(cards[0].note, "Crypto");
    EXPECT_EQ(cards[0].value, "0");
    EXPECT_EQ(cards[1].note, "Positive 3M returns");
    EXPECT_EQ(cards[2].note, "Negative 3M returns");
    EXPECT_EQ(summary.metricHeading(), "3M RETURN");
    EXPECT_EQ(summary.methodNote(), QString::fromUtf8("Rank move \u00b7 1W"));

    // On the pattern screen both the heading and the card notes follow the selected ranking:
    // estimate, then agreement, then probability.
    summary.screen = Screen::pattern;
    EXPECT_EQ(summary.metricHeading(), "ESTIMATE");
    EXPECT_EQ(summary.cards({}, 0, 0)[1].note, "Positive weighted estimate");
    summary.direction = AgreementDirection::bullish;
    summary.ranking = SignalRanking::bullishAgreement;
    EXPECT_EQ(summary.metricHeading(), "AGREEMENT");
    EXPECT_EQ(summary.cards({}, 0, 0)[2].note, "More bearish agreement");
    summary.ranking = SignalRanking::bullishProbability;
    EXPECT_EQ(summary.metricHeading(), "PROBABILITY");
    EXPECT_EQ(summary.cards({}, 0, 0)[1].note, "Higher rise probability");
    EXPECT_EQ(summary.methodNote(), "5 closest paths");

}

TEST(ScreenerSummary, CountAndEmptyStateTexts) {
    const struct {
        std::size_t count;
        const char* text;
    } counts[] = {{0, "0 results"}, {1, "1 result"}, {2, "2 results"}, {21, "21 results"}};
    // Only a count of exactly 1 uses the singular "result".
    for (const auto& row : counts) EXPECT_EQ(resultsCountText(row.count), row.text);

    const QString watchlist = QString::fromUtf8("Only starred assets are shown while the Watchlist filter is on. Click "
                                                "Watchlist in the sidebar or \u201CShow all assets\u201D to see every "
                                                "asset.");
    // When there are no assets, the import hint wins whatever the watchlist filter is set to.
    const struct {
        bool noAssets, onlyWatchlist;
        QString text;
    } hints[] = {{true, false, "Import daily history or connect a data feed."},
                 {true, true, "Import daily history or connect a data feed."},
                 {false, false, "Try another category, direction, or search."},
                 {false, true, watchlist}};
    for (const auto& row : hints) EXPECT_EQ(emptyStateMessage(row.noAssets, row.onlyWatchlist), row.text);
}

TEST(MenuCommands, DispatchAndShortcuts) {
    std::vector<std::string> calls;
    // Each action is a closure that appends its own name to `calls`, so the test can compare the
    // order in which actions ran.
    const auto record = [&calls](std::string name) { return [&calls, name] { calls.push_back(name); }; };
    const MenuActions actions{record("chooseCSV"),  record("export"), record("recompute"), record("scan"),
                              record("alerts"),     record("sync"),   record("updates")};
    // The run command calls the scan action only on the chart patterns screen and the recompute
    // action on every other screen.
    for (const auto screen : kAllScreens) {
        calls.clear();
        perform(MenuCommand::runScreen, screen, actions);
        EXPECT_EQ(calls, std::vector<std::string>{screen == Screen::chartPatterns ? "scan" : "recompute"});
    }
    calls.clear();
    perform(MenuCommand::importPriceHistory, Screen::pattern, actions);
    perform(MenuCommand::exportScreen, Screen::chartPatterns, actions);
    perform(MenuCommand::alerts, Screen::pattern, actions);
    perform(MenuCommand::checkForDataUpdates, Screen::pattern, actions);
    // Export stays the export action even on chart patterns, and checking for data updates calls
    // the sixth action, "sync".
    EXPECT_EQ(calls, (std::vector<std::string>{"chooseCSV", "export", "alerts", "sync"}));

    EXPECT_EQ(menuShortcut(MenuCommand::importPriceHistory), QKeySequence(QStringLiteral("Ctrl+I")));
    EXPECT_EQ(menuShortcut(MenuCommand::exportScreen), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    EXPECT_EQ(menuShortcut(MenuCommand::runScreen), QKeySequence(QStringLiteral("Ctrl+R")));
    // Alerts has no shortcut, so its key sequence is empty.
    EXPECT_TRUE(menuShortcut(MenuCommand::alerts).isEmpty());
    EXPECT_EQ(menuTitle(MenuCommand::exportScreen), QString::fromUtf8("Export Screen\u2026"));
}

using test::FakeTimer;

TEST(WindowTasks, LoopsScheduleOnTheClock) {
    // 12:00 in New York (EDT) is 16:00 UTC: the shared archive is polled every 1800 s.
    auto timer = std::make_shared<FakeTimer>(*quorla::Dates::parse("2024-06-03"));
    // The timer starts at 00:00 UTC on 2024-06-03, so advancing 16 hours brings it to 16:00 UTC.
    timer->advance(16 * 3600);
    int syncs = 0, quotes = 0;
    std::function<void()> pendingSync;
    // The sync callback keeps its completion callback for later, so the sync stays running; the
    // quote callback finishes at once.
    WindowTasks tasks(
        timer, [&](std::function<void()> done) { ++syncs; pendingSync = std::move(done); },
        [&](std::function<void()> done) { ++quotes; done(); });
    tasks.start();
    EXPECT_EQ(syncs, 1); // both start at once, not after the first delay
    EXPECT_EQ(quotes, 1);
    // The quote loop waits 300 s between passes, so nothing new happens at 299 s and a second pass
    // starts at 300 s.
    timer->advance(299);
    EXPECT_EQ(quotes, 1);
    timer->advance(1);
    EXPECT_EQ(quotes, 2);
    EXPECT_EQ(syncs, 1); // the loop waits for the sync to end before it sleeps
    // Finishing the sync lets its loop schedule the next pass 1800 s later, and the test checks
    // that it is due exactly then.
    pendingSync();
    timer->advance(1799);
    EXPECT_EQ(syncs, 1);
    timer->advance(1);
    EXPECT_EQ(syncs, 2);
    // The first delay recorded is the quote loop's 300 s, because the sync loop had not scheduled
    // anything before its sync finished.
    EXPECT_EQ(timer->delays.front(), 300);
    EXPECT_NE(std::find(timer->delays.begin(), timer->delays.end(), 1800.0), timer->delays.end());

    // A single start runs beside the loop without changing its schedule.
    tasks.startSingleSync();
    tasks.prepareForSleep(true);
    EXPECT_EQ(syncs, 3);
    tasks.prepareForSleep(false);
    EXPECT_EQ(syncs, 4);

    // After stop, finishing the pending sync schedules nothing, and neither loop runs again over
    // the next 5000 s.
    tasks.stop();
    pendingSync(); // the loop's sync ends after the window went away: no further sleep
    timer->advance(4000);
    EXPECT_EQ(syncs, 4);
    const int quotesAtStop = quotes;
    timer->advance(1000);
    EXPECT_EQ(quotes, quotesAtStop);
}

TEST(WindowTasks, EarlyMorningPollsEveryMinute) {
    // 06:59:30 New York (EDT) is 10:59:30 UTC: the next pass comes at 07:00.
    auto timer = std::make_shared<FakeTimer>(*quorla::Dates::parse("2024-06-03"));
    // Advancing 10:59:30 from midnight UTC puts the clock 30 s before the next minute boundary.
    timer->advance(10 * 3600 + 59 * 60 + 30);
    int syncs = 0;
    // Both callbacks finish at once, so each pass is followed straight away by the next delay.
    WindowTasks tasks(
        timer, [&](std::function<void()> done) { ++syncs; done(); }, [](std::function<void()> done) { done(); });
    tasks.start();
    // The first delay only runs up to the next boundary: 30 s.
    EXPECT_DOUBLE_EQ(timer->delays.front(), 30);
    timer->advance(30);
    EXPECT_EQ(syncs, 2);
    // After that pass, the delay recorded is a full 60 s.
    EXPECT_DOUBLE_EQ(timer->delays.back(), 60); // 07:00 is inside the 03:00-07:59 window
    tasks.stop();
}

} // namespace
} // namespace orvanel
