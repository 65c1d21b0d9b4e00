/*
 * Derives the screener's shared captions from a snapshot of the model's screen, direction, ranking
 * and periods taken by of(). cards() builds the three metric cards from the rows and the bullish
 * and bearish counts the caller passes in. metricHeading() and methodNote() give the list's column
 * heading and footer note. On the pattern screen, the same checks on direction and then ranking
 * decide both the card notes and the heading, so their wording stays in step.
 */
#include "Screener/ScreenerSummary.hpp"

#include "Models/QtText.hpp"
#include "Widgets/SharedViews.hpp"

#include "Models/AppModel.hpp"
#include "Models/CountText.hpp"

#include <algorithm>

namespace orvanel {
namespace {

} // namespace

ScreenerSummary ScreenerSummary::of(const AppModel& model) {
    // Aggregate initialization: the values must follow the field order screen, direction, ranking,
    // strengthPeriod, rankChangePeriod, category.
    return {model.screen(),          model.agreementDirection(),  model.patternRanking(),
            model.strengthPeriod(),  model.rankChangePeriod(),    model.category()};
}

int compressionCount(const std::vector<quorla::ScreenResult>& rows) {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const quorla::ScreenResult& row) {
        // Rows without volatility are not counted, and a NaN percentile fails the comparison. A
        // percentile of exactly 10 counts; 10.5 does not.
        return row.volatility() && row.volatility()->percentile <= 10; // NaN compares false
    }));
}

std::array<MetricCardContent, 3> ScreenerSummary::cards(const std::vector<quorla::ScreenResult>& rows, int bullish,
                                                        int bearish) const {
    std::array<MetricCardContent, 3> cards;
    // Without a category filter, the note is a fixed text instead of the category's name.
    cards[0] = {QStringLiteral("UNIVERSE"), QString::number(rows.size()),
                category ? qtext(quorla::rawValue(*category)) : QStringLiteral("Across 4 asset classes"),
                QStringLiteral("square.grid.2x2"), Palette::primaryText};

    QString bullishNote, bearishNote;
    if (screen == Screen::pattern) {
        // On the pattern screen with no direction set, the notes speak of the weighted estimate.
        // With a direction, probability rankings give the probability notes and other rankings
        // give the agreement notes.
        if (!direction) {
            bullishNote = QStringLiteral("Positive weighted estimate");
            bearishNote = QStringLiteral("Negative weighted estimate");
        } else if (quorla::usesProbability(ranking)) {
            bullishNote = QStringLiteral("Higher rise probability");
            bearishNote = QStringLiteral("Higher fall probability");
        } else {
            bullishNote = QStringLiteral("More bullish agreement");
            bearishNote = QStringLiteral("More bearish agreement");
        }
    } else if (screen == Screen::volatility) {
        // The bullish note stays empty here because, on this screen, card 1 becomes the
        // compression card.
        bearishNote = QStringLiteral("Negative 3M returns");
    } else {
        // Other screens describe the returns over the chosen strength period, using that period's
        // label in both notes.
        const QString period = qtext(quorla::label(strengthPeriod));
        bullishNote = QStringLiteral("Positive ") + period + QStringLiteral(" returns");
        bearishNote = QStringLiteral("Negative ") + period + QStringLiteral(" returns");
    }

    // Volatility replaces the bullish card with a count of rows in compression. The bullish
    // argument is not used there.
    if (screen == Screen::volatility)
        cards[1] = {QStringLiteral("IN COMPRESSION"), QString::number(compressionCount(rows)),
                    QStringLiteral("At or below the 10th percentile"),
                    QStringLiteral("arrow.down.right.and.arrow.up.left"), Palette::mint};
    else
        cards[1] = {QStringLiteral("BULLISH"), QString::number(bullish), bullishNote, QStringLiteral("arrow.up.right"),
                    Palette::mint};
    // The bearish card is built on every screen. Only its note changes.
    cards[2] = {QStringLiteral("BEARISH"), QString::number(bearish), bearishNote, QStringLiteral("arrow.down.right"),
                Palette::down};
    return cards;
}

QString ScreenerSummary::metricHeading() const {
    if (screen == Screen::pattern) {
        // No direction gives ESTIMATE. Otherwise the ranking picks PROBABILITY or AGREEMENT, which
        // matches the card notes above.
        if (!direction) return QStringLiteral("ESTIMATE");
        return quorla::usesProbability(ranking) ? QStringLiteral("PROBABILITY") : QStringLiteral("AGREEMENT");
    }
    if (screen == Screen::volatility) return QStringLiteral("VOL %ILE");
    // Screens other than pattern and volatility fall through to a heading built from the strength
    // period's label.
    return qtext(quorla::label(strengthPeriod)) + QStringLiteral(" RETURN");
}

QString ScreenerSummary::methodNote() const {
    if (screen == Screen::pattern) return QStringLiteral("5 closest paths");
    if (screen == Screen::volatility) return QString::fromUtf8("Compression \u2260 direction");
    // Screens other than pattern and volatility describe the rank move over the chosen rank-change
    // period.
    return QString::fromUtf8("Rank move \u00b7 ") + qtext(quorla::label(rankChangePeriod));
}

// countText gets both the singular and the plural word, so the text follows the count.
QString resultsCountText(std::size_t count) { return QString::fromStdString(countText(count, "result", "results")); }

QString emptyStateMessage(bool noAssets, bool onlyWatchlist) {
    // No assets at all takes precedence over the watchlist filter, because showing all assets
    // would not bring any rows back.
    if (noAssets) return QStringLiteral("Import daily history or connect a data feed.");
    if (onlyWatchlist) return watchlistEmptyHint(QStringLiteral("Show all assets"));
    return QStringLiteral("Try another category, direction, or search.");
}


} // namespace orvanel
