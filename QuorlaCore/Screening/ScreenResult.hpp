#pragma once

#include "Forecasting/PatternResult.hpp"
#include "Forecasting/SignalSummary.hpp"
#include "Screening/VolatilityResult.hpp"
#include "Store/Asset.hpp"
#include "Store/StrengthPeriod.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quorla {

// One screened asset: the asset as handed to the screen, its analog forecast, volatility compression,
// returns by strength period and, when the signal model ran, its calibrated signal. Only the signal
// can change after construction. The asset is shared, never copied with the result: a screen's
// results and the list that handed it their assets hold one copy of every history between them.
class ScreenResult {
public:
    ScreenResult(std::shared_ptr<const Asset> asset, PatternResult pattern, std::optional<VolatilityResult> volatility,
                 std::map<StrengthPeriod, double> strength, std::optional<SignalSummary> signal = std::nullopt)
        : asset_(std::move(asset)), pattern_(std::move(pattern)), volatility_(std::move(volatility)),
          strength_(std::move(strength)), signal_(std::move(signal)) {}
    ScreenResult(Asset asset, PatternResult pattern, std::optional<VolatilityResult> volatility,
                 std::map<StrengthPeriod, double> strength, std::optional<SignalSummary> signal = std::nullopt)
        : ScreenResult(std::make_shared<const Asset>(std::move(asset)), std::move(pattern), std::move(volatility),
                       std::move(strength), std::move(signal)) {}

    std::string id() const { return asset_->id(); }

    const Asset& asset() const { return *asset_; }
    const PatternResult& pattern() const { return pattern_; }
    const std::optional<VolatilityResult>& volatility() const { return volatility_; }
    // Only the periods whose return could be measured have a key.
    const std::map<StrengthPeriod, double>& strength() const { return strength_; }
    const std::optional<SignalSummary>& signal() const { return signal_; }
    void setSignal(std::optional<SignalSummary> signal) { signal_ = std::move(signal); }

private:
    std::shared_ptr<const Asset> asset_;
    PatternResult pattern_;
    std::optional<VolatilityResult> volatility_;
    std::map<StrengthPeriod, double> strength_;
    std::optional<SignalSummary> signal_;
};

} // namespace quorla
