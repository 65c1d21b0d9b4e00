/*
 * Checks how five evidence and calibration resources are found and decoded. Each type's load()
 * looks for its named JSON file in the application folder before the core folder, both set up by
 * test::ResourceFolders. Only the first copy found is decoded, so a bad application copy makes
 * load() return nothing even when the core copy is valid. Decoding through get<T>() maps
 * snake_case keys to camel-case fields and also accepts the camel-case names. Missing or null
 * optional members become empty, and wrong value types throw. StrictCalibration also rejects
 * out-of-range band values and a missing analogWeight.
 */
#include "Forecasting/PatternEvidence.hpp"
#include "Forecasting/SignalEvidence.hpp"
#include "Forecasting/StrictCalibration.hpp"
#include "Forecasting/StrictEvidence.hpp"
#include "Forecasting/WeightedEvidence.hpp"
#include "ResourceFixture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quorla {
namespace {

// The "12-3" pair has an analog entry without direction_accuracy and a drift entry with it null;
// the decoding test relies on both.
constexpr const char* kPatternEvidence = R"({
  "valid": 120, "attempted": 150,
  "overall": {"analog": {"n": 120, "mae_log": 0.08, "mae_return_pp": 8.5, "direction_accuracy": 0.56, "positive_rate": 0.6}},
  "by_pair": {
    "12-3": {"analog": {"n": 40, "mae_log": 0.05, "mae_return_pp": 5.1, "positive_rate": 0.62},
             "drift": {"n": 40, "mae_log": 0.06, "mae_return_pp": 6.0, "direction_accuracy": null, "positive_rate": 0.62}},
    "6-6": {"analog": {"n": 30, "mae_log": 0.07, "mae_return_pp": 7.2, "direction_accuracy": 0.5, "positive_rate": 0.58}}
  }
})";

constexpr const char* kWeightedEvidence = R"({
  "models": {"weighted": {"n": 90, "loss": 0.4, "endpoint_log_mae": 0.07, "path_log_mae": 0.05, "direction_accuracy": 0.57, "always_up_accuracy": 0.6}},
  "horizons": {"3": {"weighted": {"n": 30, "loss": 0.3, "endpoint_log_mae": 0.04, "path_log_mae": 0.03, "direction_accuracy": 0.55, "always_up_accuracy": 0.59}}},
  "intervals": {"3": {"n": 30, "endpoint_coverage": 0.81, "pointwise_coverage": 0.84, "whole_path_coverage": 0.66}}
})";

// The "6-6" horizon carries only n and eligible, to exercise every optional member being absent.
constexpr const char* kStrictEvidence = R"({
  "policy_key": "t1-f0-r1", "predictive_improvement": false,
  "horizons": {
    "12-3": {"n": 200, "eligible": 150, "coverage": 0.4, "paired_improvement": -0.01, "point_forecast_release": false,
             "strict": {"n": 150, "balanced_loss": 0.5, "return_error_pp": 9.1, "direction_accuracy": 0.55, "always_up": 0.6, "rank_correlation": 0.04},
             "drift": {"n": 150, "balanced_loss": 0.49, "return_error_pp": 8.8, "direction_accuracy": 0.6, "always_up": 0.6},
             "range_coverage": {"endpoint": 0.792, "pointwise": 0.83, "whole_path": 0.61, "mean_endpoint_width_pp": 24.5}},
    "6-6": {"n": 10, "eligible": 4}
  }
})";

constexpr const char* kSignalEvidence = R"({
  "horizons": {"3": {
    "models": {"calibrated": {"n": 300, "loss": 0.21, "balanced_loss": 0.2, "return_pp_mae": 7.5, "direction_accuracy": 0.58, "always_up": 0.61}},
    "coverage": {"n": 300, "endpoint": 0.8, "pointwise": 0.85, "whole_path": 0.6, "mean_endpoint_width_pp": 22.0},
    "confidence": {"logistic": {"brier": 0.23, "base_brier": 0.24, "raw_agreement_brier": 0.26}}}},
  "balanced_loss": {"calibrated": 0.2, "drift": 0.22},
  "valid_cases": 900, "point_forecast_release": false
})";

// Uses camel-case keys throughout.
constexpr const char* kStrictCalibration =
    R"({"policyKey": "t1-f0-r1", "analogWeight": 0.35, "bands": {"12-3": {"path": 1.1, "endpoint": 1.3, "n": 80}}})";

// Parses the fixture and applies one edit, so each invalid variant differs from valid text by a
// single change.
Json edited(const char* text, const std::function<void(Json&)>& change) {
    auto json = Json::parse(text);
    change(json);
    return json;
}

