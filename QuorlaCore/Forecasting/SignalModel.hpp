#pragma once

#include "Support/Json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorla {

// The calibrated signal model: per forecast horizon, a bullish and a bearish logistic classifier over the
// signal features, the median log return of each asset class and the band multipliers of each class.
struct SignalModel {
    // Calibrated logit = intercept + slope × score.
    struct Map {
        double intercept = 0;
        double slope = 0;
        friend bool operator==(const Map&, const Map&) = default;
    };

    struct Classifier {
        std::vector<double> center;
        std::vector<double> std;
        std::vector<double> coefficients;
        double intercept = 0;
        Map calibration;

        // Calibrated probability of the classifier's outcome for a feature vector.
        double probability(std::span<const double> features) const;
        friend bool operator==(const Classifier&, const Classifier&) = default;
    };

    struct Band {
        double pathLower = 0;
        double pathUpper = 0;
        double endpointLower = 0;
        double endpointUpper = 0;
        std::int64_t n = 0;
        friend bool operator==(const Band&, const Band&) = default;
    };

    struct Configuration {
        // Stocks, indexes, crypto, commodities.
        std::vector<double> medianLogReturns;
        std::map<std::string, Classifier> classifiers;
        // Keyed by the asset class's raw value.
        std::map<std::string, Band> bands;
        std::int64_t calibrationCount = 0;

        bool isValid(std::size_t featureCount) const;
        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    std::string version;
    bool releaseApproved = false;
    double analogWeight = 0;
    std::vector<std::string> featureNames;
    // Keyed by the forecast's month count in decimal.
    std::map<std::string, Configuration> horizons;

    // The signal features in their order, a unit analog weight and valid "3", "6" and "12" configurations.
    bool isValid() const;

    // The model in force ("signal-model.json"), read once: valid and approved, else absent.
    static const std::optional<SignalModel>& current();
    // Reads the resource now, under the same rules as `current`.
    static std::optional<SignalModel> load();

    friend bool operator==(const SignalModel&, const SignalModel&) = default;
};

void to_json(Json& json, const SignalModel::Map& map);
void from_json(const Json& json, SignalModel::Map& map);
void to_json(Json& json, const SignalModel::Classifier& classifier);
void from_json(const Json& json, SignalModel::Classifier& classifier);
void to_json(Json& json, const SignalModel::Band& band);
void from_json(const Json& json, SignalModel::Band& band);
void to_json(Json& json, const SignalModel::Configuration& configuration);
void from_json(const Json& json, SignalModel::Configuration& configuration);
void to_json(Json& json, const SignalModel& model);
void from_json(const Json& json, SignalModel& model);

} // namespace quorla
