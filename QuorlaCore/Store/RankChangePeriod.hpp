#pragma once

#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <string_view>

namespace quorla {

// How far back a rank is compared; raw value, label and id are the same text.
enum class RankChangePeriod { day, week, month };

inline constexpr std::array kAllRankChangePeriods{RankChangePeriod::day, RankChangePeriod::week,
                                                  RankChangePeriod::month};

std::string_view rawValue(RankChangePeriod period);
inline std::string_view label(RankChangePeriod period) { return rawValue(period); }

template <>
std::optional<RankChangePeriod> fromRawValue<RankChangePeriod>(std::string_view raw);

void to_json(Json& json, const RankChangePeriod& period);
void from_json(const Json& json, RankChangePeriod& period);

} // namespace quorla
