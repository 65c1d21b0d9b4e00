// Raw values and labels of the small market enumerations.
#include "Store/AssetClass.hpp"
#include "Store/ChartScale.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"
#include "Store/RankChangePeriod.hpp"
#include "Store/StrengthPeriod.hpp"

#include <cmath>

namespace quorla {
namespace {

// Linear scan comparing each case's raw value with raw, which is a string view for string-backed
// enumerations and a 64-bit integer for numeric ones; nothing when no case matches.
template <class E, std::size_t N, class Raw>
std::optional<E> findByRaw(const std::array<E, N>& cases, Raw raw) {
    for (const auto value : cases)
        if (rawValue(value) == raw) return value;
    return std::nullopt;
}

// Raises a JSON type error (code 302) that quotes the rejected value, for example "unknown
// horizon: 7".
[[noreturn]] void throwUnknown(const Json& json, const char* what) {
    throw nlohmann::json::type_error::create(302, std::string("unknown ") + what + ": " + json.dump(), &json);
}

} // namespace

std::string_view rawValue(AssetClass category) {
    switch (category) {
    case AssetClass::stocks: return "Stocks";
    case AssetClass::indexes: return "Indexes";
    case AssetClass::crypto: return "Crypto";
    case AssetClass::commodities: return "Commodities";
    }
    // Reached only by a value outside the listed cases, which falls back to Stocks.
    return "Stocks";
}

std::string_view icon(AssetClass category) {
    switch (category) {
    case AssetClass::stocks: return "building.2";
    case AssetClass::indexes: return "chart.bar.xaxis";
    case AssetClass::crypto: return "bitcoinsign.circle";
    case AssetClass::commodities: return "shippingbox";
    }
    return "building.2";
}

// Exact, case-sensitive match: "stocks" is not found.
template <>
std::optional<AssetClass> fromRawValue<AssetClass>(std::string_view raw) {
    return findByRaw(kAllAssetClasses, raw);
}

void to_json(Json& json, const AssetClass& category) { json = std::string(rawValue(category)); }
void from_json(const Json& json, AssetClass& category) {
    // A non-string value is treated like an unknown name and throws.
    const auto parsed = json.is_string() ? fromRawValue<AssetClass>(json.get<std::string>()) : std::nullopt;
    if (!parsed) throwUnknown(json, "category");
    category = *parsed;
}

std::string label(Horizon horizon) {
    const int months = rawValue(horizon);
    // Under a year prints months, otherwise whole years: 6 gives "6M", 12 gives "1Y", 36 gives
    // "3Y".
    return months < 12 ? std::to_string(months) + "M" : std::to_string(months / 12) + "Y";
}

template <>
std::optional<Horizon> fromRawValue<Horizon>(std::int64_t raw) {
    return findByRaw(kAllHorizons, raw);
}

void to_json(Json& json, const Horizon& horizon) { json = rawValue(horizon); }
void from_json(const Json& json, Horizon& horizon) {
    // Only JSON integers are accepted, so a float such as 3.0 throws like an unknown value.
    const auto parsed = json.is_number_integer() ? fromRawValue<Horizon>(json.get<std::int64_t>()) : std::nullopt;
    if (!parsed) throwUnknown(json, "horizon");
    horizon = *parsed;
}

std::string_view label(StrengthPeriod period) {
    switch (period) {
    case StrengthPeriod::day: return "1D";
    case StrengthPeriod::week: return "7D";
    case StrengthPeriod::month: return "1M";
    case StrengthPeriod::quarter: return "3M";
    case StrengthPeriod::halfYear: return "6M";
    }
    return "1D";
}

// Day and week have no whole-month length and give nothing.
std::optional<int> months(StrengthPeriod period) {
    switch (period) {
    case StrengthPeriod::month: return 1;
    case StrengthPeriod::quarter: return 3;
    case StrengthPeriod::halfYear: return 6;
    default: return std::nullopt;
    }
}

template <>
std::optional<StrengthPeriod> fromRawValue<StrengthPeriod>(std::int64_t raw) {
    return findByRaw(kAllStrengthPeriods, raw);
}

void to_json(Json& json, const StrengthPeriod& period) { json = rawValue(period); }
void from_json(const Json& json, StrengthPeriod& period) {
    const auto parsed =
        json.is_number_integer() ? fromRawValue<StrengthPeriod>(json.get<std::int64_t>()) : std::nullopt;
    if (!parsed) throwUnknown(json, "strength period");
    period = *parsed;
}

std::string_view rawValue(RankChangePeriod period) {
    switch (period) {
    case RankChangePeriod::day: return "1D";
    case RankChangePeriod::week: return "1W";
    case RankChangePeriod::month: return "1M";
    }
    return "1D";
}

template <>
std::optional<RankChangePeriod> fromRawValue<RankChangePeriod>(std::string_view raw) {
    return findByRaw(kAllRankChangePeriods, raw);
}

void to_json(Json& json, const RankChangePeriod& period) { json = std::string(rawValue(period)); }
void from_json(const Json& json, RankChangePeriod& period) {
    const auto parsed = json.is_string() ? fromRawValue<RankChangePeriod>(json.get<std::string>()) : std::nullopt;
    if (!parsed) throwUnknown(json, "rank change period");
    period = *parsed;
}

std::string_view rawValue(MatchScope scope) {
    // Every value other than allAssets maps to "Same category".
    return scope == MatchScope::allAssets ? "All loaded assets" : "Same category";
}

template <>
std::optional<MatchScope> fromRawValue<MatchScope>(std::string_view raw) {
    return findByRaw(kAllMatchScopes, raw);
}

std::string_view rawValue(ChartScale scale) { return scale == ChartScale::linear ? "Linear" : "Log"; }

template <>
std::optional<ChartScale> fromRawValue<ChartScale>(std::string_view raw) {
    return findByRaw(kAllChartScales, raw);
}

namespace ChartScales {

// Maps a value onto the axis: unchanged for linear, the natural log for logarithmic. Infinite or
// NaN input gives nothing, and so does zero or a negative value on the log scale; 1 maps to 0.
std::optional<double> transform(ChartScale scale, double value) {
    if (!std::isfinite(value)) return std::nullopt;
    if (scale == ChartScale::linear) return value;
    if (value <= 0) return std::nullopt;
    return std::log(value);
}

// Undoes transform: exp on the log scale, so 0 maps back to 1.
double inverse(ChartScale scale, double value) { return scale == ChartScale::logarithmic ? std::exp(value) : value; }

// True only for a non-empty series whose values are all finite and, on the log scale, all above
// zero; a single 0 on the log scale rejects the whole series.
bool supports(ChartScale scale, std::span<const double> values) {
    if (values.empty()) return false;
    for (const double value : values) {
        if (!std::isfinite(value)) return false;
        if (scale == ChartScale::logarithmic && value <= 0) return false;
    }
    return true;
}

} // namespace ChartScales
} // namespace quorla
