/*
 * Tests the shipped chart-pattern evidence resource and the replay summary behind it. The built
 * evidence tool is rerun through std::system with the shipped file's own dates, minimum quality
 * and generation time. It reads once from the seed database and once from the market fixture plus
 * the series CSV. Both runs are compared against the resource. Further tests check the loader's
 * version and field rules and its first-match metric lookup. They also check how
 * TechnicalPatternReplay::summarize groups outcomes and derives its rates.
 */
#include "ChartPatterns/ChartPatternEvidence.hpp"
#include "ChartPatterns/TechnicalPatternReplay.hpp"
#include "Store/Dates.hpp"
#include "Support/DoubleFormat.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorla {
namespace {

// The source-tree file that the byte comparison checks; the loaded copy under test in the first
// test is ChartPatternEvidence::bundled, which the build places.
const std::filesystem::path kShipped = test::sourceDirectory() / "QuorlaCore/resources/chart-pattern-evidence.json";

// The shipped resource is produced by the evidence tool from the seed database; the same input and settings
// must give the same bytes.
const std::filesystem::path kSeries = test::sourceDirectory() / "tools/chart-pattern-evidence/series.csv";
// The seed database that the build makes from the project's real series.
const std::filesystem::path kSeed = test::buildDirectory() / "resources/app/seed-history.sqlite";

// Runs the evidence tool with the shipped file's settings over the given input options.
std::string regenerated(const ChartPatternEvidence& shipped, const std::string& input, const test::TempDir& dir) {
    // The output goes into the test's temporary directory, so nothing in the source tree is
    // touched.
    const auto output = dir / "evidence.json";
    // Passing the shipped generation time makes the regenerated timestamp, and so the bytes,
    // match. Standard output is discarded, so the command needs a POSIX shell.
    const std::string command =
        (test::buildDirectory() / "bin/chart-pattern-evidence").string() + " " + input + " --start " +
        Dates::string(shipped.start) + " --end " + Dates::string(shipped.end) + " --minimum-quality " +
        formatDouble(shipped.minimumQuality) + " --generated-at " +
        formatDouble(shipped.generatedAt.secondsSinceReferenceDate) + " --output " + output.string() + " > /dev/null";
    // A nonzero exit fails the test but still returns whatever file exists, so the later
    // comparison reports too.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return test::readFile(output);
}

TEST(ChartPatternEvidence, ShippedResourceRegeneratesByteForByteAndLoads) {
    const auto shipped = ChartPatternEvidence::load(kShipped);
    ASSERT_TRUE(shipped);

    test::TempDir dir;
    EXPECT_EQ(regenerated(*shipped, "--database " + kSeed.string(), dir), test::readFile(kShipped))
        << "the detector or the seed data changed: regenerate the resource as tools/chart-pattern-evidence says";

    // The build copies the resource where the core looks for it.
    const auto& bundled = ChartPatternEvidence::bundled();
    ASSERT_TRUE(bundled);
    EXPECT_EQ(bundled->version, "chart-patterns-3");
    EXPECT_EQ(bundled->universeCount, shipped->universeCount);
    EXPECT_EQ(bundled->metrics.size(), shipped->metrics.size());
    // At least the daily double-bottom metric must be present in the bundled copy.
    EXPECT_TRUE(bundled->metric(TechnicalPatternKind::doubleBottom, TechnicalTimeframe::daily));
}

TEST(ChartPatternEvidence, ToolReadsTheSameHistoriesFromTheRealSeries) {
    const auto shipped = ChartPatternEvidence::load(kShipped);
    ASSERT_TRUE(shipped);
    test::TempDir dir;
    const std::string input = "--market " + test::fixturePath("market").string() + " --series " + kSeries.string();
    // Only this run parses the tool's output as JSON, since its bytes may differ from the database
    // run.
    const auto fromSeries = Json::parse(regenerated(*shipped, input, dir)).get<ChartPatternEvidence>();
    EXPECT_EQ(fromSeries.universeCount, shipped->universeCount);
    ASSERT_EQ(fromSeries.metrics.size(), shipped->metrics.size());
    for (std::size_t k = 0; k < shipped->metrics.size(); ++k) {
        const auto& a = fromSeries.metrics[k];
        const auto& b = shipped->metrics[k];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.timeframe, b.timeframe);
        EXPECT_EQ(a.sampleCount, b.sampleCount);
        EXPECT_EQ(a.assetCount, b.assetCount);
        // Hit rates are ratios of counts, so unlike means they are compared exactly.
        EXPECT_DOUBLE_EQ(a.directionalHitRate, b.directionalHitRate);
        // The database lists assets in id order, the series list in its own, so sums run in another order.
        EXPECT_NEAR(a.meanLongReturn, b.meanLongReturn, 1e-12);
    }
}

