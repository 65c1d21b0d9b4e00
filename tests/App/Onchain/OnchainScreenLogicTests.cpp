/*
 * Checks the on-chain screen's logic without any widget: which report rows the filters list and in
 * what order, which row and cached detail the pane shows, the dollar, date and evidence texts, how
 * hourly candles become one- or four-hour bars, which formation the overlay picks, the chart's
 * display list, and the feed loop's timing. Most tests read one report fixture, decoded once and
 * shared, and judge ages and staleness against the fixed instant kNow rather than the clock. The
 * feed-loop test drives a fake timer by hand, so each refresh happens exactly when the test
 * advances time.
 */
#include "Onchain/OnchainBars.hpp"
#include "Onchain/OnchainChartDrawing.hpp"
#include "Onchain/OnchainFeedLoop.hpp"
#include "Onchain/OnchainList.hpp"
#include "Onchain/OnchainTexts.hpp"
#include "Widgets/SystemColors.hpp"

#include "App/EventLoop.hpp"
#include "App/FakeTaskTimer.hpp"
#include "App/TestApplication.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace orvanel {
namespace {

using quorla::OnchainReport;
using quorla::OnchainToken;

// Registering at static initialisation puts the application environment in place before any test
// runs; gtest owns the object from then on.
const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment);

// A fixed English locale keeps the expected texts independent of the machine running the tests.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
// Dereferenced without a check, so the literal must parse; every age, staleness and time text
// below is measured from this instant.
const quorla::Date kNow = *quorla::onchainDate("2026-12-14T12:00:00Z");

// A function-local static decodes the fixture on first use only. Because it lives to the end of
// the run, row pointers returned by onchainRows stay valid in every test.
const OnchainReport& fixtureReport() {
    static const OnchainReport report =
        quorla::decodeOnchainReport(quorla::test::readFile(quorla::test::fixturePath("onchain/report.json")));
    return report;
}

// Turns row pointers into symbols so a mismatch prints readable names.
std::vector<std::string> symbols(const std::vector<const OnchainToken*>& rows) {
    std::vector<std::string> result;
    for (const auto* row : rows) result.push_back(row->symbol);
    return result;
}

TEST(OnchainList, FiltersSetupsSearchAndOrder) {
    using Symbols = std::vector<std::string>;
    // Each case starts from default filters, changes only what it names, and lists the expected
    // symbols in display order.
    const struct {
        const char* name;
        std::function<void(OnchainFilters&)> set;
        Symbols listed;
    } cases[] = {
        {"defaults", [](auto&) {}, {"PNUT", "FLOW", "NEWT"}},
        // Equal liquidity: "base:…" before "robinhood:…".
        {"$50m", [](auto& f) { f.cap = 5e7; }, {"PNUT", "DEGN", "HOOD2", "FLOW", "NEWT"}},
        {"$1m", [](auto& f) { f.cap = 1e6; }, {"FLOW", "NEWT"}},
        {"flagged and stale too", [](auto& f) { f.cap = 5e7; f.includeFlagged = true; },
         {"PNUT", "DEGN", "HOOD2", "OLD", "RUG", "FLOW", "NEWT"}},
        {"$500k liquidity", [](auto& f) { f.cap = 5e7; f.minimumLiquidity = 5e5; }, {"PNUT", "DEGN", "HOOD2"}},
        {"Base", [](auto& f) { f.cap = 5e7; f.network = "base"; }, {"DEGN"}},
        {"bullish: any signal or a live bullish formation over 64",
         [](auto& f) { f.cap = 5e7; f.setup = "bullish"; }, {"PNUT", "DEGN", "FLOW"}},
        {"patterns: quality 65 counts, 64 and failed ones do not",
         [](auto& f) { f.cap = 5e7; f.setup = "patterns"; }, {"PNUT", "DEGN"}},
        {"accumulating", [](auto& f) { f.cap = 5e7; f.setup = "accumulating"; }, {"PNUT", "FLOW"}},
        {"breakout", [](auto& f) { f.cap = 5e7; f.setup = "breakout"; }, {"DEGN"}},
        {"a signal", [](auto& f) { f.cap = 5e7; f.setup = "Volume breakout"; }, {"DEGN"}},
        {"4H signal", [](auto& f) { f.cap = 5e7; f.timeframe = "4H"; f.setup = "Tightening base"; }, {"HOOD2"}},
        {"4H bullish", [](auto& f) { f.cap = 5e7; f.timeframe = "4H"; f.setup = "bullish"; }, {"HOOD2"}},
        {"lower-case symbol", [](auto& f) { f.search = "pnut"; }, {"PNUT"}},
        {"symbol and name", [](auto& f) { f.search = "pnut PEANUT"; }, {"PNUT"}},
        {"whole address", [](auto& f) { f.search = "Bn5a9kQeWcHk5kF1GmTgRzNW4cXYhbvX2cT7xq1ZpUmp"; }, {"FLOW"}},
        {"name then a space", [](auto& f) { f.search = "Flowstate "; }, {"FLOW"}},
        {"untrimmed", [](auto& f) { f.search = " Flowstat "; }, {}},
    };
    for (const auto& c : cases) {
        // Built fresh on every pass so one case's settings never carry into the next.
        OnchainFilters filters;
        c.set(filters);
        EXPECT_EQ(symbols(onchainRows(&fixtureReport(), filters, kNow)), c.listed) << c.name;
    }
    // A null report gives an empty list rather than a dereference.
    EXPECT_TRUE(onchainRows(nullptr, {}, kNow).empty());

    // Ids compare by code point: upper case first, and U+FF5E before U+1F600 (UTF-16 would swap them).
    OnchainReport ties;
    // Four copies of the first row that differ only in id, so their order can come from nothing
    // but the id tie-break.
    for (const char* id : {"\xF0\x9F\x98\x80", "alpha", "\xEF\xBD\x9E", "Zeta"}) {
        auto token = fixtureReport().rows[0];
        token.id = id;
        ties.rows.push_back(token);
    }
    // 'Z' is 0x5A and 'a' is 0x61, so "Zeta" sorts ahead of "alpha" when ids compare by code
    // point.
    const auto rows = onchainRows(&ties, {}, kNow);
    // Asserted rather than expected, so the indexing below stays in range.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->id, "Zeta");
    EXPECT_EQ(rows[1]->id, "alpha");
    EXPECT_EQ(rows[2]->id, "\xEF\xBD\x9E");
}

