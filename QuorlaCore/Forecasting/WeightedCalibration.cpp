/*
 * Decodes and checks the weighted method's calibration. It holds logistic maps that turn a
 * smoothed agreement rate into a probability, and band multipliers per forecast horizon. `current`
 * caches `load` against the current weighted policy. `load` rejects a missing policy, a version
 * mismatch, or any band whose multipliers are not positive and finite. Encoding writes OrderedJson
 * in a fixed key order; decoding demands a years array and object-valued tables.
 */
#include "Forecasting/WeightedCalibration.hpp"

#include "Forecasting/ResourceDecoding.hpp"

#include <cmath>

namespace quorla {
namespace {

template <class Value>
std::map<std::string, Value> decodeTable(const Json& json, const char* key) {
    const auto& table = json.at(key);
    // A non-object table throws a type_error rather than decoding as some other shape.
    if (!table.is_object()) throw nlohmann::json::type_error::create(302, std::string(key) + " must be an object", &table);
    return getMap<Value>(table);
}

bool isPositiveFinite(double value) { return std::isfinite(value) && value > 0; }

} // namespace

std::optional<double> WeightedCalibration::Logistic::probability(double rate, double effectiveCount) const {
    // The domain is a rate within 0…1 (NaN fails), a positive finite count, finite coefficients
    // and a non-negative slope, so a higher rate never maps to a lower probability.
    if (!(rate >= 0 && rate <= 1) || !isPositiveFinite(effectiveCount) || !std::isfinite(intercept) ||
        !std::isfinite(slope) || slope < 0)
        return std::nullopt;
    // Adds half a success and one trial, keeping p strictly inside (0, 1) so the logit stays
    // finite. Example: rate 1 and count 4 give 4.5/5 = 0.9 and logit ln 9; with intercept 0 and
    // slope 1 the probability is 0.9.
    const double p = (rate * effectiveCount + 0.5) / (effectiveCount + 1);
    const double z = intercept + slope * std::log(p / (1 - p));
    return 1 / (1 + std::exp(-z));
}

const std::optional<WeightedCalibration>& WeightedCalibration::current() {
    // The calibration is tied to whatever policy is current at first use.
    static const auto calibration = load(WeightedPatternPolicy::current());
    return calibration;
}

std::optional<WeightedCalibration> WeightedCalibration::load(const std::optional<WeightedPatternPolicy>& policy) {
    if (!policy) return std::nullopt;
    auto calibration = decodeResource<WeightedCalibration>("weighted-calibration.json");
    if (!calibration || calibration->version != policy->version) return std::nullopt;
    // One bad band rejects the whole calibration, not just that horizon.
    for (const auto& [key, band] : calibration->bands)
        if (!isPositiveFinite(band.endpoint) || !isPositiveFinite(band.path)) return std::nullopt;
    return calibration;
}

void to_json(OrderedJson& json, const WeightedCalibration::Logistic& logistic) {
    json = OrderedJson::object();
    json["intercept"] = logistic.intercept;
    json["slope"] = logistic.slope;
    json["n"] = logistic.n;
}

void from_json(const Json& json, WeightedCalibration::Logistic& logistic) {
    logistic.intercept = json.at("intercept").get<double>();
    logistic.slope = json.at("slope").get<double>();
    logistic.n = integerValue(json.at("n"));
}

void to_json(OrderedJson& json, const WeightedCalibration::Band& band) {
    json = OrderedJson::object();
    json["endpoint"] = band.endpoint;
    json["path"] = band.path;
    json["n"] = band.n;
}

void from_json(const Json& json, WeightedCalibration::Band& band) {
    band.endpoint = json.at("endpoint").get<double>();
    band.path = json.at("path").get<double>();
    band.n = integerValue(json.at("n"));
}

void to_json(OrderedJson& json, const WeightedCalibration& calibration) {
    json = OrderedJson::object();
    json["version"] = calibration.version;
    json["years"] = calibration.years;
    json["probability"] = OrderedJson::object();
    for (const auto& [key, logistic] : calibration.probability) json["probability"][key] = logistic;
    json["bands"] = OrderedJson::object();
    for (const auto& [key, band] : calibration.bands) json["bands"][key] = band;
}

void from_json(const Json& json, WeightedCalibration& calibration) {
    calibration.version = json.at("version").get<std::string>();
    const auto& years = json.at("years");
    if (!years.is_array()) throw nlohmann::json::type_error::create(302, "years must be an array", &years);
    calibration.years.clear();
    // Each year goes through integerValue, so a non-integer entry fails the decode.
    for (const auto& year : years) calibration.years.push_back(integerValue(year));
    calibration.probability = decodeTable<WeightedCalibration::Logistic>(json, "probability");
    calibration.bands = decodeTable<WeightedCalibration::Band>(json, "bands");
}

} // namespace quorla
