// The target query, peer eligibility and rankings of the cross-asset comparison.
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/CrossAssetPatterns.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace quorla {
namespace {

using test::day;

// A function-local static, built on first use and shared by every test in this file.
const std::vector<Asset>& dow() {
    static const auto pool = test::dowJones30();
    return pool;
}

// Precondition: symbol must be in the Dow pool, because the find result is dereferenced without a
// check.
const Asset& dowStock(const std::string& symbol) {
    return *std::find_if(dow().begin(), dow().end(), [&](const Asset& a) { return a.symbol == symbol; });
}

std::vector<Asset> dowStocks(std::initializer_list<const char*> symbols) {
    std::vector<Asset> assets;
    for (const char* symbol : symbols) assets.push_back(dowStock(symbol));
    return assets;
}

// One twelve-month lookback and three-month forecast library, shared by several tests, including
// the concurrent one.
const CrossAssetPatterns& dowLibrary() {
    static const CrossAssetPatterns library(dow(), Horizon::twelveMonths, Horizon::threeMonths);
    return library;
}

std::vector<std::string> ids(const std::vector<Match>& matches) {
    std::vector<std::string> result;
    for (const auto& match : matches) result.push_back(match.id());
    return result;
}

// True only when every field shows that no search ran: no matches, no query start or observed
// path, zero eligible windows, an empty agreement set and no estimate or weighted-estimate flag.
bool isEmptyResult(const PatternResult& result) {
    return result.matches.empty() && !result.queryStart && result.observedPath.empty() && result.eligibleWindows == 0 &&
           result.agreement.count() == 0 && !result.requiresWeightedEstimate && !result.estimate;
}

// With the last argument true, the two results agree in order and in each distance. With false,
// the legacy ranking stays the same while the risk-aware ranking for IBM changes.
TEST(CrossAssetComparison, ShapeOnlyGivesTwoIdenticalResults) {
    const auto [legacy, riskAware] = dowLibrary().comparison(dowStock("IBM"), MatchScope::allAssets, 20, true);
    EXPECT_EQ(ids(legacy.agreementMatches()), ids(riskAware.agreementMatches()));
    ASSERT_EQ(legacy.agreementMatches().size(), 20u);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(legacy.agreementMatches()[i].distance, riskAware.agreementMatches()[i].distance);

    const auto full = dowLibrary().comparison(dowStock("IBM"), MatchScope::allAssets, 20, false);
    EXPECT_EQ(ids(full.legacy.agreementMatches()), ids(legacy.agreementMatches()));
    EXPECT_NE(ids(full.riskAware.agreementMatches()), ids(legacy.agreementMatches()));
}

// A negative limit gives no display matches and an empty agreement set, but eligible windows are
// still counted. With a limit of 50, the agreement set still holds 20 entries and the display
// matches are its first three. Paths have 49 points starting at 1, similarity is 100/(distance+1),
// and riskScale stays within [0.5, 2].
TEST(CrossAssetComparison, PeerLimitAndResultShape) {
    const auto& target = dowStock("KO");
    const auto limited = dowLibrary().comparison(target, MatchScope::allAssets, -3, false);
    EXPECT_TRUE(limited.legacy.matches.empty());
    EXPECT_EQ(limited.legacy.agreement.count(), 0);
    EXPECT_GT(limited.legacy.eligibleWindows, 0);

    const auto [legacy, riskAware] = dowLibrary().comparison(target, MatchScope::allAssets, 50, false);
    for (const auto* result : {&legacy, &riskAware}) {
        EXPECT_EQ(result->eligibleWindows, limited.legacy.eligibleWindows);
        ASSERT_EQ(result->agreementMatches().size(), 20u);
        ASSERT_EQ(result->matches.size(), 3u);
        const auto all = ids(result->agreementMatches());
        EXPECT_EQ(ids(result->matches), std::vector(all.begin(), all.begin() + 3));
        EXPECT_EQ(result->agreement.requiredCount(), 20);
        EXPECT_FALSE(result->agreement.isWeighted());
        EXPECT_EQ(result->queryStart, day("1999-12-31"));
        EXPECT_EQ(result->observedPath.size(), 49u);
        EXPECT_EQ(result->observedPath.front(), 1);
        for (std::size_t i = 1; i < 20; ++i)
            EXPECT_LE(result->agreementMatches()[i - 1].distance, result->agreementMatches()[i].distance);
        for (const auto& match : result->agreementMatches()) {
            EXPECT_NE(match.symbol, "KO");
            EXPECT_LT(match.futureEnd, *result->queryStart);
            EXPECT_DOUBLE_EQ(match.similarity, 100 / (match.distance + 1));
            EXPECT_EQ(match.forwardPath.size(), 49u);
            EXPECT_EQ(match.forwardPath.front(), 1);
            EXPECT_EQ(match.historicalPath.front(), 1);
            EXPECT_GE(match.riskScale, 0.5);
            EXPECT_LE(match.riskScale, 2);
            EXPECT_FALSE(match.strictMetrics);
        }
    }
}

TEST(CrossAssetComparison, TargetWindowRules) {
    // Calendar-day bars of one Dow stock's closes, with one interval stretched inside the last year.
    const auto& source = dowStock("AA");
    const auto library = CrossAssetPatterns(dowStocks({"IBM", "KO"}), Horizon::threeMonths, Horizon::threeMonths);
    for (const double extraDays : {9.0, 10.0}) {
        auto target = test::makeAsset("T", std::vector(source.bars.end() - 300, source.bars.end()));
        // Dates are rewritten as consecutive calendar days: i = 299 lands one day before
        // 2001-01-02 and i = 0 lands 300 days before it.
        for (std::size_t i = 0; i < target.bars.size(); ++i) target.bars[i].date = day("2001-01-02").addingSeconds((i - 300.0) * 86400);
        // Shifting bars 250 onward makes the gap between bars 249 and 250 equal to 1 + extraDays
        // days. That is 10 days for 9.0 and 11 days for 10.0, and it lies inside the last 50 bars,
        // within the three-month query window.
        for (std::size_t i = 250; i < target.bars.size(); ++i) target.bars[i].date = target.bars[i].date.addingSeconds(extraDays * 86400);
        const auto result = library.comparison(target, MatchScope::allAssets, 20, false);
        if (extraDays == 9.0) EXPECT_TRUE(result.legacy.queryStart) << "a 10-day interval is searched";
        else EXPECT_TRUE(isEmptyResult(result.legacy) && isEmptyResult(result.riskAware)) << "an 11-day interval is not";
    }

    // Thirty bars are too few for a query. A zero close at bar 280 lies inside the query window. A
    // crypto asset named USDC is refused even with AA's full history.
    auto tooShort = test::makeAsset("T", std::vector(source.bars.end() - 30, source.bars.end()));
    EXPECT_TRUE(isEmptyResult(library.comparison(tooShort, MatchScope::allAssets, 20, false).legacy));
    auto zeroClose = test::makeAsset("T", std::vector(source.bars.end() - 300, source.bars.end()));
    zeroClose.bars[280].close = 0;
    EXPECT_TRUE(isEmptyResult(library.comparison(zeroClose, MatchScope::allAssets, 20, false).legacy));
    auto stablecoin = test::makeAsset("USDC", source.bars, AssetClass::crypto);
    EXPECT_TRUE(isEmptyResult(library.comparison(stablecoin, MatchScope::allAssets, 20, false).legacy));
}

// The duplicate IBM has a different symbol, source and provider symbol, and it is inserted both
// before and after the real IBM. The pool AA, IBM, copy, KO and XOM with AA as target gives three
// matches, so exactly one of the two IBM series is used.
TEST(CrossAssetComparison, OneInstrumentOneWindowAndNeverItself) {
    auto copy = dowStock("IBM");
    copy.symbol = "IBM2";
    copy.source = "Other";
    copy.providerSymbol = "ibm";
    for (const bool copyFirst : {false, true}) {
        auto pool = dowStocks({"AA", "KO", "XOM"});
        pool.insert(pool.begin() + 1, copyFirst ? copy : dowStock("IBM"));
        pool.insert(pool.begin() + 2, copyFirst ? dowStock("IBM") : copy);
        const CrossAssetPatterns library(pool, Horizon::twelveMonths, Horizon::threeMonths);

        const auto result = library.comparison(dowStock("AA"), MatchScope::allAssets, 20, false);
        ASSERT_EQ(result.legacy.agreementMatches().size(), 3u);
        const auto ibm = std::count_if(result.legacy.agreementMatches().begin(), result.legacy.agreementMatches().end(),
                                       [](const Match& m) { return m.symbol.starts_with("IBM"); });
        EXPECT_EQ(ibm, 1);
        // Equal distances: the copy earlier in the library wins.
        for (const auto& match : result.legacy.agreementMatches()) {
            if (match.symbol.starts_with("IBM")) {
                EXPECT_EQ(match.symbol, copyFirst ? "IBM2" : "IBM");
            }
        }

        // Querying either IBM series must return neither of them, so the duplicate is treated as
        // the target itself.
        for (const auto& target : {dowStock("IBM"), copy}) {
            const auto own = library.comparison(target, MatchScope::allAssets, 20, false);
            for (const auto& match : own.legacy.agreementMatches()) EXPECT_FALSE(match.symbol.starts_with("IBM"));
        }
    }
}

TEST(CrossAssetComparison, OutcomesMustEndBeforeTheTargetWindowStarts) {
    const auto peer = test::makeAsset("P", test::dailyBars(day("2010-01-01"), 500, [](std::size_t i) { return test::wave(i, 1); }));
    const CrossAssetPatterns library({peer}, Horizon::threeMonths, Horizon::threeMonths);
    const auto& history = library.histories().front();
    // Takes a candidate from index 10 onward whose outcome falls on day 28 or earlier of its
    // month.
    const auto chosen = std::find_if(history.candidates.begin() + 10, history.candidates.end(), [&](const auto& c) {
        return Dates::string(peer.bars[c.future].date).substr(8) <= "28";
    });
    ASSERT_NE(chosen, history.candidates.end());
    const auto position = static_cast<std::size_t>(chosen - history.candidates.begin());
    const Date outcome = peer.bars[chosen->future].date;

    // A target whose three-month window starts on the outcome day, then one day after it.
    for (const double shift : {0.0, 86400.0}) {
        const Date first = outcome.addingSeconds(shift);
        const Date last = Dates::month(first, 3);
        // Three months of daily bars plus 40 more, ending at last, so the target's three-month
        // window starts exactly on first.
        const auto count = static_cast<std::size_t>(last.secondsSince(first) / 86400) + 40;
        const auto target = test::makeAsset(
            "T", test::dailyBars(last.addingSeconds(-(count - 1.0) * 86400), count, [](std::size_t i) { return test::wave(i, 3); }));
        const auto query = library.targetQuery(target);
        ASSERT_TRUE(query);
        ASSERT_EQ(query->queryStart, first);
        std::vector<double> buffer;
        const auto dots = library.eligibleDots(history, *query, buffer);
        // A window starting on the outcome day excludes that candidate, leaving position
        // candidates. Starting one day later admits it as well.
        EXPECT_EQ(dots.size(), shift == 0 ? position : position + 1);
        // The dots must equal explicit products with the first matrix rows, so the eligible
        // candidates form a prefix of the history.
        for (std::size_t k = 0; k < dots.size(); ++k) {
            double dot = 0;
            for (std::size_t j = 0; j < 49; ++j) dot += history.matrix[k * 49 + j] * query->query[j];
            EXPECT_NEAR(dots[k], dot, 1e-9);
        }
    }
}

TEST(CrossAssetComparison, WindowsStartingMoreThanAHundredYearsBackAreIgnored) {
    const auto old = [](const char* symbol, const char* first) {
        return test::makeAsset(symbol, test::dailyBars(day(first), 700, [](std::size_t i) { return test::wave(i, 2); }));
    };
    // The target runs 400 days from 2016-01-01, so its hundred-year cutoff falls in early 1917.
    const auto target = test::makeAsset("T", test::dailyBars(day("2016-01-01"), 400, [](std::size_t i) { return test::wave(i, 1); }));
    const CrossAssetPatterns library({old("ANCIENT", "1912-01-01"), old("OLD", "1916-06-01")}, Horizon::threeMonths,
                                     Horizon::threeMonths);
    const auto earliest = Dates::month(target.bars.back().date, -1200);
    std::int64_t counted = 0;
    // OLD's 700 daily bars from mid-1916 straddle the cutoff. The assertion below requires some of
    // its candidates to start before it. ANCIENT's bars from 1912 are expected to contribute
    // nothing.
    for (const auto& c : library.histories()[1].candidates) counted += library.histories()[1].asset->bars[c.start].date >= earliest;
    ASSERT_LT(counted, static_cast<std::int64_t>(library.histories()[1].candidates.size()));
    const auto result = library.comparison(target, MatchScope::allAssets, 20, false).legacy;
    EXPECT_EQ(result.eligibleWindows, counted);
    ASSERT_EQ(result.agreementMatches().size(), 1u);
    EXPECT_EQ(result.agreementMatches()[0].symbol, "OLD");
    EXPECT_GE(result.agreementMatches()[0].start, earliest);
}

// IBM is the only demo asset. KO is renamed KOIN and, like XOM, marked crypto. A demo target
// matches only demo assets, and a regular target matches every asset that is not a demo.
// sameCategory with a crypto target keeps the crypto assets.
TEST(CrossAssetComparison, DemoAndCategoryScopes) {
    auto pool = dowStocks({"AA", "IBM", "KO", "XOM"});
    pool[1].isDemo = true;
    pool[2].category = AssetClass::crypto;
    pool[2].symbol = "KOIN";
    pool[3].category = AssetClass::crypto;
    const CrossAssetPatterns library(pool, Horizon::twelveMonths, Horizon::threeMonths);
    const auto symbols = [&](const Asset& target, MatchScope scope) {
        std::vector<std::string> found;
        const auto result = library.comparison(target, scope, 20, true);
        for (const auto& match : result.legacy.agreementMatches()) found.push_back(match.symbol);
        std::sort(found.begin(), found.end());
        return found;
    };
    auto demo = dowStock("MSFT");
    demo.isDemo = true;
    EXPECT_EQ(symbols(demo, MatchScope::allAssets), std::vector<std::string>{"IBM"});
    EXPECT_EQ(symbols(dowStock("MSFT"), MatchScope::allAssets), (std::vector<std::string>{"AA", "KOIN", "XOM"}));
    auto crypto = dowStock("MSFT");
    crypto.category = AssetClass::crypto;
    EXPECT_EQ(symbols(crypto, MatchScope::sameCategory), (std::vector<std::string>{"KOIN", "XOM"}));
}

TEST(CrossAssetComparison, RiskAwareScoreAndRiskScale) {
    // Worked score: 0.2 + 0.15·ln(e^0.5)^2 = 0.2 + 0.0375, plus 0.05·(1.5−0.5)^2 = 0.05, plus
    // 0.05·0 = 0, giving 0.2875.
    const CrossAssetPatterns::Risk target{std::exp(0.5) * 0.2, 1.5, 0.3};
    const CrossAssetPatterns::Risk candidate{0.2, 0.5, 0.3};
    const double score = CrossAssetPatterns::riskAwareScore(0.2, target, candidate);
    EXPECT_NEAR(score, 0.2875, 1e-15);
    EXPECT_EQ(CrossAssetPatterns::shapeDistance(49, 49, 49), 0); // identical shapes
    EXPECT_EQ(CrossAssetPatterns::shapeDistance(49, 49, 49 + 1e-12), 0); // rounding below zero

    const auto& history = dowLibrary().histories().front();
    auto query = *dowLibrary().targetQuery(dowStock("KO"));
    auto candidate0 = history.candidates.front();
    const struct {
        double ratio, riskScale;
    } cases[] = {{4, 2}, {0.25, 0.5}, {1.5, 1.5}};
    for (const auto& c : cases) {
        query.risk.annual = candidate0.risk.annual * c.ratio;
        const auto match = dowLibrary().makeMatch(history, candidate0, std::sqrt(score), query, std::nullopt);
        EXPECT_DOUBLE_EQ(match.riskScale, c.riskScale);
        // sqrt(0.2875) ≈ 0.53619, and 100/1.53619 ≈ 65.096. Distance and similarity do not depend
        // on the ratio.
        EXPECT_NEAR(match.distance, 0.53619, 1e-5);
        EXPECT_NEAR(match.similarity, 65.096, 1e-3);
        EXPECT_EQ(match.assetID, history.asset->id());
        EXPECT_EQ(match.end, history.asset->bars[candidate0.end].date);
    }
}

TEST(CrossAssetComparison, ConcurrentQueriesOfOneLibraryAgreeWithSequentialOnes) {
    const char* symbols[] = {"AA", "GE", "IBM", "KO", "MO", "T", "WMT", "XOM"};
    std::vector<std::vector<std::string>> sequential, concurrent(std::size(symbols));
    for (const char* symbol : symbols)
        sequential.push_back(ids(dowLibrary().comparison(dowStock(symbol), MatchScope::allAssets, 20, false).riskAware.agreementMatches()));
    {
        std::vector<std::jthread> workers;
        // Worker w handles the symbols whose index equals w modulo 4. The jthreads join when the
        // block ends, before the comparison below.
        for (std::size_t w = 0; w < 4; ++w)
            workers.emplace_back([&, w] {
                for (std::size_t i = w; i < std::size(symbols); i += 4)
                    concurrent[i] = ids(dowLibrary().comparison(dowStock(symbols[i]), MatchScope::allAssets, 20, false).riskAware.agreementMatches());
            });
    }
    EXPECT_EQ(concurrent, sequential);
}

TEST(CrossAssetComparison, CancelledSearchReturnsEmptyResults) {
    std::stop_source stop;
    // The stop is requested before the call, so both results must come back empty.
    stop.request_stop();
    const auto result = dowLibrary().comparison(dowStock("KO"), MatchScope::allAssets, 20, false, stop.get_token());
    EXPECT_TRUE(isEmptyResult(result.legacy));
    EXPECT_TRUE(isEmptyResult(result.riskAware));
}

TEST(CrossAssetComparison, MatchPackagesAnEstimate) {
    // A crypto asset named USDT, using KO's bars, is refused. It is flagged as needing a weighted
    // estimate and has no projection.
    const auto stablecoin = test::makeAsset("USDT", dowStock("KO").bars, AssetClass::crypto);
    const auto refused = dowLibrary().match(stablecoin, MatchScope::allAssets, std::nullopt);
    EXPECT_TRUE(refused.requiresWeightedEstimate);
    EXPECT_FALSE(refused.projection());

    const auto [legacy, riskAware] = dowLibrary().comparison(dowStock("KO"), MatchScope::allAssets, 20, false);
    // An explicit legacy policy reproduces the legacy matches, and its projection equals legacy's
    // raw projection.
    const auto plain = dowLibrary().match(dowStock("KO"), MatchScope::allAssets, PatternPolicy("legacy", 1, "zero", "t"));
    EXPECT_EQ(ids(plain.matches), ids(legacy.matches));
    ASSERT_TRUE(plain.estimate);
    EXPECT_EQ(plain.estimate->label, "Original analog mean");
    EXPECT_NEAR(*plain.projection(), *legacy.rawProjection(), 1e-14);

    // No weighted policy ships, so without a policy the current plain one (the risk fallback) applies.
    const auto fallback = dowLibrary().match(dowStock("KO"), MatchScope::allAssets, std::nullopt);
    EXPECT_EQ(ids(fallback.matches), ids(riskAware.matches));
    ASSERT_TRUE(fallback.estimate);
    EXPECT_EQ(fallback.estimate->label, "Calibrated pattern estimate");
}

} // namespace
} // namespace quorla