TEST(OnchainList, SelectionFallsBackWithoutForgettingThePick) {
    OnchainFilters filters;
    filters.cap = 5e7;
    // The pick is held as an id, not a row, so it can outlive the filters that hide it.
    filters.selectedID = fixtureReport().rows[3].id; // FLOW
    const auto all = onchainRows(&fixtureReport(), filters, kNow);
    EXPECT_EQ(onchainSelectedSummary(all, filters.selectedID)->symbol, "FLOW");
    filters.network = "base";
    const auto base = onchainRows(&fixtureReport(), filters, kNow);
    // With the network narrowed to base, FLOW drops out and the summary falls back to DEGN, the
    // only listed row, while filters.selectedID still names FLOW.
    EXPECT_EQ(onchainSelectedSummary(base, filters.selectedID)->symbol, "DEGN");
    // No rows means no summary, whatever the pick.
    EXPECT_EQ(onchainSelectedSummary({}, filters.selectedID), nullptr);
    EXPECT_EQ(onchainSelected(nullptr, {}), nullptr);

    // A detail replaces the row only when it is at least as new as the row's snapshot and carries
    // a readable scan time. Fractional seconds count: if the row was observed at 11:50:00.250, a
    // detail at 11:50:00.3 is newer and shown, while one at 11:50:00 is older and passed over.
    const OnchainToken& row = fixtureReport().rows[0];
    const struct {
        std::string observedAt;
        std::optional<std::string> analyzedAt;
        bool detailShown;
    } details[] = {
        {row.observedAt, row.analyzedAt, true},
        {"2026-12-14T11:50:00.3Z", row.analyzedAt, true},
        {"2026-12-14T11:50:00Z", row.analyzedAt, false},       // older snapshot
        {row.observedAt, std::nullopt, false},                 // no scan where the row has one
        {row.observedAt, "not a time", false},
    };
    for (const auto& c : details) {
        auto detail = row;
        detail.observedAt = c.observedAt;
        detail.analyzedAt = c.analyzedAt;
        // The cache is keyed by row id, as the model keeps its details.
        const std::map<std::string, OnchainToken> cache{{row.id, detail}};
        // Pointer identity tells whether the cached detail or the list row came back.
        EXPECT_EQ(onchainSelected(&row, cache) == &cache.at(row.id), c.detailShown) << c.observedAt;
    }
    // When the row itself has no scan time, a detail without one is not held against it and is
    // shown.
    auto unscanned = row;
    unscanned.analyzedAt.reset();
    const std::map<std::string, OnchainToken> cache{{row.id, unscanned}};
    EXPECT_EQ(onchainSelected(&unscanned, cache), &cache.at(row.id));
}

