/*
 * Tests for the strict analog-acceptance policy. A policy is built from a tier, a same-family
 * flag, a regime flag and an analog weight, and it decides whether one analog's match metrics
 * pass. Each tier fixes a correlation floor, a risk limit, an error limit and an increment floor.
 * An out-of-range tier or weight makes the policy invalid, and an invalid policy accepts nothing.
 * Other tests cover the ordered research set, a seven-key JSON form that rejects any missing or
 * mistyped key, and loading from resource folders, where a failing application copy is not
 * replaced by a good core copy.
 */
#include "Forecasting/StrictPatternPolicy.hpp"
#include "ResourceFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorla {
namespace {

// Each number sits exactly on a tier-1 limit (correlation 0.95, error 0.6, risk 1.5, increment
// 0.4), so accepting it shows the bounds are inclusive. Both flags are true, so the direction and
// regime checks pass.
StrictMatchMetrics passingMetrics() { return {0.95, 0.6, 1.5, 0.4, true, true}; }

TEST(StrictPatternPolicy, KeysAndTierThresholds) {
    // The key spells out the tier, then the family and regime flags as 0 or 1. The analog weight
    // never enters it: 0.3 and 0.9 give keys of the same form.
    EXPECT_EQ(StrictPatternPolicy(0, false, false, 0.3).key(), "t0-f0-r0");
    EXPECT_EQ(StrictPatternPolicy(2, true, false, 0.3).key(), "t2-f1-r0");
    EXPECT_EQ(StrictPatternPolicy(1, false, true, 0.9).key(), "t1-f0-r1");

    // The limits tighten from tier 0 to tier 2. Tier -1 still reports tier 0's limits and tier 3
    // still reports tier 2's limits, yet both are invalid.
    const struct {
        std::int64_t tier;
        double correlation, risk, error, increment;
        bool valid;
    } cases[] = {
        {-1, 0.9, 1.75, 0.85, 0.25, false}, {0, 0.9, 1.75, 0.85, 0.25, true}, {1, 0.95, 1.5, 0.6, 0.4, true},
        {2, 0.975, 1.25, 0.4, 0.5, true},   {3, 0.975, 1.25, 0.4, 0.5, false},
    };
    for (const auto& c : cases) {
        const StrictPatternPolicy policy(c.tier, false, false, 0.5);
        EXPECT_EQ(policy.correlationFloor(), c.correlation) << c.tier;
        EXPECT_EQ(policy.riskLimit(), c.risk) << c.tier;
        EXPECT_EQ(policy.errorLimit(), c.error) << c.tier;
        EXPECT_EQ(policy.incrementFloor(), c.increment) << c.tier;
        EXPECT_EQ(policy.isValid(), c.valid) << c.tier;
        // An invalid tier accepts nothing, however good the analog.
        EXPECT_EQ(policy.accepts({1, 0, 1, 1, true, true}, AssetClass::stocks, AssetClass::stocks), c.valid) << c.tier;
    }
}

// A weight is valid only when it is finite and inside [0, 1] inclusive. Negative zero passes;
// anything just above 1, any negative value, NaN and infinity fail.
TEST(StrictPatternPolicy, AnalogWeightValidity) {
    const struct {
        double weight;
        bool valid;
    } cases[] = {{-0.0, true}, {0.0, true}, {1.0, true}, {1.0000001, false}, {-0.1, false},
                 {std::nan(""), false}, {std::numeric_limits<double>::infinity(), false}};
    for (const auto& c : cases) EXPECT_EQ(StrictPatternPolicy(1, false, false, c.weight).isValid(), c.valid) << c.weight;
}

TEST(StrictPatternPolicy, AcceptsInclusiveBoundsAndRejectsBeyondThem) {
    const StrictPatternPolicy policy(1, false, false, 0.5);
    EXPECT_TRUE(policy.accepts(passingMetrics(), AssetClass::crypto, AssetClass::crypto));

    // Each change pushes exactly one metric just past a bound. Besides the tier limits, risk may
    // not fall below 1, correlation and increment may not exceed 1, error may not be negative, and
    // non-finite values fail.
    const struct {
        const char* what;
        void (*change)(StrictMatchMetrics&);
    } rejections[] = {
        {"risk below 1", [](StrictMatchMetrics& m) { m.riskRatio = 0.999; }},
        {"risk above limit", [](StrictMatchMetrics& m) { m.riskRatio = 1.5000001; }},
        {"correlation below floor", [](StrictMatchMetrics& m) { m.correlation = 0.9499999; }},
        {"correlation above 1", [](StrictMatchMetrics& m) { m.correlation = 1.0000001; }},
        {"error above limit", [](StrictMatchMetrics& m) { m.alignedError = 0.6000001; }},
        {"negative error", [](StrictMatchMetrics& m) { m.alignedError = -0.0001; }},
        {"increment below floor", [](StrictMatchMetrics& m) { m.incrementCorrelation = 0.3999999; }},
        {"increment above 1", [](StrictMatchMetrics& m) { m.incrementCorrelation = 1.0000001; }},
        {"direction mismatch", [](StrictMatchMetrics& m) { m.recentDirectionMatches = false; }},
        {"NaN correlation", [](StrictMatchMetrics& m) { m.correlation = std::nan(""); }},
        {"infinite error", [](StrictMatchMetrics& m) { m.alignedError = std::numeric_limits<double>::infinity(); }},
    };
    for (const auto& r : rejections) {
        // Each rejection starts again from the passing metrics, so any failure comes from the one
        // changed field alone.
        auto metrics = passingMetrics();
        r.change(metrics);
        EXPECT_FALSE(policy.accepts(metrics, AssetClass::stocks, AssetClass::stocks)) << r.what;
    }
}

// With the same-family flag set, indexes and stocks pair as one family but stocks and crypto do
// not. Without the flag, any two classes pair.
TEST(StrictPatternPolicy, FamilyAndRegimeRules) {
    const StrictPatternPolicy family(0, true, false, 0.25);
    const auto metrics = passingMetrics();
    EXPECT_TRUE(family.accepts(metrics, AssetClass::indexes, AssetClass::stocks));
    EXPECT_FALSE(family.accepts(metrics, AssetClass::stocks, AssetClass::crypto));
    EXPECT_TRUE(family.accepts(metrics, AssetClass::commodities, AssetClass::commodities));
    EXPECT_TRUE(StrictPatternPolicy(0, false, false, 0.25).accepts(metrics, AssetClass::stocks, AssetClass::crypto));

    // A regime mismatch matters only when the policy requires the regime.
    auto otherRegime = metrics;
    otherRegime.regimeMatches = false;
    EXPECT_TRUE(StrictPatternPolicy(0, false, false, 0.25).accepts(otherRegime, AssetClass::stocks, AssetClass::stocks));
    EXPECT_FALSE(StrictPatternPolicy(0, false, true, 0.25).accepts(otherRegime, AssetClass::stocks, AssetClass::stocks));
}

// The research set lists twelve policies with the tier outermost, then the family flag, then the
// regime flag. All of them share weight 0.25, are disabled and claim no predictive improvement.
TEST(StrictPatternPolicy, ResearchPoliciesInOrder) {
    const auto& research = StrictPatternPolicy::research();
    ASSERT_EQ(research.size(), 12u);
    const char* keys[] = {"t0-f0-r0", "t0-f0-r1", "t0-f1-r0", "t0-f1-r1", "t1-f0-r0", "t1-f0-r1",
                          "t1-f1-r0", "t1-f1-r1", "t2-f0-r0", "t2-f0-r1", "t2-f1-r0", "t2-f1-r1"};
    for (std::size_t i = 0; i < research.size(); ++i) {
        EXPECT_EQ(research[i].key(), keys[i]);
        EXPECT_EQ(research[i].analogWeight, 0.25);
        EXPECT_FALSE(research[i].enabled);
        EXPECT_FALSE(research[i].predictiveImprovement);
        EXPECT_EQ(research[i].version, "1.9.0");
    }
}

// The JSON form has exactly seven keys and round-trips to an equal policy.
TEST(StrictPatternPolicy, JsonRoundTripNeedsEveryKey) {
    StrictPatternPolicy policy(2, true, false, 0.4);
    policy.enabled = true;
    policy.version = "2.0";
    const Json json = policy;
    EXPECT_EQ(json.size(), 7u);
    EXPECT_EQ(json.get<StrictPatternPolicy>(), policy);

    // Dropping any one key makes decoding throw, so no key has a default.
    for (const char* key : {"tier", "sameFamily", "requireRegime", "analogWeight", "enabled", "predictiveImprovement", "version"}) {
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(missing.get<StrictPatternPolicy>(), nlohmann::json::exception) << key;
    }
    // Types are strict: a fractional tier and an integer in place of the boolean flag both throw
    // rather than convert.
    Json wrongType = json;
    wrongType["tier"] = 1.5;
    EXPECT_THROW(wrongType.get<StrictPatternPolicy>(), nlohmann::json::exception);
    wrongType = json;
    wrongType["enabled"] = 1;
    EXPECT_THROW(wrongType.get<StrictPatternPolicy>(), nlohmann::json::exception);

    // The metrics type round-trips the same way, and decoding it without its regime key throws.
    const StrictMatchMetrics metrics{0.97, 0.3, 1.1, 0.6, true, false};
    const Json metricsJson = metrics;
    EXPECT_EQ(metricsJson.get<StrictMatchMetrics>(), metrics);
    Json incomplete = metricsJson;
    incomplete.erase("regimeMatches");
    EXPECT_THROW(incomplete.get<StrictMatchMetrics>(), nlohmann::json::exception);
}

// Enabled but with predictiveImprovement false; it still loads, so loading needs enabled and the
// key present but not a true improvement flag.
constexpr const char* kEnabledPolicy =
    R"({"tier":1,"sameFamily":false,"requireRegime":true,"analogWeight":0.35,"enabled":true,"predictiveImprovement":false,"version":"1.9.0"})";

TEST(StrictPatternPolicy, LoadingRules) {
    {
        // With no policy file in either folder, load yields nothing.
        test::ResourceFolders folders;
        EXPECT_FALSE(StrictPatternPolicy::load());
        folders.writeCore("strict-policy.json", kEnabledPolicy);
        const auto loaded = StrictPatternPolicy::load();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->key(), "t1-f0-r1");
        EXPECT_EQ(loaded->analogWeight, 0.35);
    }
    // Each text fails for one reason: disabled, a missing key, an invalid tier, an invalid weight,
    // or text that is not JSON.
    const struct {
        const char* what;
        const char* text;
    } rejected[] = {
        {"disabled", R"({"tier":1,"sameFamily":false,"requireRegime":true,"analogWeight":0.35,"enabled":false,"predictiveImprovement":true,"version":"1"})"},
        {"no predictiveImprovement", R"({"tier":1,"sameFamily":false,"requireRegime":true,"analogWeight":0.35,"enabled":true,"version":"1"})"},
        {"tier 3", R"({"tier":3,"sameFamily":false,"requireRegime":true,"analogWeight":0.35,"enabled":true,"predictiveImprovement":true,"version":"1"})"},
        {"weight above 1", R"({"tier":0,"sameFamily":false,"requireRegime":true,"analogWeight":1.5,"enabled":true,"predictiveImprovement":true,"version":"1"})"},
        {"not JSON", "{"},
    };
    for (const auto& r : rejected) {
        // A bad application copy is not replaced by a good core copy.
        test::ResourceFolders folders;
        // The application copy is written beside a good core copy, and load still fails.
        folders.writeApp("strict-policy.json", r.text);
        folders.writeCore("strict-policy.json", kEnabledPolicy);
        EXPECT_FALSE(StrictPatternPolicy::load()) << r.what;
    }
}

} // namespace
} // namespace quorla
