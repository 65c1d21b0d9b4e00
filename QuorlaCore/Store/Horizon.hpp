#pragma once

#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <string>

namespace quorla {

// A look-back or forecast length; the raw value is the number of months.
enum class Horizon { threeMonths = 3, sixMonths = 6, twelveMonths = 12, threeYears = 36, fiveYears = 60, tenYears = 120 };

inline constexpr std::array kAllHorizons{Horizon::threeMonths, Horizon::sixMonths, Horizon::twelveMonths,
                                         Horizon::threeYears,  Horizon::fiveYears, Horizon::tenYears};
// The forecast lengths pickers offer.
inline constexpr std::array kForecastHorizons{Horizon::threeMonths, Horizon::sixMonths, Horizon::twelveMonths};

constexpr int rawValue(Horizon horizon) { return static_cast<int>(horizon); }
std::string label(Horizon horizon);

template <>
std::optional<Horizon> fromRawValue<Horizon>(std::int64_t raw);

void to_json(Json& json, const Horizon& horizon);
void from_json(const Json& json, Horizon& horizon);

} // namespace quorla
