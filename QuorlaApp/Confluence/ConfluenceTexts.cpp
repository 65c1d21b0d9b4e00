/*
 * Builds the confluence view's one-line captions by joining the labels of the chosen horizons,
 * periods and settings with middle dots.
 */
#include "Confluence/ConfluenceTexts.hpp"

#include "Models/QtText.hpp"
#include "Widgets/NumberText.hpp"

namespace orvanel {
namespace {

} // namespace

QString conditionsSummary(quorla::Horizon lookback, quorla::Horizon forecast, const quorla::ConfluenceSettings& settings,
                          quorla::StrengthPeriod period, quorla::RankChangePeriod rankChange) {
    // The timeframe string appears exactly as stored in the settings, while the horizons and
    // periods go through label.
    return QStringLiteral("Conditions \u00b7 ") + QString::fromStdString(quorla::label(lookback)) +
           QStringLiteral(" \u2192 ") + QString::fromStdString(quorla::label(forecast)) + QStringLiteral(" \u00b7 \u00b1") +
           wholePercentText(settings.minimumReturn) + QStringLiteral(" return \u00b7 ") +
           QString::fromStdString(settings.timeframe) + QStringLiteral(" \u00b7 ") + qtext(quorla::label(period)) +
           QStringLiteral(" strength / ") + qtext(quorla::label(rankChange)) + QStringLiteral(" move");
}

QString formationContext(const quorla::ConfluenceSettings& settings, quorla::StrengthPeriod period,
                         quorla::RankChangePeriod rankChange) {
    return QString::fromStdString(settings.timeframe) + QStringLiteral(" formations \u00b7 ") + qtext(quorla::label(period)) +
           QStringLiteral(" strength \u00b7 ") + qtext(quorla::label(rankChange)) + QStringLiteral(" rank move");
}

QString strengthContext(const quorla::ScreenResult& result, quorla::StrengthPeriod period,
                        const std::optional<quorla::RelativeStrengthRankMovement>& movement) {
    // A period missing from the result's strength map is passed on as no value rather than as
    // zero.
    const auto found = result.strength().find(period);
    const auto value = found == result.strength().end() ? std::nullopt : std::optional<double>(found->second);
    // The day is shown only when there is a movement and it carries a comparison day; otherwise
    // the text reads "unavailable".
    const QString day = movement && movement->comparisonDay ? QString::fromStdString(*movement->comparisonDay)
                                                            : QStringLiteral("unavailable");
    return qtext(quorla::label(period)) + QStringLiteral(" return ") + signedPercentText(value) +
           QStringLiteral(" \u00b7 compared with ") + day;
}

} // namespace orvanel
