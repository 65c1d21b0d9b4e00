#pragma once

#include "Forecasting/SignalFeatures.hpp"
#include "Forecasting/SignalModel.hpp"
#include "Store/AssetClass.hpp"

namespace quorla::test {

// A classifier that ignores every feature: its probability is the logistic of the calibration intercept.
inline SignalModel::Classifier constantClassifier(double logit) {
    SignalModel::Classifier classifier;
    classifier.center.assign(SignalFeatures::kCount, 0);
    classifier.std.assign(SignalFeatures::kCount, 1);
    classifier.coefficients.assign(SignalFeatures::kCount, 0);
    classifier.calibration = {logit, 1};
    return classifier;
}

// A valid, approved model for the horizons 3, 6 and 12 months.
inline SignalModel validSignalModel() {
    SignalModel model;
    model.version = "test";
    model.releaseApproved = true;
    model.analogWeight = 0.5;
    model.featureNames.assign(SignalFeatures::names.begin(), SignalFeatures::names.end());
    SignalModel::Configuration configuration;
    configuration.medianLogReturns = {0.02, 0.015, 0.05, 0.01};
    configuration.classifiers["bullish"] = constantClassifier(0.4);
    configuration.classifiers["bearish"] = constantClassifier(-0.4);
    for (const auto category : kAllAssetClasses)
        configuration.bands[std::string(rawValue(category))] = {-1.2, 1.1, -1.5, 1.4, 100};
    configuration.calibrationCount = 500;
    for (const char* key : {"3", "6", "12"}) model.horizons[key] = configuration;
    return model;
}

} // namespace quorla::test