TEST(ChartPatternEvidence, OnlyThisDetectorVersionLoadsAndTheFirstMatchingMetricWins) {
    test::TempDir dir;
    // A minimal document with the current version string and an empty metric list, filled just
    // below.
    ChartPatternEvidence evidence{"chart-patterns-3", Date{1}, Date{2}, Date{3}, 1, 65, {}, "limits"};
    TechnicalEvidenceMetric first{TechnicalPatternKind::bullFlag, TechnicalTimeframe::weekly, 3, 1};
    TechnicalEvidenceMetric second = first;
    second.sampleCount = 9;
    // Two metrics share kind and timeframe and differ only in sample count, so the lookup result
    // shows which one wins.
    evidence.metrics = {first, second};

    test::writeFile(dir / "current.json", OrderedJson(evidence).dump());
    const auto loaded = ChartPatternEvidence::load(dir / "current.json");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->metric(TechnicalPatternKind::bullFlag, TechnicalTimeframe::weekly)->sampleCount, 3);
    EXPECT_FALSE(loaded->metric(TechnicalPatternKind::bullFlag, TechnicalTimeframe::daily));

    // Any other version string makes load return nothing, even with every field present.
    evidence.version = "chart-patterns-2";
    test::writeFile(dir / "older.json", OrderedJson(evidence).dump());
    EXPECT_FALSE(ChartPatternEvidence::load(dir / "older.json"));

    Json missing = Json::parse(OrderedJson(evidence).dump());
    missing["version"] = "chart-patterns-3";
    // Without the limitations field the file is rejected even though its version matches. A path
    // with no file is rejected as well.
    missing.erase("limitations");
    test::writeFile(dir / "missing.json", missing.dump());
    EXPECT_FALSE(ChartPatternEvidence::load(dir / "missing.json"));
    EXPECT_FALSE(ChartPatternEvidence::load(dir / "absent.json"));
}

// Builds one outcome with only the fields that summarize reads in the test below.
TechnicalOutcome outcome(const char* asset, TechnicalPatternKind kind, TechnicalTimeframe timeframe,
                         TechnicalDirection direction, double returnFraction, bool failed) {
    TechnicalOutcome result;
    result.assetID = asset;
    result.kind = kind;
    result.timeframe = timeframe;
    result.direction = direction;
    result.returnFraction = returnFraction;
    result.failedBreakout = failed;
    return result;
}

TEST(TechnicalPatternReplay, SummarizeGroupsByTimeframeThenKind) {
    EXPECT_TRUE(TechnicalPatternReplay::summarize({}).empty());

    using K = TechnicalPatternKind;
    using T = TechnicalTimeframe;
    using D = TechnicalDirection;
    const auto metrics = TechnicalPatternReplay::summarize({
        outcome("Stocks:A", K::ascendingChannel, T::daily, D::undecided, 0.04, false),
        outcome("Stocks:A", K::ascendingChannel, T::daily, D::bullish, 0.02, true),
        outcome("Stocks:B", K::ascendingChannel, T::daily, D::bearish, 0.01, false),
        outcome("Stocks:B", K::ascendingChannel, T::daily, D::bearish, -0.03, false),
        outcome("Stocks:A", K::doubleTop, T::weekly, D::bearish, -0.1, false),
        outcome("Stocks:A", K::headShoulders, T::daily, D::bearish, 0.05, true),
    });
    // Daily groups come first, with head and shoulders before ascending channel, then the weekly
    // double top.
    ASSERT_EQ(metrics.size(), 3u);
    EXPECT_EQ(metrics[0].kind, K::headShoulders);
    EXPECT_EQ(metrics[2].timeframe, T::weekly);

    const auto& channel = metrics[1];
    EXPECT_EQ(channel.kind, K::ascendingChannel);
    EXPECT_EQ(channel.sampleCount, 4);
    // Stocks:A and Stocks:B are counted once each even though each has two outcomes.
    EXPECT_EQ(channel.assetCount, 2);
    // The undecided outcome counts in the sample and as an up move, never as a directional hit.
    EXPECT_DOUBLE_EQ(channel.directionalHitRate, 0.5);
    // Three of the four returns (0.04, 0.02, 0.01) are positive.
    EXPECT_DOUBLE_EQ(channel.alwaysUpHitRate, 0.75);
    // Bearish returns change sign and the undecided one adds 0: 0.02 - 0.01 + 0.03 over 4. Hits
    // are the bullish gain and the bearish loss, 2 of 4.
    EXPECT_DOUBLE_EQ(channel.meanDirectionalReturn, (0.02 - 0.01 + 0.03) / 4);
    EXPECT_DOUBLE_EQ(channel.meanLongReturn, (0.04 + 0.02 + 0.01 - 0.03) / 4);
    // One of the four outcomes is marked as a failed breakout.
    EXPECT_DOUBLE_EQ(channel.failedBreakoutRate, 0.25);
}

} // namespace
} // namespace quorla
