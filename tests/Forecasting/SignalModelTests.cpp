/*
 * Tests the signal model's validity checks, its classifier probability, its JSON form and its
 * loading from resource folders. Each validity case starts from the fixture's valid three-horizon
 * model and changes one thing, so each result reflects that change alone. The probability test
 * traces standardisation, clamping and calibration by hand. The JSON test removes required keys
 * one at a time. The loading test writes model files into fresh resource folders before calling
 * load.
 */
#include "Forecasting/SignalModel.hpp"
#include "ResourceFixture.hpp"
#include "SignalModelFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quorla {
namespace {

using test::validSignalModel;

// The table shows the rules isValid keeps. It needs exactly the fixture's 30 feature names in
// order and an analog weight in [0, 1] that is not NaN. It needs configurations "3", "6" and "12",
// and other horizons go unexamined. Each asset class needs a band with ordered bounds and n above
// 0. Bullish and bearish classifiers need full-length finite vectors and nonzero std. The slope
// must be at least 0, the calibration count positive, and there must be four finite medians.
// Approval plays no part.
TEST(SignalModel, ValidityRules) {
    EXPECT_TRUE(validSignalModel().isValid());
    const struct {
        const char* what;
        std::function<void(SignalModel&)> change;
        bool valid;
    } cases[] = {
        {"names reordered", [](SignalModel& m) { std::swap(m.featureNames[0], m.featureNames[1]); }, false},
        {"29 names", [](SignalModel& m) { m.featureNames.pop_back(); }, false},
        {"31 names", [](SignalModel& m) { m.featureNames.push_back("extra"); }, false},
        {"analog weight 0", [](SignalModel& m) { m.analogWeight = 0; }, true},
        {"analog weight 1", [](SignalModel& m) { m.analogWeight = 1; }, true},
        {"analog weight 1.0000001", [](SignalModel& m) { m.analogWeight = 1.0000001; }, false},
        {"analog weight -0.1", [](SignalModel& m) { m.analogWeight = -0.1; }, false},
        {"analog weight NaN", [](SignalModel& m) { m.analogWeight = std::nan(""); }, false},
        {"no 12-month configuration", [](SignalModel& m) { m.horizons.erase("12"); }, false},
        {"unexamined 36-month configuration", [](SignalModel& m) { m.horizons["36"] = {}; }, true},
        {"pathLower above pathUpper", [](SignalModel& m) { m.horizons["6"].bands["Crypto"].pathLower = 1.2; }, false},
        {"endpointLower above endpointUpper", [](SignalModel& m) { m.horizons["6"].bands["Stocks"].endpointLower = 2; }, false},
        {"band n 0", [](SignalModel& m) { m.horizons["3"].bands["Indexes"].n = 0; }, false},
        {"band missing", [](SignalModel& m) { m.horizons["3"].bands.erase("Commodities"); }, false},
        {"extra band", [](SignalModel& m) { m.horizons["3"].bands["Other"] = {}; }, true},
        {"std 0", [](SignalModel& m) { m.horizons["3"].classifiers["bullish"].std[7] = 0; }, false},
        {"infinite coefficient", [](SignalModel& m) { m.horizons["3"].classifiers["bearish"].coefficients[0] = INFINITY; }, false},
        {"short center", [](SignalModel& m) { m.horizons["3"].classifiers["bearish"].center.pop_back(); }, false},
        {"no bearish classifier", [](SignalModel& m) { m.horizons["12"].classifiers.erase("bearish"); }, false},
        {"extra classifier", [](SignalModel& m) { m.horizons["12"].classifiers["neutral"] = {}; }, true},
        {"slope 0", [](SignalModel& m) { m.horizons["6"].classifiers["bullish"].calibration.slope = 0; }, true},
        {"negative slope", [](SignalModel& m) { m.horizons["6"].classifiers["bullish"].calibration.slope = -0.1; }, false},
        {"calibrationCount 0", [](SignalModel& m) { m.horizons["6"].calibrationCount = 0; }, false},
        {"three medians", [](SignalModel& m) { m.horizons["6"].medianLogReturns.pop_back(); }, false},
        {"NaN median", [](SignalModel& m) { m.horizons["6"].medianLogReturns[2] = std::nan(""); }, false},
        {"not approved", [](SignalModel& m) { m.releaseApproved = false; }, true},
    };
    for (const auto& c : cases) {
        auto model = validSignalModel();
        c.change(model);
        EXPECT_EQ(model.isValid(), c.valid) << c.what;
    }
}

// Each feature is standardised as (x − center) / std and clamped to ±5, and the score is the
// coefficients times z plus the intercept. The probability is the logistic of the calibration
// intercept plus the slope times the score.
TEST(SignalModel, ClassifierProbability) {
    auto classifier = test::constantClassifier(0);
    classifier.center.assign(30, 1);
    classifier.std.assign(30, 2);
    classifier.coefficients.assign(30, 0);
    classifier.coefficients[0] = 1;
    classifier.intercept = 0.5;
    classifier.calibration = {0.25, 2};
    std::vector<double> x(30, 0);

    // With center 1 and std 2, x = 3 gives z = 1, then score 1·1 + 0.5 = 1.5, then logit 0.25 +
    // 2·1.5 = 3.25.
    x[0] = 3; // z = 1, score 1.5, c = 3.25
    EXPECT_DOUBLE_EQ(classifier.probability(x), 1 / (1 + std::exp(-3.25)));
    // The raw z would be (1000 − 1)/2 = 499.5; it is cut to 5, so the score is 5.5.
    x[0] = 1000; // z clamped to 5
    EXPECT_DOUBLE_EQ(classifier.probability(x), 1 / (1 + std::exp(-(0.25 + 2 * 5.5))));
    x[0] = std::nan(""); // a NaN z counts as −5
    EXPECT_DOUBLE_EQ(classifier.probability(x), 1 / (1 + std::exp(-(0.25 + 2 * -4.5))));

    // The score is limited to ±ln 999,999 before calibration, so a huge slope saturates.
    classifier.coefficients.assign(30, 100);
    classifier.calibration = {0, 1};
    x.assign(30, 1000);
    // Thirty z values of 5 times coefficient 100 give a score of 15000.5, which is cut to ln
    // 999999. With slope 1 the probability is 1/(1 + 1/999999) = 1 − 1e-6.
    EXPECT_DOUBLE_EQ(classifier.probability(x), 1 - 1e-6);
    // Slope 60 pushes the logit so high that the probability rounds to exactly 1.
    classifier.calibration = {0, 60};
    EXPECT_EQ(classifier.probability(x), 1);
    x.assign(30, -1000);
    // All-negative inputs drive the score to −ln 999999, and the result stays a positive value
    // that is compared exactly.
    EXPECT_EQ(classifier.probability(x), 9.85967654375977e-305);
    classifier.calibration = {-700, 0};
    EXPECT_DOUBLE_EQ(classifier.probability(x), 1 / (1 + std::exp(700.0)));
    // A NaN calibration intercept gives the same value as the saturated low case, not NaN.
    classifier.calibration = {std::nan(""), 0};
    EXPECT_EQ(classifier.probability(x), 9.85967654375977e-305);

    // Slope 0: one fixed probability, the logistic of the calibration intercept.
    const auto flat = test::constantClassifier(0.7);
    auto calibrated = flat;
    calibrated.calibration.slope = 0;
    calibrated.coefficients.assign(30, 3);
    // With slope 0, coefficients of 3 and inputs of 2 change nothing.
    EXPECT_DOUBLE_EQ(calibrated.probability(std::vector<double>(30, 2)), 1 / (1 + std::exp(-0.7)));
}

// Encoding then decoding must give an equal model, and the JSON keys carry the field names.
TEST(SignalModel, JsonUsesFieldNamesAndNeedsEveryKey) {
    const auto model = validSignalModel();
    const Json json = model;
    EXPECT_EQ(json.get<SignalModel>(), model);
    EXPECT_TRUE(json["horizons"]["3"]["bands"]["Stocks"].contains("endpointUpper"));

    const std::vector<std::vector<std::string>> paths = {
        {"version"}, {"releaseApproved"}, {"featureNames"}, {"horizons", "3", "calibrationCount"},
        {"horizons", "6", "classifiers", "bullish", "calibration", "slope"}, {"horizons", "12", "bands", "Crypto", "n"},
    };
    // Each path ends at one required key, from the top level down to a band or a calibration;
    // erasing any of them must make decoding throw.
    for (const auto& path : paths) {
        Json broken = json;
        Json* node = &broken;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) node = &(*node)[path[i]];
        node->erase(path.back());
        EXPECT_THROW(broken.get<SignalModel>(), nlohmann::json::exception) << path.back();
    }
    Json wrongType = json;
    // calibrationCount must be an integer, so 12.5 is rejected rather than truncated.
    wrongType["horizons"]["3"]["calibrationCount"] = 12.5;
    EXPECT_THROW(wrongType.get<SignalModel>(), nlohmann::json::exception);
    // An extra configuration must still decode.
    Json extra = json;
    // Decoding reads every horizon, including ones isValid ignores, so a malformed "36" entry
    // throws.
    extra["horizons"]["36"] = {{"medianLogReturns", "none"}};
    EXPECT_THROW(extra.get<SignalModel>(), nlohmann::json::exception);
}

// load gives nothing without a file and loads a valid core file.
TEST(SignalModel, LoadingRules) {
    const auto valid = Json(validSignalModel()).dump();
    auto unapproved = validSignalModel();
    unapproved.releaseApproved = false;
    auto reordered = validSignalModel();
    std::swap(reordered.featureNames[3], reordered.featureNames[4]);

    {
        test::ResourceFolders folders;
        EXPECT_FALSE(SignalModel::load());
        folders.writeCore("signal-model.json", valid);
        ASSERT_TRUE(SignalModel::load());
        EXPECT_EQ(*SignalModel::load(), validSignalModel());
    }
    // A bad app file beside a valid core file makes load give nothing: the app file is not
    // skipped. Approval is demanded here although isValid does not demand it.
    for (const auto& first : {Json(unapproved).dump(), Json(reordered).dump(), std::string("{\"version\":1}")}) {
        test::ResourceFolders folders;
        folders.writeApp("signal-model.json", first);
        folders.writeCore("signal-model.json", valid);
        EXPECT_FALSE(SignalModel::load()) << first.substr(0, 40);
    }
}

} // namespace
} // namespace quorla
