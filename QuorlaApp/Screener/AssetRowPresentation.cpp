/*
 * Turns one screen result and the model state gathered in AssetRowContext into a row's figure, its
 * colour and its second line. An agreement direction takes precedence over the screen: the figure
 * becomes the ranking's value, coloured by direction. Otherwise the screen picks the figure: the
 * volatility percentile, the pattern projection, or the strength change for the chosen period. On
 * the pattern and strength screens the colour follows the sign of the model's score.
 */
#include "Screener/AssetRowPresentation.hpp"

#include "Models/AppModel.hpp"
#include "Models/QtText.hpp"
#include "Widgets/NumberText.hpp"

#include "Store/Dates.hpp"

#include <cmath>

namespace orvanel {
namespace {

// Built once at static initialisation and shown wherever a value is missing.
const QString kDash = dashText();

// A result without volatility is never compressed. A percentile of 10.0 is compressed and 10.1 is
// not.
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

    // This branch returns, so the screen switch and the score colour below never apply while a
    // direction is set.
    if (context.direction) {
        row.primary = percentText(quorla::value(context.ranking, result));
        row.primaryColor = *context.direction == quorla::AgreementDirection::bullish ? Palette::mint : Palette::down;
        row.secondKind = SecondLine::caption;
        // Probability rankings show the projection as a scenario. The others show the agreeing
        // count over the total, then the projection as an estimate.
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
        // Missing volatility shows the dash and, since it is not compressed, the muted colour with
        // NORMAL.
        row.primary = result.volatility() ? fixedText("%.1f", result.volatility()->percentile) : kDash;
        row.primaryColor = compressed(result) ? Palette::mint : Palette::muted;
        row.secondKind = SecondLine::compression;
        row.second = compressed(result) ? QStringLiteral("COMPRESSED") : QStringLiteral("NORMAL");
        return row;
    case Screen::pattern:
        row.primary = signedPercentText(projection);
        row.secondKind = SecondLine::caption;
        // With an estimate the caption names the forecast horizon and the number of matched paths.
        // Without one it says whether the strict policy or a lack of peers left it empty.
        if (pattern.estimate)
            row.second = qtext(quorla::label(context.forecast)) + QString::fromUtf8(" \u00b7 ") +
                         QString::number(pattern.matches.size()) + QStringLiteral(" paths");
        else if (pattern.strictPolicy)
            row.second = QStringLiteral("No qualified forecast");
        else
            row.second = QStringLiteral("Insufficient peers");
        break;
    // Covers the strength screen and every other screen: a period missing from the strength map
    // shows the dash. Only the strength screen gets the rank badge; the others keep no second
    // line.
    default: {
        const auto found = result.strength().find(context.strengthPeriod);
        row.primary = found == result.strength().end() ? kDash : signedPercentText(found->second);
        if (context.screen == Screen::strength) row.secondKind = SecondLine::rankBadge;
        break;
    }
    }
    // No score gives the muted colour, zero or above gives mint, and below zero gives the down
    // colour.
    row.primaryColor = !score ? Palette::muted : (*score >= 0 ? Palette::mint : Palette::down);
    return row;
}

QString assetRowTooltip(const quorla::Asset& asset) {
    // The date is the last bar's date.
    const QString day = asset.bars.empty() ? QStringLiteral("No date") : qtext(quorla::Dates::string(asset.bars.back().date));
    const QString dot = QString::fromUtf8(" \u00b7 ");
    return qtext(asset.source) + dot + day + dot + qtext(asset.currency);
}

} // namespace orvanel