TEST(EvidenceResources, FirstCopyFoundIsTheOnlyOneRead) {
    // Each row pairs a file with valid text, a variant broken by one edit, and a closure reporting
    // whether that type's load() succeeded. The edits are: a required n removed, n given as a
    // string, a strict always_up removed, point_forecast_release removed, and a band count of 0.
    const struct {
        const char* file;
        const char* valid;
        std::string invalid;
        std::function<bool()> loads;
    } resources[] = {
        {"pattern-evidence.json", kPatternEvidence,
         edited(kPatternEvidence, [](Json& j) { j["overall"]["analog"].erase("n"); }).dump(),
         [] { return PatternEvidence::load().has_value(); }},
        {"weighted-evidence.json", kWeightedEvidence,
         edited(kWeightedEvidence, [](Json& j) { j["intervals"]["3"]["n"] = "30"; }).dump(),
         [] { return WeightedEvidence::load().has_value(); }},
        {"strict-evidence.json", kStrictEvidence,
         edited(kStrictEvidence, [](Json& j) { j["horizons"]["12-3"]["strict"].erase("always_up"); }).dump(),
         [] { return StrictEvidence::load().has_value(); }},
        {"signal-evidence.json", kSignalEvidence,
         edited(kSignalEvidence, [](Json& j) { j.erase("point_forecast_release"); }).dump(),
         [] { return SignalEvidence::load().has_value(); }},
        {"strict-calibration.json", kStrictCalibration,
         edited(kStrictCalibration, [](Json& j) { j["bands"]["12-3"]["n"] = 0; }).dump(),
         [] { return StrictCalibration::load().has_value(); }},
    };
    // Each scenario gets a fresh ResourceFolders, so files written in one cannot affect the next.
    for (const auto& r : resources) {
        {
            test::ResourceFolders folders;
            // With no file anywhere, load() yields nothing.
            EXPECT_FALSE(r.loads()) << r.file << " absent";
            folders.writeCore(r.file, r.valid);
            EXPECT_TRUE(r.loads()) << r.file << " in the core resources";
        }
        {
            test::ResourceFolders folders;
            folders.writeApp(r.file, r.valid);
            // A broken core copy is never read once a valid application copy exists.
            folders.writeCore(r.file, "{");
            EXPECT_TRUE(r.loads()) << r.file << " in the application resources";
        }
        // A schema-invalid or non-JSON application copy makes load() fail even though the core
        // holds a valid copy: there is no fallback.
        for (const std::string& bad : {r.invalid, std::string("[")}) {
            test::ResourceFolders folders;
            folders.writeApp(r.file, bad);
            folders.writeCore(r.file, r.valid);
            EXPECT_FALSE(r.loads()) << r.file << " invalid application copy";
        }
    }
}

TEST(EvidenceResources, PatternEvidenceDecodesSnakeCaseAndLooksUpPairs) {
    // Decodes straight from JSON, without going through load().
    const auto evidence = Json::parse(kPatternEvidence).get<PatternEvidence>();
    EXPECT_EQ(evidence.valid, 120);
    EXPECT_EQ(evidence.overall.at("analog").maeReturnPp, 8.5);
    EXPECT_EQ(evidence.overall.at("analog").directionAccuracy, 0.56);

    // The horizon pair is looked up under a key like "12-3", here with 40 analog cases.
    const auto pair = evidence.metrics(Horizon::twelveMonths, Horizon::threeMonths);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->at("analog").n, 40);
    EXPECT_FALSE(pair->at("analog").directionAccuracy); // key missing
    EXPECT_FALSE(pair->at("drift").directionAccuracy);  // null
    EXPECT_TRUE(evidence.metrics(Horizon::sixMonths, Horizon::sixMonths));
    // No "3-12" key, so the lookup is empty.
    EXPECT_FALSE(evidence.metrics(Horizon::threeMonths, Horizon::twelveMonths));
}

TEST(EvidenceResources, WeightedEvidenceWithoutTheSelectedHorizon) {
    const auto evidence = Json::parse(kWeightedEvidence).get<WeightedEvidence>();
    EXPECT_EQ(evidence.models.at("weighted").alwaysUpAccuracy, 0.6);
    EXPECT_EQ(evidence.horizons.at("3").at("weighted").endpointLogMae, 0.04);
    EXPECT_EQ(evidence.intervals.at("3").endpointCoverage, 0.81);
    EXPECT_EQ(evidence.intervals.at("3").wholePathCoverage, 0.66);
    // Only horizon "3" has intervals; other horizons are simply absent.
    EXPECT_FALSE(evidence.intervals.contains("12"));
}

