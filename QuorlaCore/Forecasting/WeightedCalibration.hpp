#pragma once

#include "Forecasting/WeightedPatternPolicy.hpp"
#include "Support/Json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

// Logistic maps for calibrated agreement rates and band multipliers per forecast horizon.
struct WeightedCalibration {
    struct Logistic {
        double intercept = 0;
        double slope = 0;
        std::int64_t n = 0;

        // Calibrated probability of a smoothed agreement rate; absent outside the map's domain.
        std::optional<double> probability(double rate, double effectiveCount) const;

        friend bool operator==(const Logistic&, const Logistic&) = default;
    };

    struct Band {
        double endpoint = 0;
        double path = 0;
        std::int64_t n = 0;

        friend bool operator==(const Band&, const Band&) = default;
    };

    std::string version;
    std::vector<std::int64_t> years;
    // Keyed "bullish" and "bearish".
    std::map<std::string, Logistic> probability;
    // Keyed by the forecast horizon's month count: "3", "6", "12", ...
    std::map<std::string, Band> bands;

    // Loaded once from "weighted-calibration.json", only alongside a current policy of the same version.
    static const std::optional<WeightedCalibration>& current();
    // Reads the resource now and checks it against the given policy (what `current` caches).
    static std::optional<WeightedCalibration> load(const std::optional<WeightedPatternPolicy>& policy);

    friend bool operator==(const WeightedCalibration&, const WeightedCalibration&) = default;
};

void to_json(OrderedJson& json, const WeightedCalibration::Logistic& logistic);
void from_json(const Json& json, WeightedCalibration::Logistic& logistic);
void to_json(OrderedJson& json, const WeightedCalibration::Band& band);
void from_json(const Json& json, WeightedCalibration::Band& band);
void to_json(OrderedJson& json, const WeightedCalibration& calibration);
void from_json(const Json& json, WeightedCalibration& calibration);

} // namespace quorla
