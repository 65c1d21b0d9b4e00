#pragma once

#include "Screening/ConfluenceSettings.hpp"
#include "Screening/RelativeStrengthRankMovement.hpp"
#include "Screening/ScreenResult.hpp"
#include "Store/Horizon.hpp"
#include "Store/RankChangePeriod.hpp"
#include "Store/StrengthPeriod.hpp"

#include <QString>

#include <optional>

namespace orvanel {

// "Conditions · 6M → 6M · ±10% return · Daily · 3M strength / 1D move"
QString conditionsSummary(quorla::Horizon lookback, quorla::Horizon forecast, const quorla::ConfluenceSettings& settings,
                          quorla::StrengthPeriod period, quorla::RankChangePeriod rankChange);
// "Daily formations · 3M strength · 1D rank move"
QString formationContext(const quorla::ConfluenceSettings& settings, quorla::StrengthPeriod period,
                         quorla::RankChangePeriod rankChange);
// "3M return +3.52% · compared with 2024-03-04", with "—" and "unavailable" for what is missing.
QString strengthContext(const quorla::ScreenResult& result, quorla::StrengthPeriod period,
                        const std::optional<quorla::RelativeStrengthRankMovement>& movement);

} // namespace orvanel