// The table covers each branch. From a million up the text is millions with two decimals. From
// 100k up it is whole thousands; 999,600 gives "$1000k", because the branch is picked before
// rounding. From 1 up, locale grouping applies with two decimals. Below that, significant digits
// are kept, switching to exponent form by 0.0000123. Zero, negatives, nullopt and non-finite
// amounts have fixed forms.
TEST(OnchainList, DollarTexts) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        std::optional<double> amount;
        const char* english;
        const char* inGerman;
    } cases[] = {
        {2'345'678, "$2.35m", "$2.35m"},
        {1'000'000, "$1.00m", "$1.00m"},
        {999'600, "$1000k", "$1000k"},
        {250'000, "$250k", "$250k"},
        {100'000, "$100k", "$100k"},
        {12'345.678, "$12,345.68", "$12.345,68"},
        {1, "$1.00", "$1,00"},
        {0.5, "$0.5", "$0.5"},
        {0.000123456, "$0.00012346", "$0.00012346"},
        {0.0000123456, "$1.2346e-05", "$1.2346e-05"},
        {0, "$0", "$0"},
        {-3, "$-3", "$-3"},
        {std::nullopt, "Unknown", "Unknown"},
        {std::numeric_limits<double>::infinity(), "Unknown", "Unknown"},
        {std::nan(""), "Unknown", "Unknown"},
    };
    // The desktop's numeric locale must not leak into the fixed formats.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Each amount is checked in both locales, so locale separators can only show up in the
    // two-decimal range, as in "$12.345,68".
    for (const auto& c : cases) {
        EXPECT_EQ(onchainUSD(c.amount, kEnglish), QString::fromUtf8(c.english)) << c.english;
        EXPECT_EQ(onchainUSD(c.amount, german), QString::fromUtf8(c.inGerman)) << c.english;
    }
    // Put back to "C" so the process-wide numeric locale set above cannot reach later tests.
    std::setlocale(LC_NUMERIC, "C");
    // Known networks get a display name; unknown ids and "all" come back unchanged.
    EXPECT_EQ(chainName("robinhood"), "Robinhood Chain");
    EXPECT_EQ(chainName("ethereum"), "ethereum");
    EXPECT_EQ(chainName("all"), "all");
    EXPECT_EQ(onchainHours("1H"), 1);
    // Lower-case "1h" is not read as the hourly timeframe and yields 4.
    EXPECT_EQ(onchainHours("1h"), 4);
}

TEST(OnchainTexts, FreshnessTakesTheLatestReadableScan) {
    const QString fallback = QString::fromUtf8("Verified $250k\u2013$50m coins \u00B7 Solana, Base and Robinhood Chain");
    // Without a report the line falls back to the fixed coverage text.
    EXPECT_EQ(onchainFreshness(nullptr, kEnglish, "UTC"), fallback);
    // 1200 catalogued on Solana, then the rows of the chains without a count: one each. The ".5" scan is the latest.
    EXPECT_EQ(onchainFreshness(&fixtureReport(), kEnglish, "UTC"),
              QString::fromUtf8("1203 catalogued \u00B7 Latest scan Dec 14, 2026, 11:55\u202FAM \u00B7 Limited coverage: "
                                "Robinhood Chain"));

    OnchainReport report;
    // A date with no time of day is not a readable scan time, so the fallback text stays.
    report.networks = {{"solana", "2026-12-14", std::nullopt, std::nullopt}};
    EXPECT_EQ(onchainFreshness(&report, kEnglish, "UTC"), fallback);
    // A negative count adds nothing, and two INT64_MAX counts give a total of INT64_MAX instead of
    // wrapping. Base carries a status ("down"), so it is the network named under Limited coverage;
    // Robinhood has no status and is left out.
    report.networks = {{"solana", "2026-12-14T10:00:00Z", std::nullopt, OnchainReport::Coverage{-5, {}, {}, {}}},
                       {"base", "2026-12-14T10:00:00Z", "down", OnchainReport::Coverage{INT64_MAX, {}, {}, {}}},
                       {"robinhood", "2026-12-14T10:00:00Z", std::nullopt, OnchainReport::Coverage{INT64_MAX, {}, {}, {}}}};
    report.rows = {fixtureReport().rows[0]};
    EXPECT_EQ(onchainFreshness(&report, kEnglish, "UTC"),
              QString::fromUtf8("9223372036854775807 catalogued \u00B7 Latest scan Dec 14, 2026, 10:00\u202FAM \u00B7 "
                                "Limited coverage: Base"));
    // With only Solana left and its count unusable, the one row is counted as a catalogued token.
    report.networks.resize(1);
    EXPECT_TRUE(onchainFreshness(&report, kEnglish, "UTC")
                    .startsWith(QString::fromUtf8("1 catalogued")));
    // With no network to name as limited, the refresh cadence takes the last place in the line.
    EXPECT_TRUE(onchainFreshness(&report, kEnglish, "UTC")
                    .endsWith(QString::fromUtf8(" \u00B7 Discovery hourly \u00B7 charts every 8h")));
}

TEST(OnchainTexts, PaneTextsOfEveryRegion) {
    const OnchainToken& pnut = fixtureReport().rows[0];
    // The 1H analysis feeds the evidence rows; the token itself feeds the risk rows.
    const auto* analysis = pnut.analysis("1H");
    const std::vector<std::pair<QString, QString>> full = {
        {"Trend over observed window", "+18.30%"},
        {"Largest pullback", "-9.40%"},
        {"Chart refreshed", QString::fromUtf8("Dec 14, 2026, 11:00\u202FAM")},
        {"Peer relative strength", "87 percentile among comparable tokens"},
        {"24h return vs SOL / ETH", "+2.30%"},
        {"Net buying / total flow", "+12.00%"},
        {"Positive buying periods", "+62.50%"},
        {QString::fromUtf8("Holder growth (6\u201348h observations)"), "+4.10%"},
        {"Buyer growth (~24h)", "+1.80%"},
        {"Pool liquidity value change (~24h)", "-1.20%"},
        {"Market cap source", "CoinGecko global"},
        {"Recent / earlier volume", QString::fromUtf8("1.50\u00D7")},
        {"Range compression", QString::fromUtf8("0.82\u00D7")},
        {"Close-location flow proxy", "0.25"},
        {"Pool liquidity change", "+3.40% since previous scan"},
        {"Holders / top 10 share", "2841 / 31.4%"},
        {"Honeypot check", "Not flagged by provider"},
        {"Mint / freeze authority", "renounced / none"},
    };
    // Evidence comes back as 18 labelled rows in a fixed order; ratios print as signed percentages
    // with two decimals, so a ratio of 0.183 reads "+18.30%".
    const auto rows = onchainEvidence(pnut, analysis, kEnglish, "UTC");
    // Asserted so the indexing into full stays in range.
    ASSERT_EQ(rows.size(), 18u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, full[i].first);
        EXPECT_EQ(rows[i].value, full[i].second) << full[i].first.toStdString();
    }

    // No analysis, no candles, no scan, no holder figures.
    const OnchainToken& newt = fixtureReport().rows[6];
    // A holder count of 1e300 is too large to show and reads "Unknown". Without a top-10 share,
    // both halves of that row read "Unknown". A honeypot value from the provider is shown as
    // given.
    auto sparse = newt;
    sparse.risk.holders = 1e300;
    sparse.risk.top10.reset();
    sparse.risk.honeypot = "flagged";
    const QStringList expected = {"Unknown", "Unknown", "Queued", "Needs at least 5 comparable tokens",
                                  QString::fromUtf8("\u2014"), QString::fromUtf8("\u2014"), QString::fromUtf8("\u2014"),
                                  QString::fromUtf8("\u2014"), QString::fromUtf8("\u2014"), QString::fromUtf8("\u2014"),
                                  "CoinGecko global", "Unknown", "Unknown", "Unknown",
                                  "+3.40% since previous scan", "Unknown / Unknown", "flagged", "renounced / none"};
    const auto empty = onchainEvidence(sparse, sparse.analysis("1H"), kEnglish, "UTC");
    // The loop runs over the rows produced, and each index selects the matching expected value.
    for (std::size_t i = 0; i < empty.size(); ++i) EXPECT_EQ(empty[i].value, expected[i]) << i;
    // One candle and no analysis: the chart-refreshed row (index 2) has no time to show, and the
    // chart needs no message.
    sparse.candles = {{1, 1, 1, 1, 1, 1}};
    EXPECT_EQ(onchainEvidence(sparse, nullptr, kEnglish)[2].value, "Snapshot time unavailable");
    EXPECT_EQ(onchainChartMessage(sparse), "");
    sparse.candles.clear();
    // Without candles, a token with no scan is queued, whereas the scanned report row for PNUT
    // reads as still loading.
    EXPECT_EQ(onchainChartMessage(sparse), "Chart history is queued for a shared scan. Metadata is available now.");
    EXPECT_EQ(onchainChartMessage(pnut), QString::fromUtf8("Loading chart history\u2026"));

    const struct {
        std::optional<double> hours;
        const char* age;
    } ages[] = {{50, "2 days"}, {10, "0 days"}, {30, "1 days"}, {std::nullopt, "Unknown"}, {1e300, "Unknown"},
                {-30, "-1 days"}};
    // Age is hours divided by 24 and cut toward zero: 50 gives 2, 30 gives 1, 10 gives 0 and -30
    // gives -1. An hour count too large to show reads "Unknown".
    for (const auto& c : ages) {
        auto token = pnut;
        token.risk.ageHours = c.hours;
        EXPECT_EQ(onchainFacts(token, kEnglish)[3].value, c.age);
    }
    const auto facts = onchainFacts(pnut, kEnglish);
    EXPECT_EQ(facts[0].label, "Market cap");
    EXPECT_EQ(facts[0].value, "$4.20m");
    EXPECT_EQ(facts[4].value, "1532 / 1204");

    const struct {
        std::optional<double> change;
        const char* text;
        AdaptiveColor color;
    } changes[] = {{0.0123, "+1.23% \u00B7 24h", Palette::mint}, {-0.05, "-5.00% \u00B7 24h", Palette::down},
                   {0, "+0.00% \u00B7 24h", Palette::mint}, {std::nullopt, "\u2014 \u00B7 24h", Palette::muted}};
    // The sign is always shown and zero counts as a rise, so "+0.00%" takes the mint colour; a
    // missing change shows a dash in the muted colour.
    for (const auto& c : changes) {
        EXPECT_EQ(onchainChangeText(c.change), QString::fromUtf8(c.text));
        EXPECT_EQ(onchainChangeColor(c.change).light, c.color.light);
    }

    // Signals are joined with a middle dot; an analysis without signals reads "Developing", and no
    // analysis reads "No setup".
    EXPECT_EQ(onchainSignalLine(analysis), QString::fromUtf8("Steady accumulation \u00B7 Higher-low trend"));
    EXPECT_EQ(onchainSignalLine(pnut.analysis("4H")), "Developing");
    EXPECT_EQ(onchainSignalLine(nullptr), "No setup");
    // The 4H analysis has no chips, so its setup line is provisional and keeps the "Developing"
    // note.
    const auto setup = onchainSetupLine(pnut, pnut.analysis("4H"), kNow);
    EXPECT_EQ(setup.chips, QStringList());
    EXPECT_EQ(setup.note, "Developing");
    EXPECT_TRUE(setup.provisional);
    EXPECT_FALSE(setup.stale);
    EXPECT_EQ(onchainSetupLine(pnut, analysis, kNow).chips.size(), 2);
    // Row 4 has no 1H analysis here and is stale as of kNow.
    EXPECT_TRUE(onchainSetupLine(fixtureReport().rows[4], nullptr, kNow).stale);
    EXPECT_EQ(onchainSetupLine(fixtureReport().rows[4], nullptr, kNow).note, "No setup");

    // The holder time is added only when the row has one, as the second line shows.
    EXPECT_EQ(onchainSnapshotLine(pnut), QString::fromUtf8("Pool snapshot: 2026-12-14T11:50:00.250Z \u00B7 Holders: "
                                                           "2026-12-14T10:00:00Z"));
    EXPECT_EQ(onchainSnapshotLine(fixtureReport().rows[3]), "Pool snapshot: 2026-12-14T11:50:00.250Z");

    // Options are the auto entry, which names the formation it would pick, then "No overlay", then
    // one entry per formation kind.
    const auto overlay = onchainOverlayOptions(fixtureReport().rows[1].analysis("1H"));
    ASSERT_EQ(overlay.size(), 4u);
    EXPECT_EQ(overlay[0].label, QString::fromUtf8("Auto: Double top \u00B7 Bearish \u00B7 Confirmed"));
    EXPECT_EQ(overlay[1].label, "No overlay");
    EXPECT_EQ(overlay[2].value, "Bull flag");
    // Without formations there are no options at all, not even Auto or No overlay.
    EXPECT_TRUE(onchainOverlayOptions(pnut.analysis("4H")).empty());
}

constexpr double kMidnight = 1797033600; // 2026-12-12T00:00:00Z

// Rows are time, open, high, low, close and volume; the high sits one above the close and the low
// half below the open.
std::vector<double> candle(double hour, double open = 1, double close = 1.5, double volume = 10) {
    return {kMidnight + hour * 3600, open, close + 1, open - 0.5, close, volume};
}

TEST(OnchainBars, HourlyValidationAndFourHourWindows) {
    const double nan = std::nan("");
    const std::vector<std::vector<double>> hourly = {candle(1), candle(0), candle(0), {kMidnight, 1, 2, 0.5, 1.5},
                                                     {kMidnight, 1, 2, 0.5, 1.5, nan}, {kMidnight, 1, 2, 0.5, 0, 1},
                                                     {kMidnight, -1, -2, 5, 0.1, 1, 7}};
    // Hourly bars keep valid rows in the order given, duplicates included. They drop rows with
    // five fields, a NaN volume, a zero close, or seven fields and negative prices.
    EXPECT_EQ(onchainBars(hourly, 1), (std::vector<std::vector<double>>{candle(1), candle(0), candle(0)}));

    using Bars = std::vector<std::vector<double>>;
    const struct {
        const char* name;
        Bars candles;
        Bars bars;
    } windows[] = {
        {"three hours, then a whole window",
         {candle(0), candle(1), candle(2), candle(7, 4, 4.5, 4), candle(5, 2, 2.5, 2), candle(4, 1, 1.5, 1),
          candle(6, 3, 3.5, 3)},
         {{kMidnight + 14400, 1, 5.5, 0.5, 4.5, 10}}},
        {"a duplicated hour", {candle(0), candle(1), candle(1), candle(2), candle(3)}, {}},
        {"a missing hour", {candle(0), candle(1), candle(2), candle(4)}, {}},
        {"an hour off the grid", {candle(0), candle(1), candle(2), candle(3.5)}, {}},
        {"beyond whole seconds", {{1e300, 1, 2, 0.5, 1.5, 1}}, {}},
    };
    // A repeated, missing or off-grid hour each voids its window, and a time beyond whole-second
    // range yields nothing.
    for (const auto& c : windows) EXPECT_EQ(onchainBars(c.candles, 4), c.bars) << c.name;
    // Fractional seconds are cut before the window test.
    EXPECT_EQ(onchainBars({candle(0.0001), candle(1), candle(2), candle(3)}, 4).size(), 1u);
}

// Quality is fixed at 70, above the threshold the setup filter tests at 64 and 65, so only kind,
// direction and status decide the picks below.
OnchainToken::Pattern formation(const char* kind, const char* direction, const char* status) {
    OnchainToken::Pattern p;
    p.kind = kind;
    p.direction = direction;
    p.status = status;
    p.quality = 70;
    return p;
}

TEST(OnchainBars, OverlayPickAndColour) {
    OnchainToken::Analysis analysis;
    EXPECT_EQ(onchainPattern(nullptr, "auto"), nullptr);
    EXPECT_EQ(onchainPattern(&analysis, "auto"), nullptr);
    analysis.patterns = {{formation("Top", "Bearish", "Forming"), formation("Flag", "Bullish", "Failed"),
                          formation("Cup", "Bullish", "Confirmed")}};
    // Auto prefers the confirmed Cup over the forming Top and the failed Flag.
    EXPECT_EQ(onchainPattern(&analysis, "auto")->kind, "Cup");
    // A named kind is honoured even when it failed; an absent kind falls back to the auto pick,
    // and "none" picks nothing.
    EXPECT_EQ(onchainPattern(&analysis, "Flag")->kind, "Flag");
    EXPECT_EQ(onchainPattern(&analysis, "Wedge")->kind, "Cup");
    EXPECT_EQ(onchainPattern(&analysis, "none"), nullptr);
    analysis.patterns = {{formation("Top", "Bearish", "Failed"), formation("Flag", "Bullish", "Failed")}};
    // When every formation failed, auto still returns the first.
    EXPECT_EQ(onchainPattern(&analysis, "auto")->kind, "Top");
    EXPECT_EQ(onchainFormationColor(onchainPattern(&analysis, "auto")).light, Palette::down.light);
    analysis.patterns = {{formation("Top", "Bearish", "Failed"), formation("Wedge", "Undecided", "Forming")}};
    // Auto passes over the failed Top for the forming Wedge, whose undecided direction draws in
    // blue.
    EXPECT_EQ(onchainFormationColor(onchainPattern(&analysis, "auto")).light, SystemColors::blue.light);
    EXPECT_EQ(onchainFormationColor(nullptr).light, Palette::mint.light);
}

// Keeps the items of one drawing layer, so each layer can be counted on its own.
std::vector<ChartItem> layer(const std::vector<ChartItem>& items, int which) {
    std::vector<ChartItem> result;
    for (const auto& item : items)
        if (item.layer == which) result.push_back(item);
    return result;
}

// Checks points, the rect's x and height, and the anchor's y: the fields the extreme series below
// could push to infinity or NaN.
bool allFinite(const std::vector<ChartItem>& items) {
    for (const auto& item : items) {
        for (const auto& p : item.points)
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return false;
        if (!std::isfinite(item.rect.x()) || !std::isfinite(item.rect.height()) || !std::isfinite(item.at.y()))
            return false;
    }
    return true;
}

TEST(OnchainChart, MarksFollowTheScaleAndTheOverlay) {
    const auto token =
        quorla::decodeOnchainDetail(quorla::test::readFile(quorla::test::fixturePath("onchain/detail-solana.json")));
    const QSizeF size(700, 330);
    // Hourly bars on a linear scale with the auto overlay, at a size close to the pane's.
    const auto hourly = onchainChartItems({token, 1, false, "auto"}, size, kEnglish, "UTC");
    EXPECT_TRUE(allFinite(hourly));
    ASSERT_EQ(layer(hourly, OnchainLayer::priceLine).size(), 1u);
    // One point per hourly bar of the detail's history.
    EXPECT_EQ(layer(hourly, OnchainLayer::priceLine)[0].points.size(), 60u);
    // Two positive levels of three; both boundaries; four anchors with three captions.
    const auto levels = layer(hourly, OnchainLayer::levels);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].stroke.dash, (std::vector<double>{5, 4}));
    EXPECT_DOUBLE_EQ(levels[0].opacity, 0.6);
    EXPECT_EQ(layer(hourly, OnchainLayer::boundaries).size(), 2u);
    EXPECT_EQ(layer(hourly, OnchainLayer::formation)[0].points.size(), 4u);
    EXPECT_EQ(layer(hourly, OnchainLayer::anchors).size(), 8u);

    // The last close sits at the end of its hour, the first anchor at its own time: later, so further right.
    const auto noOverlay = onchainChartItems({token, 1, false, "none"}, size, kEnglish, "UTC");
    EXPECT_TRUE(layer(noOverlay, OnchainLayer::formation).empty());
    EXPECT_TRUE(layer(noOverlay, OnchainLayer::boundaries).empty());

    // 4-hour bars: the duplicated and the missing hour each cost a window.
    const auto fourHour = onchainChartItems({token, 4, false, "auto"}, size, kEnglish, "UTC");
    EXPECT_EQ(layer(fourHour, OnchainLayer::priceLine)[0].points.size(), 13u);
    EXPECT_EQ(layer(fourHour, OnchainLayer::levels).size(), 2u);
    EXPECT_TRUE(layer(fourHour, OnchainLayer::formation).empty()); // the 4H analysis has no formations

    // Log scale: labels are prices, not logarithms.
    const auto log = onchainChartItems({token, 1, true, "auto"}, size, kEnglish, "UTC");
    EXPECT_TRUE(allFinite(log));
    // Labels right of x = 600 belong to the price axis; on a log scale they must still read as
    // prices near the fixture's level.
    for (const auto& text : layer(log, OnchainLayer::axisLabels))
        if (text.at.x() > 600) EXPECT_TRUE(text.text.startsWith("$0.01")) << text.text.toStdString();

    // Nothing to draw, one bar, a flat series, extreme prices: a plot without a price line or NaN.
    auto empty = token;
    empty.candles.clear();
    empty.analyses.clear();
    // With nothing to plot, the grid is still drawn while the price line is left out.
    const auto none = onchainChartItems({empty, 1, false, "auto"}, size, kEnglish, "UTC");
    EXPECT_TRUE(layer(none, OnchainLayer::priceLine).empty());
    EXPECT_FALSE(layer(none, OnchainLayer::grid).empty());
    for (const auto& candles : std::vector<std::vector<std::vector<double>>>{
             {candle(0)}, {candle(0), candle(1)}, {candle(0, 1, 1e308), candle(1, 1, 1e-308)}}) {
        empty.candles = candles;
        for (const bool logarithmic : {false, true}) {
            const auto items = onchainChartItems({empty, 1, logarithmic, "auto"}, size, kEnglish, "UTC");
            EXPECT_TRUE(allFinite(items));
            EXPECT_TRUE(allFinite(onchainVolumeItems(onchainBars(empty.candles, 1), 1, QSizeF(700, 60))));
        }
    }

    // Volume: one bar per bar, coloured by its close against its open, at half opacity.
    const auto volume = onchainVolumeItems({candle(0, 1, 2), candle(1, 2, 1.5), {kMidnight, 1, 2}}, 1, QSizeF(700, 60));
    ASSERT_EQ(volume.size(), 2u);
    EXPECT_EQ(volume[0].color.light, Palette::mint.light);
    EXPECT_EQ(volume[1].color.light, Palette::down.light);
    EXPECT_DOUBLE_EQ(volume[0].opacity, 0.5);
    // Neighbouring bars do not overlap, allowing 1e-9 for rounding.
    EXPECT_LT(volume[0].rect.right(), volume[1].rect.left() + 1e-9);
    // Axis times give the day and the whole hour: kMidnight plus 17 hours reads "Dec 12, 5 PM".
    EXPECT_EQ(onchainAxisTime(kMidnight + 17 * 3600, kEnglish, "UTC"), QString::fromUtf8("Dec 12, 5\u202FPM"));
}

