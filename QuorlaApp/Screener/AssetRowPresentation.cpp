#include "Screener/AssetRowPresentation.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/NumberText.hpp"

#include "Store/Dates.hpp"

#include <cmath>

namespace orvanel {
namespace {

const QString kDash = dashText();

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

bool compressed(const quorla::ScreenResult& result) {
    return result.volatility() && result.volatility()->percentile <= 10;
}

} // namespace

AssetRowContext AssetRowContext::of(const AppModel& model) {
    return {model.screen(), model.agreementDirection(), model.patternRanking(), model.strengthPeriod(),
            model.forecast()};
}

AssetRowPresentation AssetRowPresentation::make(const quorla::ScreenResult& result, const AssetRowContext& context,
                                                std::optional<double> score) {
    AssetRowPresentation row;
    const auto& pattern = result.pattern();
    const auto projection = pattern.projection();

    if (context.direction) {
        row.primary = percentText(quorla::value(context.ranking, result));
        row.primaryColor = *context.direction == quorla::AgreementDirection::bullish ? Palette::mint : Palette::down;
        row.secondKind = SecondLine::caption;
        if (quorla::usesProbability(context.ranking)) {
            row.second = signedPercentText(projection) + QStringLiteral(" scenario");
        } else {
            const auto agreeing = *context.direction == quorla::AgreementDirection::bullish
                                      ? pattern.agreement.bullish()
                                      : pattern.agreement.bearish();
            row.second = QString::number(agreeing) + QLatin1Char('/') + QString::number(pattern.agreement.count()) +
                         QString::fromUtf8(" \u00b7 ") + signedPercentText(projection) + QStringLiteral(" est.");
        }
        return row;
    }

    switch (context.screen) {
    case Screen::volatility:
        row.primary = result.volatility() ? fixedText("%.1f", result.volatility()->percentile) : kDash;
        row.primaryColor = compressed(result) ? Palette::mint : Palette::muted;
        row.secondKind = SecondLine::compression;
        row.second = compressed(result) ? QStringLiteral("COMPRESSED") : QStringLiteral("NORMAL");
        return row;
    case Screen::pattern:
        row.primary = signedPercentText(projection);
        row.secondKind = SecondLine::caption;
        if (pattern.estimate)
            row.second = fromStd(quorla::label(context.forecast)) + QString::fromUtf8(" \u00b7 ") +
                         QString::number(pattern.matches.size()) + QStringLiteral(" paths");
        else if (pattern.strictPolicy)
            row.second = QStringLiteral("No qualified forecast");
        else
            row.second = QStringLiteral("Insufficient peers");
        break;
    default: {
        const auto found = result.strength().find(context.strengthPeriod);
        row.primary = found == result.strength().end() ? kDash : signedPercentText(found->second);
        if (context.screen == Screen::strength) row.secondKind = SecondLine::rankBadge;
        break;
    }
    }
    row.primaryColor = !score ? Palette::muted : (*score >= 0 ? Palette::mint : Palette::down);
    return row;
}

QString assetRowTooltip(const quorla::Asset& asset) {
    const QString day = asset.bars.empty() ? QStringLiteral("No date") : fromStd(quorla::Dates::string(asset.bars.back().date));
    const QString dot = QString::fromUtf8(" \u00b7 ");
    return fromStd(asset.source) + dot + day + dot + fromStd(asset.currency);
}

namespace RankMovementText {

QString change(const std::optional<quorla::RelativeStrengthRankMovement>& movement) {
    if (!movement || !movement->previousRank) return QStringLiteral("N/A");
    const int d = *movement->delta();
    if (d == 0) return QString::fromUtf8("\u2192 0");
    if (d > 0) return QString::fromUtf8("\u2191 ") + QString::number(d);
    return QString::fromUtf8("\u2193 ") + QString::number(-d);
}

QString help(const std::optional<quorla::RelativeStrengthRankMovement>& movement) {
    if (!movement) return QStringLiteral("Not enough price history to rank this timeframe.");
    const QString rank = QString::number(movement->currentRank);
    if (!movement->previousRank) return QStringLiteral("Rank ") + rank + QStringLiteral(". No comparable earlier rank is available.");
    const int d = *movement->delta();
    const QString moved = d == 0 ? QStringLiteral("Unchanged")
                          : d > 0 ? QStringLiteral("Up ") + QString::number(d) + QStringLiteral(" places")
                                  : QStringLiteral("Down ") + QString::number(-d) + QStringLiteral(" places");
    const QString day = movement->comparisonDay ? fromStd(*movement->comparisonDay) : QStringLiteral("the comparison date");
    return QStringLiteral("Rank ") + rank + QStringLiteral(", previously ") + QString::number(*movement->previousRank) +
           QStringLiteral(" as of ") + day + QStringLiteral(". ") + moved +
           QStringLiteral(". Ranked within the selected asset category, strongest return first. Search, watchlist, "
                          "and direction filters do not renumber ranks. Historical ranks use currently loaded assets.");
}

AdaptiveColor color(const std::optional<quorla::RelativeStrengthRankMovement>& movement) {
    if (!movement || !movement->previousRank || *movement->delta() == 0) return Palette::muted;
    return *movement->delta() > 0 ? Palette::mint : Palette::down;
}

} // namespace RankMovementText
} // namespace orvanel
