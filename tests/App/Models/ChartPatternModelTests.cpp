/*
 * Drives ChartPatternModel with the fixture scan function over three assets. It checks which
 * formations are listed, in what order, under each filter, and which one is selected. It also
 * checks when a load really rescans, how a newer or failing scan is handled, and what the CSV
 * export writes. Most tests share Scanned, which loads once for 2024-03-21 and waits until the
 * model is no longer busy before reading anything. The AppModel tests build a test environment so
 * that the watchlist, error text, status line and file chooser reach the technical model.
 */
#include "ChartPatternFixtures.hpp"
#include "ModelTestSupport.hpp"

#include "Models/ChartPatternModel.hpp"

#include <QLocale>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <fstream>
#include <future>
#include <sstream>

namespace orvanel {
namespace {

using quorla::AssetClass;
using quorla::TechnicalDirection;
using quorla::TechnicalPatternKind;
using quorla::TechnicalPatternStatus;
using quorla::TechnicalTimeframe;
using test::day;
using test::makeAsset;
using test::PatternSpec;

constexpr auto confirmed = TechnicalPatternStatus::confirmed;
constexpr auto forming = TechnicalPatternStatus::forming;
constexpr auto failed = TechnicalPatternStatus::failed;

// AAPL and BTC have three bars and are eligible under scanWith, while SPX has one bar and is
// scanned but not eligible. Only BTC gets a name other than "<symbol> name", so a name search for
// "coin" finds it alone.
std::vector<quorla::Asset> threeAssets() {
    auto bitcoin = makeAsset(AssetClass::crypto, "BTC", {1, 2, 3});
    bitcoin.name = "Bitcoin";
    return {makeAsset(AssetClass::stocks, "AAPL", {1, 2, 3}), bitcoin, makeAsset(AssetClass::indexes, "SPX", {1})};
}

AssetList threeAssetList() { return std::make_shared<const std::vector<quorla::Asset>>(threeAssets()); }

// Fields left out keep the PatternSpec defaults: daily, double bottom and confirmation age 1. p5
// at 64.9 sits just under the default minimum quality of 65, and p6 is the only weekly formation.
// BTC's confirmation ages of 10 and 2 split its rows for the recent-only filter.
const std::map<std::string, std::vector<PatternSpec>> kFormations{
    {"AAPL",
     {
         {"p1", confirmed, TechnicalDirection::bullish, 80, "2024-03-05"},
         {"p2", forming, TechnicalDirection::bearish, 70, "2024-03-10", TechnicalTimeframe::daily,
          TechnicalPatternKind::headShoulders},
         {"p3", failed, TechnicalDirection::bullish, 90, "2024-03-12"},
         {"p4", confirmed, TechnicalDirection::bullish, 65, "2024-03-05"},
         {"p5", forming, TechnicalDirection::bullish, 64.9, "2024-03-20"},
         {"p6", confirmed, TechnicalDirection::bullish, 70, "2024-03-01", TechnicalTimeframe::weekly},
     }},
    {"BTC",
     {
         {"b1", confirmed, TechnicalDirection::undecided, 80, "2024-03-05", TechnicalTimeframe::daily,
          TechnicalPatternKind::doubleBottom, 10},
         {"b2", confirmed, TechnicalDirection::bullish, 70, "2024-03-20", TechnicalTimeframe::daily,
          TechnicalPatternKind::doubleBottom, 2},
     }},
};

// Keeps what follows the last '|' of each id, so "Stocks:AAPL|p2" gives "p2". An id without '|'
// makes rfind return npos, which plus one wraps to 0, so the whole id is kept.
std::vector<std::string> names(const std::vector<const quorla::TechnicalPattern*>& rows) {
    std::vector<std::string> out;
    for (const auto* row : rows) out.push_back(row->id.substr(row->id.rfind('|') + 1));
    return out;
}

// A model that has published one scan of the three assets.
struct Scanned {
    ChartPatternModel model{test::scanWith(kFormations)};
    Scanned() {
        // The application object exists before loading, since the model's result is only picked up
        // while waitUntil runs the event loop.
        test::application();
        model.load(threeAssetList(), QUuid::createUuid(), false, day("2024-03-21"));
        EXPECT_TRUE(test::waitUntil([&] { return !model.busy(); }));
    }
};

// In the defaults, b2 leads with the latest confirmation, on 03-20. b1 and p1 tie on 03-05 at
// quality 80, so the id decides and "Crypto:BTC|b1" sorts before "Stocks:AAPL|p1". With a minimum
// of 80, b1, p1 and p3 (at 90) stay. Recent-only drops b1 (age 10) and the rows that are not
// confirmed, and keeps b2 (age 2), p1 and p4 (age 1).
TEST(ChartPatternModel, FiltersAndOrder) {
    const struct {
        const char* name;
        std::function<void(ChartPatternModel&)> set;
        std::vector<std::string> expected;
    } table[] = {
        // Confirmed first by latest event; equal dates by quality, then id (Crypto before Stocks);
        // 64.9 stays under the default minimum.
        {"defaults", [](ChartPatternModel&) {}, {"b2", "b1", "p1", "p4", "p2", "p3"}},
        {"trimmed lower-case search", [](ChartPatternModel& m) { m.setSearch(" aapl\n"); }, {"p1", "p4", "p2", "p3"}},
        {"search in the name", [](ChartPatternModel& m) { m.setSearch("coin"); }, {"b2", "b1"}},
        {"blank search", [](ChartPatternModel& m) { m.setSearch("   "); }, {"b2", "b1", "p1", "p4", "p2", "p3"}},
        {"category", [](ChartPatternModel& m) { m.setCategory(AssetClass::crypto); }, {"b2", "b1"}},
        {"kind", [](ChartPatternModel& m) { m.setKind(TechnicalPatternKind::headShoulders); }, {"p2"}},
        {"status", [](ChartPatternModel& m) { m.setStatus(failed); }, {"p3"}},
        {"direction", [](ChartPatternModel& m) { m.setDirection(TechnicalDirection::undecided); }, {"b1"}},
        {"quality equal to the minimum passes", [](ChartPatternModel& m) { m.setMinimumQuality(80); },
         {"b1", "p1", "p3"}},
        {"recent breakouts only", [](ChartPatternModel& m) { m.setRecentOnly(true); }, {"b2", "p1", "p4"}},
        {"timeframe", [](ChartPatternModel& m) { m.setTimeframe(TechnicalTimeframe::weekly); }, {"p6"}},
        {"watchlist only",
         [](ChartPatternModel& m) {
             // Watchlist entries use the asset id form "Category:SYMBOL", the same prefix the
             // pattern ids carry.
             m.setWatchlist({"Crypto:BTC"});
             m.setOnlyWatchlist(true);
         },
         {"b2", "b1"}},
    };
    Scanned scanned;
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        auto& model = scanned.model;
        // Each row starts from the same state. resetFilters keeps the timeframe, as the selection
        // test shows, so a weekly row would otherwise leak into the rows after it.
        model.resetFilters();
        model.setTimeframe(TechnicalTimeframe::daily);
        model.setOnlyWatchlist(false);
        EXPECT_EQ(names(model.filtered()).size(), 6u); // warms the cache the setters must drop
        row.set(model);
        EXPECT_EQ(names(model.filtered()), row.expected);
    }
}

TEST(ChartPatternModel, CountsFollowOnlyTheTimeframe) {
    Scanned scanned;
    auto& model = scanned.model;
    EXPECT_EQ(model.scannedCount(), 3);
    EXPECT_EQ(model.eligibleCount(), 2); // SPX has one bar
    // Scanned and eligible counts follow only the chosen timeframe's scans. Category and search
    // filters that empty the list leave them at 3 and 2, and with no rows selected() yields null.
    model.setCategory(AssetClass::crypto);
    model.setSearch("nothing matches");
    EXPECT_EQ(model.scannedCount(), 3);
    EXPECT_EQ(model.eligibleCount(), 2);
    EXPECT_TRUE(model.filtered().empty());
    EXPECT_EQ(model.selected(), nullptr);
}

TEST(ChartPatternModel, SelectionFallsBackWithoutWritingAndResetKeepsTimeframeAndSelection) {
    Scanned scanned;
    auto& model = scanned.model;
    // With nothing chosen yet, the selection is the first filtered row, b2.
    EXPECT_EQ(names({model.selected()}), std::vector<std::string>{"b2"});
    model.setSelectedID("Stocks:AAPL|p2");
    EXPECT_EQ(names({model.selected()}), std::vector<std::string>{"p2"});
    // Filtering to confirmed hides p2, so selected() falls back to the first shown row while
    // selectedID keeps the chosen id. scan() then finds the scan holding the fallback row, which
    // is BTC's.
    model.setStatus(confirmed);
    EXPECT_EQ(names({model.selected()}), std::vector<std::string>{"b2"});
    EXPECT_EQ(model.selectedID(), "Stocks:AAPL|p2");
    ASSERT_NE(model.scan(*model.selected()), nullptr);
    EXPECT_EQ(model.scan(*model.selected())->asset->symbol, "BTC");

    model.setTimeframe(TechnicalTimeframe::weekly);
    model.setKind(TechnicalPatternKind::gartley);
    model.setMinimumQuality(90);
    model.setRecentOnly(true);
    // resetFilters clears kind, status, direction, category and recent-only, and returns the
    // minimum quality to 65. It keeps the weekly timeframe and the stored selection, so the list
    // becomes just p6, at quality 70.
    model.resetFilters();
    EXPECT_EQ(model.timeframe(), TechnicalTimeframe::weekly);
    EXPECT_EQ(model.selectedID(), "Stocks:AAPL|p2");
    EXPECT_FALSE(model.kind() || model.status() || model.direction() || model.category() || model.recentOnly());
    EXPECT_EQ(model.minimumQuality(), 65);
    EXPECT_EQ(names(model.filtered()), std::vector<std::string>{"p6"});
}

TEST(ChartPatternModel, LoadSkipsRepeatsAndRescansForcedOrInANewWeek) {
    test::application();
    std::atomic<int> calls{0};
    const auto inner = test::scanWith(kFormations);
    // The wrapper counts calls and forwards to the fixture scan, so only the number of real scans
    // differs between steps.
    ChartPatternModel model([&](const auto& assets, quorla::Date asOf, quorla::CancellationToken stop) {
        ++calls;
        return inner(assets, asOf, stop);
    });
    // 2024-03-06 is a Wednesday, so 2024-03-10 plus 86399 seconds (23:59:59 on the Sunday) falls
    // in the same Monday-based week and no scan runs. A forced load scans regardless, 2024-03-11
    // opens a new week, and a new revision scans even on the same day. scannedCount stays 3 after
    // the skipped loads, so the published scans survive them.
    const auto revision = QUuid::createUuid();
    const struct {
        const char* name;
        QUuid revision;
        bool force;
        quorla::Date asOf;
        int calls;
    } steps[] = {
        {"first load scans", revision, false, day("2024-03-06"), 1},
        {"same revision and week", revision, false, day("2024-03-10").addingSeconds(86399), 1},
        {"forced", revision, true, day("2024-03-10"), 2},
        {"Monday 00:00 UTC starts a new week", revision, false, day("2024-03-11"), 3},
        {"new revision", QUuid::createUuid(), false, day("2024-03-11"), 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        model.load(threeAssetList(), step.revision, step.force, step.asOf);
        ASSERT_TRUE(test::waitUntil([&] { return !model.busy(); }));
        EXPECT_EQ(calls.load(), step.calls);
        EXPECT_EQ(model.scannedCount(), 3);
    }
}

TEST(ChartPatternModel, NewerScanSupersedesARunningOneAndEmptiesTheListAtOnce) {
    test::application();
    std::promise<void> release;
    const auto gate = release.get_future().share();
    const auto inner = test::scanWith(kFormations);
    ChartPatternModel model([&](const auto& assets, quorla::Date asOf, quorla::CancellationToken stop) {
        if (asOf == day("2024-01-01")) gate.wait(); // the slow, superseded scan
        auto scans = inner(assets, asOf, stop);
        // Cutting the late scan down to one makes its publication visible through scannedCount.
        if (asOf == day("2024-01-01")) scans.resize(1);
        return scans;
    });
    model.load(threeAssetList(), QUuid::createUuid(), false, day("2024-03-21"));
    ASSERT_TRUE(test::waitUntil([&] { return !model.busy(); }));
    ASSERT_FALSE(model.filtered().empty());

    model.load(threeAssetList(), QUuid::createUuid(), false, day("2024-01-01"));
    // The new load empties scans, rows, selection and eligible count at once, before its own scan
    // has finished.
    EXPECT_TRUE(model.busy());
    EXPECT_TRUE(model.scans().empty());
    EXPECT_TRUE(model.filtered().empty());
    EXPECT_EQ(model.selected(), nullptr);
    EXPECT_EQ(model.eligibleCount(), 0);

    // This load starts while the 2024-01-01 scan is still blocked, and it completes first.
    model.load(threeAssetList(), QUuid::createUuid(), true, day("2024-03-21"));
    ASSERT_TRUE(test::waitUntil([&] { return !model.busy(); }));
    release.set_value();
    // A condition that never holds makes this a plain 200 ms run of the event loop. scannedCount
    // staying at 3, rather than the 1 scan the released load returns, shows its result was not
    // published.
    test::waitUntil([] { return false; }, 200); // the superseded outcome arrives and is dropped
    EXPECT_EQ(model.scannedCount(), 3);
    EXPECT_FALSE(model.busy());
}

TEST(ChartPatternModel, ThrowingScanIsReportedAndDoesNotBlockTheNextLoad) {
    quorla::test::TempDir root;
    test::application();
    std::atomic<int> calls{0};
    auto environment = test::testEnvironment(root);
    // The explicit return type is needed because the body only throws, and a deduced void return
    // could not serve as a scan function that returns scans.
    environment.chartPatternScan = [&](const auto&, quorla::Date, quorla::CancellationToken)
        -> std::vector<quorla::TechnicalAssetScan> {
        ++calls;
        throw std::runtime_error("disk on fire");
    };
    AppModel model(environment, threeAssets());
    const auto revision = model.assetRevision();
    model.technical().load(model.assetList(), revision, false, day("2024-03-06"));
    ASSERT_TRUE(test::waitUntil([&] { return !model.technical().busy(); }));
    EXPECT_EQ(model.error(), "Chart-pattern scan failed: disk on fire");
    EXPECT_TRUE(model.technical().scans().empty());
    // The same revision and day would be skipped after a success. The failed load counts as no
    // scan, so calls reaches 2.
    model.technical().load(model.assetList(), revision, false, day("2024-03-06"));
    ASSERT_TRUE(test::waitUntil([&] { return !model.technical().busy(); }));
    EXPECT_EQ(calls.load(), 2);
}

TEST(ChartPatternModel, ApplicationWatchlistReachesTheModelOnEveryScreen) {
    quorla::test::TempDir root;
    test::application();
    auto environment = test::testEnvironment(root);
    environment.chartPatternScan = test::scanWith(kFormations);
    AppModel model(environment, threeAssets());
    model.setScreen(Screen::confluence);
    model.technical().load(model.assetList(), model.assetRevision(), false, day("2024-03-21"));
    ASSERT_TRUE(test::waitUntil([&] { return !model.technical().busy(); }));
    EXPECT_EQ(model.technical().filtered().size(), 6u);
    // Starring on AppModel reaches the watchlist the technical model filters on, even though the
    // screen shown is confluence.
    model.toggleStar("Crypto:BTC");
    model.setOnlyWatchlist(true);
    EXPECT_EQ(names(model.technical().filtered()), (std::vector<std::string>{"b2", "b1"}));
    model.setOnlyWatchlist(false);
    EXPECT_EQ(model.technical().filtered().size(), 6u);
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps line endings as written, so the comparison with csvContents is byte for
    // byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Quotes in a symbol and a source, a comma, a missing scan, quality 65, a tiny lower level, absent dates.
std::unique_ptr<ChartPatternModel> csvModel() {
    auto awkward = makeAsset(AssetClass::stocks, "Q\"T", {1, 2, 3});
    awkward.source = "Yahoo, \"adjusted\"";
    const auto assets = std::make_shared<const std::vector<quorla::Asset>>(
        std::vector<quorla::Asset>{awkward, makeAsset(AssetClass::crypto, "BTC", {1, 2, 3})});
    auto model = std::make_unique<ChartPatternModel>([inner = test::scanWith({{"Q\"T", {{"a", confirmed, TechnicalDirection::bullish, 65}}},
                                                     {"BTC",
                                                      {{"b", forming, TechnicalDirection::bearish, 72.45, "2024-03-01"},
                                                       {"c", failed, TechnicalDirection::undecided, 99.96,
                                                        "2024-02-01"}}}})](
                                const auto& shared, quorla::Date asOf, quorla::CancellationToken stop) {
        auto scans = inner(shared, asOf, stop);
        // The orphan copies the first formation of the first scan, which belongs to Q"T. It is
        // then given the asset id "Stocks:GONE", which no asset in the list has.
        auto orphan = scans.front().patterns.front();
        orphan.id = "Stocks:GONE|x";
        orphan.assetID = "Stocks:GONE";
        scans.front().patterns.push_back(orphan);
        return scans;
    });
    model->load(assets, QUuid::createUuid(), false, day("2024-03-21"));
    EXPECT_TRUE(test::waitUntil([&] { return !model->busy(); }));
    return model;
}

TEST(ChartPatternCsv, MatchesTheGoldenFileInAnyLocale) {
    test::application();
    const auto golden = readFile(std::filesystem::path(ORVANEL_TEST_FIXTURES) / "chart-patterns" / "formations.csv");
    const auto owner = csvModel();
    auto& model = *owner;
    // readFile returns an empty string for a file it cannot open, so this keeps the comparison
    // from passing against nothing.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(model.csvContents(), golden);

    // A decimal-comma locale, as Qt on Linux adopts the desktop's: nothing changes.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The string setlocale returns may be overwritten by the next setlocale call, so it is copied
    // before switching. Both locales are restored before the assertion, so a failure cannot leave
    // them changed for later tests.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const auto german = model.csvContents();
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);
    EXPECT_EQ(german, golden);

    model.setSearch("no such asset");
    // With no rows the export is only the header: the golden text up to and including its first
    // newline.
    EXPECT_EQ(model.csvContents(), golden.substr(0, golden.find('\n') + 1));
}

TEST(ChartPatternCsv, ExportsWriteWhatIsShownAndReportFailures) {
    quorla::test::TempDir root;
    test::application();
    test::FakeChooser chooser;
    auto environment = test::testEnvironment(root);
    environment.fileChooser = &chooser;
    environment.chartPatternScan = test::scanWith(kFormations);
    AppModel model(environment, threeAssets());
    model.technical().load(model.assetList(), model.assetRevision(), false, day("2024-03-21"));
    ASSERT_TRUE(test::waitUntil([&] { return !model.technical().busy(); }));

    const auto target = root / "patterns.csv";
    // chooser.next is still empty, so the save panel cancels: the default name is recorded and
    // nothing is written.
    model.exportChartPatterns(); // cancelled
    EXPECT_EQ(chooser.lastDefaultName, "Orvanel-chart-patterns.csv");
    EXPECT_FALSE(std::filesystem::exists(target));

    chooser.next = target;
    model.technical().setCategory(AssetClass::crypto);
    // With crypto only, the file gets the two BTC rows, the same text csvContents returns.
    model.exportChartPatterns();
    EXPECT_EQ(readFile(target), model.technical().csvContents());
    EXPECT_FALSE(model.error());

    model.setScreen(Screen::chartPatterns);
    // On the chart-patterns screen, exportResults takes the same export path and reports the row
    // count, in the singular for one. At a minimum of 75, only b1 (80) is left of b2 and b1.
    model.exportResults();
    EXPECT_EQ(model.status(), "Exported 2 results");
    EXPECT_EQ(readFile(target), model.technical().csvContents());
    model.technical().setMinimumQuality(75);
    model.exportResults();
    EXPECT_EQ(model.status(), "Exported 1 result");

    // A target beneath a file cannot be written, not even by root: the reason reaches the alert and the
    // file written before stays as it was.
    const auto before = readFile(target);
    // target is now a regular file, so a path beneath it cannot be created. Clearing the category
    // changes what would be written, so an unchanged file shows that nothing was written.
    chooser.next = target / "patterns.csv";
    model.technical().setCategory(std::nullopt);
    model.exportChartPatterns();
    ASSERT_TRUE(model.error());
    EXPECT_FALSE(model.error()->empty());
    EXPECT_EQ(readFile(target), before);
}

} // namespace
} // namespace orvanel
