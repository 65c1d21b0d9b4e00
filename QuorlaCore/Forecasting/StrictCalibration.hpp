#pragma once

#include "Support/Json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorla {

// Band-width multipliers measured for one strict policy and analog weight ("strict-calibration.json").
struct StrictCalibration {
    struct Band {
        double path = 0;
        double endpoint = 0;
        std::int64_t n = 0;
        friend bool operator==(const Band&, const Band&) = default;
    };

    std::string policyKey;
    double analogWeight = 0;
    // Keyed by "<look-back months>-<forecast months>", e.g. "12-3".
    std::map<std::string, Band> bands;

    // Read once; absent when missing, undecodable, or any band is not positive and finite.
    static const std::optional<StrictCalibration>& current();
    static std::optional<StrictCalibration> load();

    friend bool operator==(const StrictCalibration&, const StrictCalibration&) = default;
};

void to_json(Json& json, const StrictCalibration::Band& band);
void from_json(const Json& json, StrictCalibration::Band& band);
void to_json(Json& json, const StrictCalibration& calibration);
void from_json(const Json& json, StrictCalibration& calibration);

} // namespace quorla
