/*
 * Loads the calibrated signal model from the bundled "signal-model.json" resource, checks it, and
 * turns feature vectors into calibrated probabilities. `current` caches the result of `load` for
 * the life of the process. `load` decodes the resource, then keeps it only if `isValid` passes and
 * `releaseApproved` is set. `isValid` checks the whole structure: the top level checks feature
 * names and the analog weight, then each horizon's configuration, then each classifier and band.
 * `Classifier::probability` standardises and clamps each feature, sums the weighted terms, and
 * passes the calibrated score through a logistic curve. The JSON functions at the end map each
 * struct to an object with one key per field.
 */
#include "Forecasting/SignalModel.hpp"

#include "Forecasting/ResourceDecoding.hpp"
#include "Forecasting/SignalFeatures.hpp"
#include "Store/AssetClass.hpp"

#include <algorithm>
#include <cmath>

namespace quorla {
namespace {

// Bounds the raw score before calibration: with intercept 0 and slope 1, the probability then
// stays within one millionth of 0 and of 1.
constexpr double kScoreLimit = 13.815509557963773; // ln 999,999

// Returns true for an empty vector, so emptiness is ruled out only by the size checks in the
// callers.
bool allFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
}

// All three vectors must have exactly one entry per feature. Each std must be strictly positive
// because `probability` divides by it. A non-negative slope keeps the calibrated probability
// non-decreasing in the raw score.
bool isValid(const SignalModel::Classifier& c, std::size_t featureCount) {
    return c.center.size() == featureCount && c.std.size() == featureCount && c.coefficients.size() == featureCount &&
           allFinite(c.center) && allFinite(c.coefficients) &&
           std::all_of(c.std.begin(), c.std.end(), [](double x) { return std::isfinite(x) && x > 0; }) &&
           std::isfinite(c.intercept) && std::isfinite(c.calibration.intercept) && std::isfinite(c.calibration.slope) &&
           c.calibration.slope >= 0;
}

// A band is usable only with ordered, finite bounds and a positive sample count `n`.
bool isValid(const SignalModel::Band& b) {
    return std::isfinite(b.pathLower) && std::isfinite(b.pathUpper) && std::isfinite(b.endpointLower) &&
           std::isfinite(b.endpointUpper) && b.pathLower <= b.pathUpper && b.endpointLower <= b.endpointUpper && b.n > 0;
}

} // namespace

// `count` is the shortest of the four lengths, so a span of the wrong size is truncated rather
// than read past its end. Example: feature 3, center 1, std 0.5 gives z = 4 and adds 4 ×
// coefficient; feature 10 gives z = 18, which is clamped to 5. A NaN z counts as the lowest clamp
// value, −5.
double SignalModel::Classifier::probability(std::span<const double> features) const {
    const std::size_t count = std::min({features.size(), center.size(), std.size(), coefficients.size()});
    double score = intercept;
    for (std::size_t i = 0; i < count; ++i) {
        const double z = (features[i] - center[i]) / std[i];
        score += coefficients[i] * (std::isnan(z) ? -5 : std::clamp(z, -5.0, 5.0));
    }
    // A NaN score is treated as the most bearish evidence, the lower limit.
    score = std::isnan(score) ? -kScoreLimit : std::clamp(score, -kScoreLimit, kScoreLimit);
    const double c = calibration.intercept + calibration.slope * score;
    // Above 700 the result is exactly 1. From −700 upward, exp(−c) stays within double range, so
    // the logistic formula cannot overflow.
    if (c >= 700) return 1;
    if (c >= -700) return 1 / (1 + std::exp(-c));
    return 9.85967654375977e-305; // e^−700, also for NaN
}

// Needs exactly four finite medians and a calibration count of at least 1. Classifiers other than
// "bullish" and "bearish" are ignored. Every class in `kAllAssetClasses` needs a valid band under
// its raw value, while extra band keys are not checked.
bool SignalModel::Configuration::isValid(std::size_t featureCount) const {
    if (medianLogReturns.size() != 4 || !allFinite(medianLogReturns) || calibrationCount < 1) return false;
    for (const char* name : {"bullish", "bearish"}) {
        const auto it = classifiers.find(name);
        if (it == classifiers.end() || !quorla::isValid(it->second, featureCount)) return false;
    }
    for (const auto category : kAllAssetClasses) {
        const auto it = bands.find(std::string(rawValue(category)));
        if (it == bands.end() || !quorla::isValid(it->second)) return false;
    }
    return true;
}

