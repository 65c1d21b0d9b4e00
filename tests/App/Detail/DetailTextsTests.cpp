/*
 * Checks the text content behind three detail-view parts: the coverage footer built by
 * coverageContent, the pattern-match section built by patternSectionContent, and the current-quote
 * view built by marketQuoteContent and MarketQuoteView. The coverage cases run as a parameterised
 * suite in which each case edits a fresh 549-bar asset and inspects the result. The section tests
 * build a ScreenResult from a ChartFixture through the section helper. The quote tests vary the
 * asset class, quote time and currency against a fixed clock, and all formatting uses one US
 * English locale.
 */
#include "Detail/CoverageFooter.hpp"
#include "Widgets/MarketQuoteView.hpp"
#include "Detail/PatternMatchSection.hpp"
#include "Widgets/SystemColors.hpp"

#include "DetailFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace orvanel {
namespace {

using test::ChartFixture;
using test::day;

// A fixed locale keeps group separators such as "12,345" and the date text independent of the
// machine running the tests.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

QStringList lineTexts(const CoverageContent& content) {
    QStringList texts;
    for (const auto& line : content.lines) texts << line.text;
    return texts;
}

bool isOrange(const DetailLine& line) { return line.color.light == SystemColors::orange.light; }

quorla::Asset coverageAsset() {
    auto asset = quorla::Asset("AAPL", "Apple", quorla::AssetClass::stocks, "USD",
                               test::dailyBars("2020-01-01", 548 + 1, 10, 0.1), "Yahoo Finance", "Split-adjusted", false);
    return asset;
}

struct CoverageCase {
    const char* name;
    std::function<void(quorla::Asset&)> setup;
    // The check receives the content built at the case's clock, and cases that need a later clock,
    // such as the stale ones, set now explicitly.
    std::function<void(const CoverageContent&)> check;
    // The day after the last bar, a Saturday: no market has a missing session yet.
    const char* now = "2021-07-03";
};

const CoverageCase kCoverageCases[] = {
    {"WithoutBars", [](quorla::Asset& a) { a.bars.clear(); },
     [](const CoverageContent& c) {
         // An empty history still yields the source line and a zero count, with em dashes on both
         // ends of the range.
         EXPECT_EQ(c.years, "0.0 YEARS");
         EXPECT_EQ(c.range, "\u2014 \u2192 \u2014");
         EXPECT_EQ(lineTexts(c), QStringList({"Yahoo Finance \u00B7 Split-adjusted", "0 daily observations \u00B7 Stocks"}));
     }},
    {"AYearAndAHalf", [](quorla::Asset&) {},
     [](const CoverageContent& c) {
         EXPECT_EQ(c.years, "1.5 YEARS");
         EXPECT_EQ(c.range, "2020-01-01 \u2192 2021-07-02");
         EXPECT_TRUE(lineTexts(c).contains("549 daily observations \u00B7 Stocks"));
     }},
    {"ExactlyOneYear",
     [](quorla::Asset& a) {
         a.bars.resize(2);
         // Places the second bar exactly 365.25 days after the first, a span that must print as
         // one year.
         a.bars[1].date = a.bars[0].date.addingSeconds(365.25 * 86400);
     },
     [](const CoverageContent& c) { EXPECT_EQ(c.years, "1.0 YEARS"); }},
    {"GroupedCount", [](quorla::Asset& a) { a.bars = test::dailyBars("1980-01-01", 12345, 10, 0.001); },
     [](const CoverageContent& c) { EXPECT_TRUE(lineTexts(c).contains("12,345 daily observations \u00B7 Stocks")); }},
    {"NoOmittedObservations", [](quorla::Asset& a) { a.skippedObservations = 0; },
     [](const CoverageContent& c) { EXPECT_EQ(c.lines.size(), 2u); }},
    {"OmittedObservations", [](quorla::Asset& a) { a.skippedObservations = 3; },
     [](const CoverageContent& c) {
         ASSERT_EQ(c.lines.size(), 3u);
         EXPECT_EQ(c.lines[2].text, "3 unavailable provider observations were omitted.");
         EXPECT_TRUE(isOrange(c.lines[2]));
     }},
    {"YahooFutures", [](quorla::Asset& a) { a.category = quorla::AssetClass::commodities; },
     [](const CoverageContent& c) {
         // Commodities sourced from Yahoo Finance get a futures warning line, while the next two
         // cases show that another source or the index class adds no such line.
         EXPECT_TRUE(lineTexts(c).contains(
             "Yahoo futures history; rolls can create price jumps. This is not a back-adjusted spot series."));
         EXPECT_TRUE(lineTexts(c).contains("549 daily observations \u00B7 Commodities"));
     }},
    {"CommodityFromAnotherSource",
     [](quorla::Asset& a) {
         a.category = quorla::AssetClass::commodities;
         a.source = "Alpha Vantage";
     },
     [](const CoverageContent& c) { EXPECT_EQ(c.lines.size(), 2u); }},
    {"YahooIndex", [](quorla::Asset& a) { a.category = quorla::AssetClass::indexes; },
     [](const CoverageContent& c) { EXPECT_EQ(c.lines.size(), 2u); }},
    {"OnlyTheLastCloseIsNonPositive", [](quorla::Asset& a) { a.bars.back().close = 0; },
     [](const CoverageContent& c) {
         // Only a close of zero or below triggers the warning, and the next case shows that a NaN
         // close does not.
         ASSERT_EQ(c.lines.size(), 3u);
         EXPECT_EQ(c.lines.back().text,
                   "Nonpositive prices are retained. Log-return windows crossing them are excluded.");
         EXPECT_TRUE(isOrange(c.lines.back()));
     }},
    {"NaNIsNotNonPositive", [](quorla::Asset& a) { a.bars[5].close = std::numeric_limits<double>::quiet_NaN(); },
     [](const CoverageContent& c) { EXPECT_EQ(c.lines.size(), 2u); }},
    {"DownloadedWithoutTimeZone", [](quorla::Asset& a) { a.fetchedAt = day("2021-07-03").addingSeconds(3600); },
     [](const CoverageContent& c) { EXPECT_EQ(c.lines.at(2).text, "Downloaded 2021-07-03 \u00B7 UTC"); }},
    {"DownloadedWithTimeZone",
     [](quorla::Asset& a) {
         // The previous case labels a fetchedAt without an exchange time zone as UTC, while this
         // one names the exchange zone instead.
         a.fetchedAt = day("2021-07-03");
         a.exchangeTimezone = "America/New_York";
     },
     [](const CoverageContent& c) { EXPECT_EQ(c.lines.at(2).text, "Downloaded 2021-07-03 \u00B7 America/New_York"); }},
    {"StaleHistory", [](quorla::Asset& a) { a.category = quorla::AssetClass::crypto; },
     [](const CoverageContent& c) {
         // Crypto history whose last bar is 2021-07-02 counts as stale on 2021-08-01, while the
         // stock asset at the default clock adds no stale line.
         const auto& stale = c.lines.back();
         EXPECT_EQ(stale.text, "History is stale; signals are as of 2021-07-02.");
         EXPECT_EQ(stale.symbolImage, "clock.badge.exclamationmark");
         EXPECT_TRUE(isOrange(stale));
     },
     "2021-08-01"},
    {"DemoIsNeverStale",
     [](quorla::Asset& a) {
         // The setup is the same as the stale case, but a demo asset adds no line at all.
         a.category = quorla::AssetClass::crypto;
         a.isDemo = true;
     },
     [](const CoverageContent& c) { EXPECT_EQ(c.lines.size(), 2u); },
     "2021-08-01"},
};

class CoverageCases : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(CoverageCases, Texts) {
    auto asset = coverageAsset();
    GetParam().setup(asset);
    // Each case runs against a time twelve hours after the start of its now day.
    GetParam().check(coverageContent(asset, day(GetParam().now).addingSeconds(12 * 3600), kEnglish));
}

// Each instance is named after its case, so every case name must be unique and valid as a test
// name.
INSTANTIATE_TEST_SUITE_P(Footer, CoverageCases, ::testing::ValuesIn(kCoverageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pattern-match section.

struct SectionOptions {
    // These defaults agree with the fixture's lookbackMonths of 6, so a section built with them
    // uses the closest-match header with no fallback.
    quorla::Horizon lookback = quorla::Horizon::sixMonths;
    quorla::Horizon forecast = quorla::Horizon::threeMonths;
    std::set<std::string> hidden;
    std::optional<quorla::SignalSummary> signal;
};

PatternSectionContent section(const ChartFixture& f, const SectionOptions& o = {}) {
    // Only the signal option reaches the result; volatility and strength stay empty.
    const quorla::ScreenResult result(f.asset, f.pattern, std::nullopt, {}, o.signal);
    return patternSectionContent(result, o.lookback, o.forecast, o.hidden);
}

QStringList legendTexts(const PatternSectionContent& content) {
    QStringList texts;
    for (const auto& item : content.legend) texts << item.text;
    return texts;
}

const QString kClosestNote =
    "Dashed paths show the closest historical outcomes, adjusted for volatility. Brighter paths carry more weight. "
    "Green is the weighted estimate; shading spans the peer scenarios, not a confidence interval.";
const QString kReplayNote =
    "Dashed paths replay the accepted examples' raw historical outcomes. No aggregate estimate or calibrated band is "
    "shown without five accepted peers. History and scenarios share one proportional calendar-time axis.";
const QString kCalibratedNote =
    "Dashed paths show volatility-adjusted analog outcomes; brighter paths carry more weight. Green is the weighted "
    "estimate. Shading is a calibrated range targeting 80% pointwise coverage, not a guarantee for the whole path. "
    "History and forecast share one proportional calendar-time axis.";

TEST(PatternSection, ClosestHeaderAndLookBackFallback) {
    // Each row pairs the fixture's lookbackMonths with the requested horizons. A matching 6 gives
    // the plain header, and no value gives "Available history" with no note. A value of 24 against
    // a 6M request also gives "Available history" but adds a fallback note, and 12 against 3Y
    // labels the header 1Y with a note. The forecast length never changes.
    const struct {
        std::optional<std::int64_t> lookbackMonths;
        quorla::Horizon lookback, forecast;
        QString header;
        std::optional<QString> fallback;
    } rows[] = {
        {6, quorla::Horizon::sixMonths, quorla::Horizon::threeMonths, "6M pattern  \u2192  3M scenarios", {}},
        {std::nullopt, quorla::Horizon::sixMonths, quorla::Horizon::threeMonths,
         "Available history pattern  \u2192  3M scenarios", {}},
        {24, quorla::Horizon::sixMonths, quorla::Horizon::threeMonths, "Available history pattern  \u2192  3M scenarios",
         "Using Available history of history because TEST does not have a complete 6M window. Forecast length stays "
         "3M."},
        {12, quorla::Horizon::threeYears, quorla::Horizon::sixMonths, "1Y pattern  \u2192  6M scenarios",
         "Using 1Y of history because TEST does not have a complete 3Y window. Forecast length stays 6M."},
    };
    for (const auto& row : rows) {
        ChartFixture f;
        f.pattern.lookbackMonths = row.lookbackMonths;
        const auto content = section(f, {row.lookback, row.forecast});
        EXPECT_EQ(content.variant, PatternVariant::closest);
        // The section header pads the arrow with two spaces on each side, unlike the single spaces
        // in the share title.
        EXPECT_EQ(content.headerLine, row.header);
        EXPECT_EQ(content.fallback, row.fallback);
        EXPECT_EQ(content.methodTitle, "5 CLOSEST MATCHES");
        EXPECT_EQ(content.methodSymbol, "chart.xyaxis.line");
        EXPECT_EQ(content.methodCaption, "Ranked by shape \u00B7 weighted by closeness");
        EXPECT_EQ(content.methodNote, kClosestNote);
        EXPECT_FALSE(content.strictNote);
    }
}

TEST(PatternSection, StrictAndWeightedVariants) {
    ChartFixture f;
    f.pattern.usesClosestMatches = false;
    f.pattern.lookbackMonths = 24; // ignored outside the closest method
    // Only the lookback is set here, so the forecast keeps its 3M default.
    const auto weighted = section(f, {quorla::Horizon::twelveMonths});
    EXPECT_EQ(weighted.variant, PatternVariant::weighted);
    EXPECT_EQ(weighted.headerLine, "1Y pattern  \u2192  3M scenarios");
    EXPECT_TRUE(weighted.methodTitle.isEmpty());
    EXPECT_FALSE(weighted.fallback);
    EXPECT_EQ(weighted.methodNote, kCalibratedNote);
    EXPECT_EQ(legendTexts(weighted).back(), "80% target band");

    const struct {
        std::int64_t tier;
        QString caption;
    } tiers[] = {{0, "Shape \u2265 90.0% \u00B7 volatility within 1.75\u00D7"},
                 {1, "Shape \u2265 95.0% \u00B7 volatility within 1.50\u00D7"},
                 {2, "Shape \u2265 97.5% \u00B7 volatility within 1.25\u00D7"}};
    for (const auto& row : tiers) {
        // Only the tier changes between rows, and each higher tier raises the shape threshold and
        // narrows the volatility ratio shown in the caption.
        f.pattern.strictPolicy = quorla::StrictPatternPolicy(row.tier, false, false, 0.25);
        const auto strict = section(f);
        EXPECT_EQ(strict.variant, PatternVariant::strict);
        EXPECT_EQ(strict.methodTitle, "STRICT MATCHES \u00B7 5 ACCEPTED");
        EXPECT_EQ(strict.methodSymbol, "checkmark.shield");
        EXPECT_EQ(strict.methodCaption, row.caption);
        ASSERT_TRUE(strict.strictNote);
        EXPECT_TRUE(strict.strictNote->startsWith("Absolute shape, move-size and recent-direction checks;"));
    }

    f.pattern.strictPolicy.reset();
    f.pattern.estimate.reset();
    // With neither a strict policy nor an estimate, the section replays raw outcomes, so the
    // legend has no estimate or band entry.
    const auto replay = section(f);
    EXPECT_EQ(replay.methodNote, kReplayNote);
    EXPECT_EQ(legendTexts(replay).size(), 6); // observed and five matches
    // Five matches make no plain mean, so there is no projection either.
    EXPECT_TRUE(replay.notice && replay.notice->startsWith("Observed history is shown."));
}

TEST(PatternSection, LegendWeightsAndState) {
    ChartFixture f;
    // Hiding BBB keeps its legend entry and its 27% share; only its hidden flag, symbol and help
    // matter.
    auto content = section(f, {.hidden = {f.pattern.matches[1].id()}});
    EXPECT_EQ(legendTexts(content), QStringList({"TEST observed", "AAA 33%", "BBB 27%", "CCC 20%", "DDD 13%", "EEE 7%",
                                                 "Weighted estimate", "Peer scenario range"}));
    const auto& hidden = content.legend[2];
    EXPECT_TRUE(hidden.hidden);
    EXPECT_EQ(hidden.symbolImage, "circle");
    EXPECT_EQ(content.legend[1].symbolImage, "checkmark.circle.fill");
    // A hidden entry keeps the colour of its match.
    EXPECT_EQ(hidden.color.light, Palette::lilac.light);
    EXPECT_EQ(hidden.help, "Show or hide BBB's historical path and projection");
    // The final entry, the peer scenario range, is drawn at 0.3 opacity.
    EXPECT_DOUBLE_EQ(content.legend.back().opacity, 0.3);
    EXPECT_FALSE(content.notice);
    EXPECT_FALSE(content.signalNote);
    EXPECT_TRUE(content.showsEvidence);

    // An analog the agreement left out has no weight of its own; the others keep theirs.
    f.pattern.matches[1].forwardPath = {1.0};
    // BBB's weight of 4 leaves the total, so the others share 11: 5/11 is 45%, 3/11 is 27%, 2/11
    // is 18% and 1/11 is 9%.
    f.setAgreement({5, 4, 3, 2, 1});
    EXPECT_EQ(legendTexts(section(f)).mid(1, 5), QStringList({"AAA 45%", "BBB \u2014", "CCC 27%", "DDD 18%", "EEE 9%"}));

    // Without a lower path there is no range entry, so the legend ends at the estimate.
    f.pattern.estimate->lowerPath.clear();
    EXPECT_EQ(legendTexts(section(f)).back(), "Weighted estimate");
}

TEST(PatternSection, SignalNoteAndDemoAsset) {
    ChartFixture f;
    f.asset.isDemo = true;
    quorla::SignalSummary signal;
    // A weight of 0.345 prints as 35% in the note, and the note names the asset class in lower
    // case.
    signal.analogWeight = 0.345;
    const auto content = section(f, {.signal = signal});
    EXPECT_TRUE(legendTexts(content).contains("Central forecast"));
    EXPECT_EQ(content.signalNote,
              "The central forecast combines weighted analogs (35%) with a conservative baseline learned from prior "
              "stocks returns. Price ranges are calibrated from actual forecast errors.");
    // A demo asset hides the evidence even when a signal is present.
    EXPECT_FALSE(content.showsEvidence);
}

TEST(PatternSection, WithoutObservedHistory) {
    ChartFixture f;
    f.pattern.observedPath.clear();
    f.pattern.estimate.reset();
    const auto content = section(f);
    // Clearing the observed path removes the chart, the legend and the method note, leaving only
    // the notice.
    EXPECT_FALSE(content.showsChart);
    EXPECT_TRUE(content.legend.empty());
    EXPECT_TRUE(content.methodNote.isEmpty());
    EXPECT_EQ(content.notice, "The selected asset needs valid price history to draw its chart.");
}

// Current-quote view.

quorla::MarketQuote quote(const quorla::Asset& asset, const char* at, double price = 51.5) {
    // The quote copies the asset's id and currency, and its source "Zerv" ends the help text
    // whenever the quote is shown.
    return {asset.id(), price, asset.currency, at, "Zerv"};
}

TEST(MarketQuoteView, WhichQuoteShows) {
    // The fixture's last bar is 2024-12-31, so every quote below is judged against that day and
    // this clock.
    const auto now = day("2025-01-02").addingSeconds(18 * 3600); // 13:00 in New York
    // For stocks, 2025-01-01T03:00Z still falls on 2024-12-31 in New York, the last bar's day, so
    // it is hidden. For crypto, a quote at exactly midnight UTC of the last bar is hidden, but one
    // 1.5 s later shows. Indexes, commodities, another currency and a quote stamped 61 s after now
    // all fall back to the close.
    const struct {
        const char* name;
        quorla::AssetClass category;
        const char* quotedAt;
        const char* currency;
        bool shown;
    } rows[] = {
        {"stock, next New York day", quorla::AssetClass::stocks, "2025-01-02T15:00:00Z", "USD", true},
        {"stock, same New York day as the last bar", quorla::AssetClass::stocks, "2025-01-01T03:00:00Z", "USD", false},
        {"index", quorla::AssetClass::indexes, "2025-01-02T15:00:00Z", "USD", false},
        {"commodity", quorla::AssetClass::commodities, "2025-01-02T15:00:00Z", "USD", false},
        {"crypto at the last bar", quorla::AssetClass::crypto, "2024-12-31T00:00:00Z", "USD", false},
        {"crypto after the last bar", quorla::AssetClass::crypto, "2024-12-31T00:00:01.5Z", "USD", true},
        {"another currency", quorla::AssetClass::stocks, "2025-01-02T15:00:00Z", "EUR", false},
        {"too far ahead", quorla::AssetClass::stocks, "2025-01-02T18:01:01Z", "USD", false},
    };
    for (const auto& row : rows) {
        ChartFixture f;
        f.asset.category = row.category;
        auto q = quote(f.asset, row.quotedAt);
        q.currency = row.currency;
        MarketQuoteRows quotes;
        quotes.rows[f.asset.id()] = q;
        const auto content = marketQuoteContent(f.asset, quotes, now, kEnglish, "America/New_York");
        // A shown quote replaces the 50.25 daily close as the price and cites that close on a
        // second source line. Otherwise the close, its date and the schedule help appear.
        if (row.shown) {
            EXPECT_EQ(content.price, "51.50") << row.name;
            ASSERT_EQ(content.sourceLines.size(), 2) << row.name;
            EXPECT_TRUE(content.sourceLines[0].startsWith("USD \u00B7 Quote ")) << row.name;
            EXPECT_EQ(content.sourceLines[1], "Charts use daily close 50.25") << row.name;
            EXPECT_TRUE(content.help.endsWith(" Source: Zerv.")) << row.name;
        } else {
            EXPECT_EQ(content.price, "50.25") << row.name;
            EXPECT_EQ(content.sourceLines, QStringList({"USD \u00B7 Daily close \u00B7 2024-12-31"})) << row.name;
            EXPECT_EQ(content.help, kQuoteScheduleHelp) << row.name;
        }
    }
}

TEST(MarketQuoteView, QuoteTimeInTheUsersZone) {
    // 15:45 UTC is 10:45 in New York in January, so the text must use the given zone rather than
    // UTC.
    const auto text = quoteTimeText(day("2025-01-02").addingSeconds(15 * 3600 + 45 * 60), kEnglish, "America/New_York");
    EXPECT_TRUE(text.startsWith("Jan 2, 2025")) << text.toStdString();
    EXPECT_TRUE(text.contains("10:45")) << text.toStdString();
}

TEST(MarketQuoteView, ErrorLineAndEmptyHistory) {
    ChartFixture f;
    f.asset.bars.clear();
    MarketQuoteRows quotes;
    quotes.error = "Quote refresh unavailable";
    const auto stock = marketQuoteContent(f.asset, quotes, day("2025-01-02"), kEnglish);
    // With no bars, the price falls back to zero with four decimals and the close date reads
    // Unavailable.
    EXPECT_EQ(stock.price, "0.0000");
    EXPECT_EQ(stock.sourceLines, QStringList({"USD \u00B7 Daily close \u00B7 Unavailable"}));
    EXPECT_EQ(stock.errorLine, "Quote refresh unavailable");
    f.asset.category = quorla::AssetClass::indexes;
    // An index asset shows no error line even when the refresh failed.
    EXPECT_FALSE(marketQuoteContent(f.asset, quotes, day("2025-01-02"), kEnglish).errorLine);

    test::app();
    MarketQuoteView view;
    view.setAsset(f.asset);
    view.setQuotes(quotes);
    // The asset is an index by this point, so the view shows the schedule help and no error line.
    EXPECT_EQ(view.toolTip(), kQuoteScheduleHelp);
    EXPECT_FALSE(view.content().errorLine);
}

} // namespace
} // namespace orvanel
