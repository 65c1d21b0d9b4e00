/*
 * Loads the strict band-width multipliers from "strict-calibration.json" once and rejects the
 * whole file if any band is unusable. `current` caches `load`, and the JSON functions map `Band`
 * and the top-level struct one key per field.
 */
#include "Forecasting/StrictCalibration.hpp"

#include "Forecasting/ResourceDecoding.hpp"

#include <algorithm>
#include <cmath>

namespace quorla {

// The function-local static is computed once on first use; a rejected file stays absent for the
// rest of the process.
const std::optional<StrictCalibration>& StrictCalibration::current() {
    static const std::optional<StrictCalibration> calibration = load();
    return calibration;
}

std::optional<StrictCalibration> StrictCalibration::load() {
    auto calibration = decodeResource<StrictCalibration>("strict-calibration.json");
    if (!calibration) return std::nullopt;
    // Every band must have a finite, positive path and endpoint and a positive `n`. `all_of` is
    // true on an empty map, so a file with no bands passes. `policyKey` and `analogWeight` are not
    // checked.
    const bool bandsValid = std::all_of(calibration->bands.begin(), calibration->bands.end(), [](const auto& entry) {
        const auto& band = entry.second;
        return std::isfinite(band.path) && band.path > 0 && std::isfinite(band.endpoint) && band.endpoint > 0 && band.n > 0;
    });
    if (!bandsValid) return std::nullopt;
    return calibration;
}

void to_json(Json& json, const StrictCalibration::Band& band) {
    json = {{"path", band.path}, {"endpoint", band.endpoint}, {"n", band.n}};
}

void from_json(const Json& json, StrictCalibration::Band& band) {
    band.path = json.at("path").get<double>();
    band.endpoint = json.at("endpoint").get<double>();
    // `n` goes through `integerValue` like the other resource counts.
    band.n = integerValue(json.at("n"));
}

void to_json(Json& json, const StrictCalibration& calibration) {
    json = Json::object();
    json["policyKey"] = calibration.policyKey;
    json["analogWeight"] = calibration.analogWeight;
    json["bands"] = calibration.bands;
}

void from_json(const Json& json, StrictCalibration& calibration) {
    calibration.policyKey = json.at("policyKey").get<std::string>();
    calibration.analogWeight = json.at("analogWeight").get<double>();
    calibration.bands = getMap<StrictCalibration::Band>(json.at("bands"));
}

} // namespace quorla
