/*
 * Loads the bundled signal-evidence.json once and decodes it with from_json overloads that
 * nlohmann's get finds. Each overload first converts that object's own member names to camelCase,
 * so either spelling of a member name decodes. Map keys such as horizon and model names stay as
 * written. A required member is read with at(), which throws when the member is missing.
 * decodeResource turns that throw, and any other json exception, into an absent result.
 */
#include "Forecasting/SignalEvidence.hpp"

#include "Forecasting/ResourceDecoding.hpp"

namespace quorla {

const std::optional<SignalEvidence>& SignalEvidence::bundled() {
    // As a function-local static, load runs only on the first call, and its result is kept even
    // when it is absent.
    static const std::optional<SignalEvidence> evidence = load();
    return evidence;
}

// This goes through get<SignalEvidence>, which calls the last from_json below.
std::optional<SignalEvidence> SignalEvidence::load() { return decodeResource<SignalEvidence>("signal-evidence.json"); }

void from_json(const Json& json, SignalEvidence::Metric& metric) {
    const auto object = withCamelCaseKeys(json);
    // n is read through integerValue rather than get, so a value that is not a whole number fails
    // the whole decode.
    metric.n = integerValue(object.at("n"));
    metric.loss = object.at("loss").get<double>();
    metric.balancedLoss = object.at("balancedLoss").get<double>();
    metric.returnPpMae = object.at("returnPpMae").get<double>();
    metric.directionAccuracy = object.at("directionAccuracy").get<double>();
    metric.alwaysUp = object.at("alwaysUp").get<double>();
}

void from_json(const Json& json, SignalEvidence::Coverage& coverage) {
    const auto object = withCamelCaseKeys(json);
    coverage.n = integerValue(object.at("n"));
    coverage.endpoint = object.at("endpoint").get<double>();
    coverage.pointwise = object.at("pointwise").get<double>();
    coverage.wholePath = object.at("wholePath").get<double>();
    coverage.meanEndpointWidthPp = object.at("meanEndpointWidthPp").get<double>();
}

void from_json(const Json& json, SignalEvidence::Confidence& confidence) {
    const auto object = withCamelCaseKeys(json);
    confidence.brier = object.at("brier").get<double>();
    confidence.baseBrier = object.at("baseBrier").get<double>();
    confidence.rawAgreementBrier = object.at("rawAgreementBrier").get<double>();
}

void from_json(const Json& json, SignalEvidence::HorizonEvidence& horizon) {
    const auto object = withCamelCaseKeys(json);
    // Each model entry decodes through the Metric overload above, which converts its own member
    // names. The model names themselves are not converted.
    horizon.models = object.at("models").get<std::map<std::string, SignalEvidence::Metric>>();
    horizon.coverage = object.at("coverage").get<SignalEvidence::Coverage>();
    horizon.confidence = object.at("confidence").get<std::map<std::string, SignalEvidence::Confidence>>();
}

void from_json(const Json& json, SignalEvidence& evidence) {
    const auto object = withCamelCaseKeys(json);
    // The horizon names stay as they appear in the file, and each horizon decodes through the
    // HorizonEvidence overload.
    evidence.horizons = object.at("horizons").get<std::map<std::string, SignalEvidence::HorizonEvidence>>();
    evidence.balancedLoss = object.at("balancedLoss").get<std::map<std::string, double>>();
    evidence.validCases = integerValue(object.at("validCases"));
    // get<bool> accepts only a JSON boolean. A 0 or 1 throws a type_error, and the evidence then
    // counts as absent.
    evidence.pointForecastRelease = object.at("pointForecastRelease").get<bool>();
}

} // namespace quorla
