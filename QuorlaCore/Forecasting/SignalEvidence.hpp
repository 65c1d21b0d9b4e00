#pragma once

#include "Support/Json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorla {

// Evaluation figures of the signal model and the models it is compared with ("signal-evidence.json").
struct SignalEvidence {
    struct Metric {
        std::int64_t n = 0;
        double loss = 0;
        double balancedLoss = 0;
        double returnPpMae = 0;
        double directionAccuracy = 0;
        double alwaysUp = 0;
    };

    struct Coverage {
        std::int64_t n = 0;
        double endpoint = 0;
        double pointwise = 0;
        double wholePath = 0;
        double meanEndpointWidthPp = 0;
    };

    // Brier scores of one probability method, of the base rate and of the raw agreement rate.
    struct Confidence {
        double brier = 0;
        double baseBrier = 0;
        double rawAgreementBrier = 0;
    };

    struct HorizonEvidence {
        std::map<std::string, Metric> models;
        Coverage coverage;
        std::map<std::string, Confidence> confidence;
    };

    std::map<std::string, HorizonEvidence> horizons;
    std::map<std::string, double> balancedLoss;
    std::int64_t validCases = 0;
    bool pointForecastRelease = false;

    // Read once; absent when the resource is missing or does not decode.
    static const std::optional<SignalEvidence>& bundled();
    static std::optional<SignalEvidence> load();
};

void from_json(const Json& json, SignalEvidence::Metric& metric);
void from_json(const Json& json, SignalEvidence::Coverage& coverage);
void from_json(const Json& json, SignalEvidence::Confidence& confidence);
void from_json(const Json& json, SignalEvidence::HorizonEvidence& horizon);
void from_json(const Json& json, SignalEvidence& evidence);

} // namespace quorla