bool SignalModel::isValid() const {
    // The four-iterator `std::equal` also requires equal lengths, so the features must match
    // `SignalFeatures::names` one for one, in the same order.
    if (!std::equal(featureNames.begin(), featureNames.end(), SignalFeatures::names.begin(), SignalFeatures::names.end()))
        return false;
    // Written as a negated range test so that a NaN weight is rejected too.
    if (!(analogWeight >= 0 && analogWeight <= 1)) return false;
    // Only these three horizons are validated; any other key in `horizons` is kept without checks.
    for (const char* key : {"3", "6", "12"}) {
        const auto it = horizons.find(key);
        if (it == horizons.end() || !it->second.isValid(featureNames.size())) return false;
    }
    return true;
}

// The function-local static is initialised once, on first call, with thread-safe initialisation. A
// failed load stays cached as absent, and later changes to the resource are not seen.
const std::optional<SignalModel>& SignalModel::current() {
    static const std::optional<SignalModel> model = load();
    return model;
}

std::optional<SignalModel> SignalModel::load() {
    auto model = decodeResource<SignalModel>("signal-model.json");
    // An unapproved model is treated exactly like an invalid one, so callers cannot tell the two
    // cases apart.
    if (!model || !model->isValid() || !model->releaseApproved) return std::nullopt;
    return model;
}

// Writes the same two keys that `from_json` reads back.
void to_json(Json& json, const SignalModel::Map& map) { json = {{"intercept", map.intercept}, {"slope", map.slope}}; }

void from_json(const Json& json, SignalModel::Map& map) {
    map.intercept = json.at("intercept").get<double>();
    map.slope = json.at("slope").get<double>();
}

void to_json(Json& json, const SignalModel::Classifier& classifier) {
    json = Json::object();
    json["center"] = classifier.center;
    json["std"] = classifier.std;
    json["coefficients"] = classifier.coefficients;
    json["intercept"] = classifier.intercept;
    json["calibration"] = classifier.calibration;
}

void from_json(const Json& json, SignalModel::Classifier& classifier) {
    classifier.center = json.at("center").get<std::vector<double>>();
    classifier.std = json.at("std").get<std::vector<double>>();
    classifier.coefficients = json.at("coefficients").get<std::vector<double>>();
    classifier.intercept = json.at("intercept").get<double>();
    classifier.calibration = json.at("calibration").get<SignalModel::Map>();
}

void to_json(Json& json, const SignalModel::Band& band) {
    json = Json::object();
    json["pathLower"] = band.pathLower;
    json["pathUpper"] = band.pathUpper;
    json["endpointLower"] = band.endpointLower;
    json["endpointUpper"] = band.endpointUpper;
    json["n"] = band.n;
}

void from_json(const Json& json, SignalModel::Band& band) {
    band.pathLower = json.at("pathLower").get<double>();
    band.pathUpper = json.at("pathUpper").get<double>();
    band.endpointLower = json.at("endpointLower").get<double>();
    band.endpointUpper = json.at("endpointUpper").get<double>();
    // `n` is read with `integerValue` rather than `get`, as is `calibrationCount` below.
    band.n = integerValue(json.at("n"));
}

void to_json(Json& json, const SignalModel::Configuration& configuration) {
    json = Json::object();
    json["medianLogReturns"] = configuration.medianLogReturns;
    json["classifiers"] = configuration.classifiers;
    json["bands"] = configuration.bands;
    json["calibrationCount"] = configuration.calibrationCount;
}

void from_json(const Json& json, SignalModel::Configuration& configuration) {
    configuration.medianLogReturns = json.at("medianLogReturns").get<std::vector<double>>();
    configuration.classifiers = getMap<SignalModel::Classifier>(json.at("classifiers"));
    configuration.bands = getMap<SignalModel::Band>(json.at("bands"));
    configuration.calibrationCount = integerValue(json.at("calibrationCount"));
}

void to_json(Json& json, const SignalModel& model) {
    json = Json::object();
    json["version"] = model.version;
    json["releaseApproved"] = model.releaseApproved;
    json["analogWeight"] = model.analogWeight;
    json["featureNames"] = model.featureNames;
    json["horizons"] = model.horizons;
}

// `version` is read but never validated; it takes part only in equality and serialisation.
void from_json(const Json& json, SignalModel& model) {
    model.version = json.at("version").get<std::string>();
    model.releaseApproved = json.at("releaseApproved").get<bool>();
    model.analogWeight = json.at("analogWeight").get<double>();
    model.featureNames = json.at("featureNames").get<std::vector<std::string>>();
    model.horizons = getMap<SignalModel::Configuration>(json.at("horizons"));
}

} // namespace quorla
