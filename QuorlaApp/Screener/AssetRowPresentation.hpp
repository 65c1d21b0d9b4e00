#pragma once

#include "Models/Screen.hpp"
#include "Widgets/Palette.hpp"

#include "Forecasting/AgreementDirection.hpp"
#include "Screening/ScreenResult.hpp"
#include "Screening/SignalRanking.hpp"
#include "Store/Horizon.hpp"
#include "Store/StrengthPeriod.hpp"

#include <QString>

#include <optional>

namespace orvanel {

class AppModel;

// The model state a row depends on besides its own result.
struct AssetRowContext {
    Screen screen = Screen::pattern;
    std::optional<quorla::AgreementDirection> direction;
    quorla::SignalRanking ranking = quorla::SignalRanking::expectedReturn;
    quorla::StrengthPeriod strengthPeriod = quorla::StrengthPeriod::month;
    quorla::Horizon forecast = quorla::Horizon::sixMonths;

    static AssetRowContext of(const AppModel& model);
};

// Texts and colours of one results row.
struct AssetRowPresentation {
    enum class SecondLine { none, caption, compression, rankBadge };

    QString primary;
    AdaptiveColor primaryColor;
    SecondLine secondKind = SecondLine::none;
    QString second; // the caption or the compression word

    // `score` is the model's score of the result (absent when it has none).
    static AssetRowPresentation make(const quorla::ScreenResult& result, const AssetRowContext& context,
                                     std::optional<double> score);
};

// "source · yyyy-MM-dd · currency", "No date" without bars.
QString assetRowTooltip(const quorla::Asset& asset);

} // namespace orvanel
