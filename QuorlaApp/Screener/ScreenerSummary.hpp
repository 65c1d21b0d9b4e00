#pragma once

#include "Models/Screen.hpp"
#include "Widgets/Palette.hpp"

#include "Forecasting/AgreementDirection.hpp"
#include "Screening/ScreenResult.hpp"
#include "Screening/SignalRanking.hpp"
#include "Store/AssetClass.hpp"
#include "Store/RankChangePeriod.hpp"
#include "Store/StrengthPeriod.hpp"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace orvanel {

class AppModel;

struct MetricCardContent {
    QString title, value, note, icon;
    AdaptiveColor color;
};

// The screener's figures and captions that depend on the screen and the list, not on one row.
struct ScreenerSummary {
    Screen screen = Screen::pattern;
    std::optional<quorla::AgreementDirection> direction;
    quorla::SignalRanking ranking = quorla::SignalRanking::expectedReturn;
    quorla::StrengthPeriod strengthPeriod = quorla::StrengthPeriod::month;
    quorla::RankChangePeriod rankChangePeriod = quorla::RankChangePeriod::day;
    std::optional<quorla::AssetClass> category;

    static ScreenerSummary of(const AppModel& model);

    std::array<MetricCardContent, 3> cards(const std::vector<quorla::ScreenResult>& rows, int bullish,
                                           int bearish) const;
    QString metricHeading() const;
    QString methodNote() const;
};

// Rows at or below the 10th volatility percentile.
int compressionCount(const std::vector<quorla::ScreenResult>& rows);
QString resultsCountText(std::size_t count);
// The empty list's hint: how to get rows back.
QString emptyStateMessage(bool noAssets, bool onlyWatchlist);

} // namespace orvanel
