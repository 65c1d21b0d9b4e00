/*
 * Tests relative-strength rank tables and their stored history. Results are built either with
 * given stored strengths or with strengths that ScreeningEngine::strength measures from generated
 * daily bars. RelativeStrengthRankings turns them into rank tables per scope and period, snapshots
 * for one day, or a history rebuilt from the bars. RelativeStrengthRankHistory finds earlier
 * tables to compute rank movement, and its JSON forms are checked for round trips and for rejected
 * input.
 */
#include "Screening/RelativeStrengthRankings.hpp"
#include "Screening/ScreeningMeasures.hpp"
#include "Store/Dates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace quorla {
namespace {

constexpr double kDay = 86400;
// Fixed latest day, so the expected day keys stay stable.
const Date kLatest = Dates::parse("2024-03-15").value();

// Generates one bar per calendar day, from first through last, compounding by growth each day:
// 100, 100.1, 100.2001… with the default 0.001.
std::vector<PriceBar> dailyBars(Date first, Date last, double growth = 0.001, double start = 100) {
    std::vector<PriceBar> bars;
    for (Date day = first; day <= last; day = day.addingSeconds(kDay)) {
        bars.push_back(PriceBar{day, start});
        start *= 1 + growth;
    }
    return bars;
}

// Wraps a stored strength map in a result whose pattern is empty; the strengths are used as given
// and are not recomputed from the bars.
ScreenResult result(AssetClass category, const std::string& symbol, std::map<StrengthPeriod, double> strength,
                    std::vector<PriceBar> bars = {}) {
    return ScreenResult(Asset(symbol, symbol, category, "USD", std::move(bars), "test", "none", false), PatternResult{},
                        std::nullopt, std::move(strength));
}

// Stored strengths measured from the bars, as a screen would store them.
ScreenResult measured(AssetClass category, const std::string& symbol, std::vector<PriceBar> bars) {
    std::map<StrengthPeriod, double> strength;
    // Periods that strength cannot measure from these bars are left out of the map, just as a
    // missing stored value would be.
    for (const auto period : kAllStrengthPeriods)
        if (const auto value = ScreeningEngine::strength(bars, period)) strength.emplace(period, *value);
    return result(category, symbol, std::move(strength), std::move(bars));
}

TEST(RelativeStrengthRanks, OrderTiesAndSkippedValues) {
    const auto week = StrengthPeriod::week;
    const std::vector<ScreenResult> results{
        result(AssetClass::stocks, "X", {{week, 0.05}}),
        result(AssetClass::commodities, "X", {{week, 0.05}}),
        result(AssetClass::crypto, "NAN", {{week, std::nan("")}}),
        result(AssetClass::crypto, "INF", {{week, INFINITY}}),
        result(AssetClass::crypto, "NONE", {{StrengthPeriod::day, 0.5}}),
        result(AssetClass::indexes, "DOWN", {{week, -0.30}}),
        result(AssetClass::crypto, "UP", {{week, 0.20}}),
        result(AssetClass::crypto, "SMALL", {{week, 0.01}}),
    };
    // Ranks run from strongest to weakest across all scopes with ids of the form Class:symbol, and
    // NaN, infinite and missing values take no rank. The two X entries tie at 0.05 and fall in id
    // order, so Commodities:X comes before Stocks:X.
    EXPECT_EQ(RelativeStrengthRankings::ranks(results, week, std::nullopt),
              (RankTable{{"Crypto:UP", 1}, {"Commodities:X", 2}, {"Stocks:X", 3}, {"Crypto:SMALL", 4}, {"Indexes:DOWN", 5}}));
    // A scope keeps only its own class and renumbers from 1.
    EXPECT_EQ(RelativeStrengthRankings::ranks(results, week, AssetClass::crypto),
              (RankTable{{"Crypto:UP", 1}, {"Crypto:SMALL", 2}}));
    EXPECT_TRUE(RelativeStrengthRankings::ranks({}, week, std::nullopt).empty());

    // The same id twice keeps its later, weaker position; its earlier number goes to nobody.
    const std::vector<ScreenResult> twice{result(AssetClass::stocks, "A", {{week, 0.3}}),
                                          result(AssetClass::stocks, "B", {{week, 0.2}}),
                                          result(AssetClass::stocks, "A", {{week, 0.1}})};
    // A ranks 1 and then 3, and the later entry overwrites the earlier one in the table, so rank 1
    // is missing.
    EXPECT_EQ(RelativeStrengthRankings::ranks(twice, week, std::nullopt), (RankTable{{"Stocks:A", 3}, {"Stocks:B", 2}}));
}

TEST(RelativeStrengthRanks, SnapshotsCoverEveryScopeAndPeriod) {
    // With no results there is still one empty snapshot for each of five scopes and five periods.
    const auto empty = RelativeStrengthRankings::snapshots({}, kLatest);
    ASSERT_EQ(empty.size(), 25u);
    // Snapshots are grouped by scope, with five periods each, so index 5 starts Indexes, index 10
    // starts Crypto and the last group is All assets.
    EXPECT_EQ(empty.front().scope, "Stocks");
    EXPECT_EQ(empty[5].scope, "Indexes");
    EXPECT_EQ(empty.back().scope, "All assets");
    EXPECT_EQ(empty.back().period, StrengthPeriod::halfYear);
    EXPECT_EQ(empty[1].period, StrengthPeriod::week);
    for (const auto& snapshot : empty) {
        // The day key is the latest date as YYYY-MM-DD.
        EXPECT_EQ(snapshot.day, "2024-03-15");
        EXPECT_TRUE(snapshot.ranks.empty());
    }
    // Bars that end long before the others do not matter: the stored strength ranks.
    const std::vector<ScreenResult> results{
        result(AssetClass::crypto, "OLD", {{StrengthPeriod::day, 0.1}}, dailyBars(kLatest.addingSeconds(-400 * kDay), kLatest.addingSeconds(-300 * kDay))),
        result(AssetClass::crypto, "NEW", {{StrengthPeriod::day, 0.05}}, dailyBars(kLatest.addingSeconds(-10 * kDay), kLatest))};
    const auto snapshots = RelativeStrengthRankings::snapshots(results, kLatest);
    EXPECT_EQ(snapshots[10].scope, "Crypto");
    // OLD's higher stored strength ranks it first, even though its bars ended 300 days earlier.
    EXPECT_EQ(snapshots[10].ranks, (RankTable{{"Crypto:OLD", 1}, {"Crypto:NEW", 2}}));
}

// Kiritimati is at UTC+14 and Los Angeles is behind UTC, so any use of local time would move one
// of these instants onto another day.
TEST(RelativeStrengthRanks, DayKeysAreUtcWhateverTheZone) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    for (const char* zone : {"Pacific/Kiritimati", "America/Los_Angeles"}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(RelativeStrengthRankHistory::day(kLatest), "2024-03-15") << zone;
        // The last second of the UTC day still maps to that day.
        EXPECT_EQ(RelativeStrengthRankHistory::day(kLatest.addingSeconds(kDay - 1)), "2024-03-15") << zone;
    }
    // Restores the TZ it found, or unsets it, so later tests see the same zone.
    if (saved) setenv("TZ", previous.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(RelativeStrengthRanks, JsonForms) {
    const RelativeStrengthRankSnapshot snapshot{"2024-03-15", "All assets", StrengthPeriod::quarter,
                                                {{"Stocks:A", 1}, {"Crypto:B", 2}}};
    const Json json = snapshot;
    // A period is written as a number, 90 for a quarter, and the ranks as an object keyed by id.
    EXPECT_EQ(json["period"], 90);
    EXPECT_EQ(json["ranks"]["Crypto:B"], 2);
    EXPECT_EQ(json.get<RelativeStrengthRankSnapshot>(), snapshot);
    auto noRanks = json;
    noRanks.erase("ranks");
    // A missing ranks field fails, and so does a period number that names no StrengthPeriod, such
    // as 14.
    EXPECT_ANY_THROW(noRanks.get<RelativeStrengthRankSnapshot>());
    auto badPeriod = json;
    badPeriod["period"] = 14;
    EXPECT_ANY_THROW(badPeriod.get<RelativeStrengthRankSnapshot>());
    auto extra = json;
    extra["note"] = "ignored";
    // Unknown keys are ignored on reading.
    EXPECT_EQ(extra.get<RelativeStrengthRankSnapshot>(), snapshot);

    const RelativeStrengthRankHistory history{{snapshot, {"2024-03-14", "Stocks", StrengthPeriod::day, {}}}};
    EXPECT_EQ(Json(history).get<RelativeStrengthRankHistory>(), history);
    // A history needs its own field, so an empty object fails.
    EXPECT_ANY_THROW(Json::object().get<RelativeStrengthRankHistory>());
}

TEST(RelativeStrengthHistory, ReconstructsEarlierTablesFromTheBars) {
    const Date first = kLatest.addingSeconds(-300 * kDay);
    // Builds daily bars that stop gapDays + 1 days before kLatest, followed by one flat bar on
    // kLatest; with gapDays 3 the last daily bar is dated 2024-03-11.
    auto gapped = [&](double gapDays, double growth) {
        auto bars = dailyBars(first, kLatest.addingSeconds(-(gapDays + 1) * kDay), growth);
        bars.push_back(PriceBar{kLatest, bars.back().close});
        return bars;
    };
    const std::vector<ScreenResult> results{
        measured(AssetClass::stocks, "STEADY", dailyBars(first, kLatest, 0.001)),
        measured(AssetClass::stocks, "GAP3", gapped(3, 0.002)),
        measured(AssetClass::crypto, "GAP3", gapped(3, 0.003)),
        measured(AssetClass::stocks, "GAP8", gapped(8, 0.004)),
        measured(AssetClass::stocks, "YOUNG", dailyBars(kLatest.addingSeconds(-3 * kDay), kLatest, 0.01)),
        measured(AssetClass::commodities, "STEADY", dailyBars(first, kLatest, 0.001)),
        result(AssetClass::indexes, "NOBARS", {{StrengthPeriod::day, 0.5}}),
    };
    const auto history = RelativeStrengthRankings::reconstructedHistory(results);
    // Stocks, Crypto, Commodities and All assets; the index scope has no bars.
    ASSERT_EQ(history.snapshots.size(), 80u);
    EXPECT_EQ(history.snapshots[0].scope, "Stocks");
    EXPECT_EQ(history.snapshots[20].scope, "Crypto");
    EXPECT_EQ(history.snapshots[79].scope, "All assets");

    // Returns the first table matching scope, day and period, and records a failure if none
    // exists.
    const auto table = [&](const char* scope, const char* day, StrengthPeriod period) {
        for (const auto& snapshot : history.snapshots)
            if (snapshot.scope == scope && snapshot.day == day && snapshot.period == period) return snapshot.ranks;
        ADD_FAILURE() << scope << " " << day;
        return RankTable{};
    };
    // The latest tables are the current rank tables.
    for (const auto period : kAllStrengthPeriods) {
        // On the latest day the rebuilt tables must equal the ones built from the stored
        // strengths.
        EXPECT_EQ(table("All assets", "2024-03-15", period), RelativeStrengthRankings::ranks(results, period, std::nullopt));
        EXPECT_EQ(table("Stocks", "2024-03-15", period), RelativeStrengthRankings::ranks(results, period, AssetClass::stocks));
    }
    // A day earlier: the crypto bar three days old is too old, the stock one is not, the eight-day one is;
    // the young stock started too late for a week's return. Equal strengths fall in id order.
    EXPECT_EQ(table("All assets", "2024-03-14", StrengthPeriod::week),
              (RankTable{{"Stocks:GAP3", 1}, {"Commodities:STEADY", 2}, {"Stocks:STEADY", 3}}));
    // On 2024-03-08 GAP8's last daily bar is two days old and still counts, and the three stocks
    // rank by growth: 0.004, 0.002, 0.001.
    EXPECT_EQ(table("Stocks", "2024-03-08", StrengthPeriod::day),
              (RankTable{{"Stocks:GAP8", 1}, {"Stocks:GAP3", 2}, {"Stocks:STEADY", 3}}));
    // A month back only the crypto GAP3 exists in that scope, since every other crypto-scoped
    // result is missing.
    EXPECT_EQ(table("Crypto", "2024-02-15", StrengthPeriod::month), (RankTable{{"Crypto:GAP3", 1}}));
    // On 2024-03-14 the crypto GAP3 bar is three days old, which is too old for crypto, so its
    // table is empty.
    EXPECT_TRUE(table("Crypto", "2024-03-14", StrengthPeriod::day).empty());

    EXPECT_TRUE(RelativeStrengthRankings::reconstructedHistory({}).snapshots.empty());
}

TEST(RelativeStrengthHistory, Movement) {
    const auto all = std::string(RelativeStrengthRankHistory::allAssetsScope);
    const auto week = StrengthPeriod::week;
    // The entries are out of order and include two tables for 2024-03-14, plus tables for another
    // scope and another period, to test which table the lookup picks.
    const RelativeStrengthRankHistory history{{
        {"2024-03-15", all, week, {{"A", 2}}},
        {"2024-03-14", all, week, {{"A", 5}}},
        {"2024-03-14", all, week, {{"A", 9}}},
        {"2024-03-12", all, week, {{"A", 7}}},
        {"2024-03-14", "Stocks", week, {{"A", 1}}},
        {"2024-03-14", all, StrengthPeriod::day, {{"A", 1}}},
        {"2024-02-10", all, week, {{"A", 4}}},
    }};
    struct Case {
        const char* name;
        const char* asOf;
        RankChangePeriod change;
        const char* id;
        std::optional<int> previous;
        const char* comparisonDay;
    };
    const Case cases[] = {
        {"exact comparison day, first of that day", "2024-03-15", RankChangePeriod::day, "A", 5, "2024-03-14"},
        {"older table serves", "2024-03-13", RankChangePeriod::day, "A", 7, "2024-03-12"},
        {"week back", "2024-03-20", RankChangePeriod::week, "A", 7, "2024-03-13"},
        {"month back", "2024-03-15", RankChangePeriod::month, "A", 4, "2024-02-15"},
        {"nothing early enough", "2024-02-10", RankChangePeriod::day, "A", std::nullopt, "2024-02-09"},
        {"asset not in the table", "2024-03-15", RankChangePeriod::day, "B", std::nullopt, "2024-03-14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The as-of instant is one hour into the day, so the comparison day comes from the date
        // and not the time. Cases like 2024-03-13 and 2024-03-20 show that a missing comparison
        // day is served by the nearest earlier table, 2024-03-12, and that when a day has two
        // tables the first is used.
        const auto movement = history.movement(c.id, 2, all, week, c.change, Dates::parse(c.asOf).value().addingSeconds(3600));
        EXPECT_EQ(movement.currentRank, 2);
        EXPECT_EQ(movement.previousRank, c.previous);
        EXPECT_EQ(movement.comparisonDay, c.comparisonDay);
    }
    // delta is previous minus current, so moving from 5 to 2 gives +3, and a higher place is
    // positive.
    EXPECT_EQ(history.movement("A", 2, all, week, RankChangePeriod::day, kLatest).delta(), 3);
    EXPECT_EQ((RelativeStrengthRankMovement{5, 2}.delta()), -3);
    const auto none = RelativeStrengthRankHistory{}.movement("A", 4, all, week, RankChangePeriod::week, kLatest);
    // With no history the comparison day is still reported, a week before 2024-03-15, but there is
    // no previous rank.
    EXPECT_EQ(none, (RelativeStrengthRankMovement{4, std::nullopt, "2024-03-08"}));
    // No previous rank gives no delta.
    EXPECT_FALSE(none.delta());
}

} // namespace
} // namespace quorla