TEST(EvidenceResources, StrictEvidenceKeysAndOptionalMembers) {
    const auto evidence = Json::parse(kStrictEvidence).get<StrictEvidence>();
    EXPECT_EQ(evidence.policyKey, "t1-f0-r1");
    const auto& full = evidence.horizons.at("12-3");
    EXPECT_EQ(full.eligible, 150);
    // point_forecast_release false decodes as a present false, not as empty.
    EXPECT_EQ(full.pointForecastRelease, false);
    ASSERT_TRUE(full.rangeCoverage);
    EXPECT_EQ(full.rangeCoverage->endpoint, 0.792);
    EXPECT_EQ(full.rangeCoverage->meanEndpointWidthPp, 24.5);
    EXPECT_EQ(full.strict->rankCorrelation, 0.04);
    // drift has no rank_correlation, so that member stays empty.
    EXPECT_FALSE(full.drift->rankCorrelation);
    EXPECT_FALSE(full.previous);

    const auto& bare = evidence.horizons.at("6-6");
    EXPECT_EQ(bare.n, 10);
    // For "6-6", every optional member is empty.
    EXPECT_FALSE(bare.coverage || bare.strict || bare.previous || bare.drift || bare.pairedImprovement ||
                 bare.pointForecastRelease || bare.rangeCoverage);

    // Camel-case member names are accepted as they are.
    const auto camel = edited(kStrictEvidence, [](Json& j) {
        j["policyKey"] = j["policy_key"];
        j.erase("policy_key");
    });
    EXPECT_EQ(camel.get<StrictEvidence>().policyKey, "t1-f0-r1");
    // Horizon keys are data: matched exactly, never converted.
    const auto snakeHorizon = edited(kStrictEvidence, [](Json& j) { j["horizons"]["12_3"] = j["horizons"]["6-6"]; });
    EXPECT_TRUE(snakeHorizon.get<StrictEvidence>().horizons.contains("12_3"));
    // A boolean where an integer is expected throws from get<StrictEvidence>() instead of being
    // coerced.
    EXPECT_THROW(edited(kStrictEvidence, [](Json& j) { j["horizons"]["6-6"]["eligible"] = true; }).get<StrictEvidence>(),
                 nlohmann::json::exception);
}

TEST(EvidenceResources, SignalEvidenceFields) {
    const auto evidence = Json::parse(kSignalEvidence).get<SignalEvidence>();
    EXPECT_EQ(evidence.validCases, 900);
    EXPECT_EQ(evidence.balancedLoss.at("drift"), 0.22);
    const auto& horizon = evidence.horizons.at("3");
    EXPECT_EQ(horizon.models.at("calibrated").returnPpMae, 7.5);
    EXPECT_EQ(horizon.coverage.meanEndpointWidthPp, 22.0);
    EXPECT_EQ(horizon.confidence.at("logistic").rawAgreementBrier, 0.26);

    const auto camel = edited(kSignalEvidence, [](Json& j) {
        // The camel-case name validCases is decoded like valid_cases.
        j["validCases"] = 901;
        j.erase("valid_cases");
    });
    EXPECT_EQ(camel.get<SignalEvidence>().validCases, 901);
}

TEST(EvidenceResources, StrictCalibrationBands) {
    test::ResourceFolders folders;
    // An empty bands object is still a valid calibration.
    folders.writeCore("strict-calibration.json", R"({"policyKey": "t0-f0-r0", "analogWeight": 0.5, "bands": {}})");
    const auto empty = StrictCalibration::load();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bands.empty());

    const auto calibration = Json::parse(kStrictCalibration).get<StrictCalibration>();
    // Band fields are in the order path, endpoint, n.
    EXPECT_EQ(calibration.bands.at("12-3"), (StrictCalibration::Band{1.1, 1.3, 80}));
    // Serializing and decoding again gives an equal value.
    EXPECT_EQ(Json(calibration).get<StrictCalibration>(), calibration);

    // Each edit alone makes load() fail: a zero path factor, a negative endpoint factor, a band
    // with n 0, or a missing analogWeight.
    for (const auto& change : std::vector<std::function<void(Json&)>>{
             [](Json& j) { j["bands"]["12-3"]["path"] = 0; },
             [](Json& j) { j["bands"]["12-3"]["endpoint"] = -1; },
             [](Json& j) { j["bands"]["6-3"] = {{"path", 1}, {"endpoint", 1}, {"n", 0}}; },
             [](Json& j) { j.erase("analogWeight"); },
         }) {
        test::ResourceFolders bad;
        bad.writeCore("strict-calibration.json", edited(kStrictCalibration, change).dump());
        EXPECT_FALSE(StrictCalibration::load());
    }
}

} // namespace
} // namespace quorla