TEST(OnchainFeedLoop, LoadsAtOnceThenEveryFiveMinutesUntilStopped) {
    test::app();
    OnchainModel model;
    // The fake timer starts at kNow and records each delay the loop asks for in delays, so the
    // test decides when time passes.
    auto timer = std::make_shared<test::FakeTimer>(kNow);
    std::atomic<int> fetches{0};
    std::atomic<bool> fail{false};
    // Counts calls and throws while fail is set, which stands in for a failed network fetch.
    const auto fetch = [&](quorla::CancellationToken) -> std::string {
        ++fetches;
        if (fail) throw std::runtime_error("offline");
        return quorla::test::readFile(quorla::test::fixturePath("onchain/report.json"));
    };
    {
        // Scoped so this loop is destroyed before the idle loop shares the same model and timer.
        OnchainFeedLoop loop(model, fetch, timer);
        loop.start();
        // Start fetches at once and then asks for one 300-second delay.
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.loading() && timer->delays.size() == 1; }, 10000));
        EXPECT_EQ(fetches, 1);
        EXPECT_EQ(timer->delays, std::vector<double>{300});
        fail = true;
        // One second short of the interval, nothing fetches; the last second triggers the second
        // fetch.
        timer->advance(299);
        EXPECT_EQ(fetches, 1);
        timer->advance(1);
        // A second delay is requested even though that fetch threw, so the loop keeps going.
        ASSERT_TRUE(test::processEventsUntil([&] { return !model.loading() && timer->delays.size() == 2; }, 10000));
        EXPECT_EQ(model.error(), kOnchainRefreshFailedText); // a failure does not end the loop
        loop.stop();
        // After stop, a full interval passes without a third fetch.
        timer->advance(300);
        EXPECT_EQ(fetches, 2);
    }
    // Without a fetcher nothing loads.
    OnchainFeedLoop idle(model, nullptr, timer);
    // With a null fetcher, start never sets loading.
    idle.start();
    EXPECT_FALSE(model.loading());
}

} // namespace
} // namespace orvanel
