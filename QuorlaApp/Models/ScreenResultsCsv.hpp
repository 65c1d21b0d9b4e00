#pragma once

#include "Screening/ScreenResult.hpp"
#include "Screening/SignalRanking.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"

#include <optional>
#include <string>
#include <vector>

namespace orvanel {

// The settings of the screen that a results export records beside every row.
struct ScreenExportSettings {
    quorla::Horizon lookback = quorla::Horizon::sixMonths;
    quorla::Horizon forecast = quorla::Horizon::sixMonths;
    quorla::MatchScope scope = quorla::MatchScope::allAssets;
    quorla::SignalRanking ranking = quorla::SignalRanking::expectedReturn;
    // Present only while an agreement or probability ranking orders Pattern Match.
    std::optional<double> minimumAgreement;
};

// The 79-column CSV of screen results: a header line, one line per row, no line feed at the end.
std::string screenResultsCsv(const std::vector<quorla::ScreenResult>& rows, const ScreenExportSettings& settings);

} // namespace orvanel
