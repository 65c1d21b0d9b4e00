/*
 * Builds the Chart Patterns screen's user-visible strings from scan counts, timeframes, pattern
 * records and their scans. Each function reads only its arguments and locale. Sentences use full
 * dates from Dates::string through day, while event rows use shortDate. Prices go through
 * priceText in the given locale, and numbers go through fixedText and roundedText.
 */
#include "ChartPatterns/ChartPatternTexts.hpp"

#include "ChartPatterns/ChartPatternStyle.hpp"
#include "Models/QtText.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/PriceText.hpp"

#include "Store/Dates.hpp"

#include <cmath>

namespace orvanel {
namespace {

QString day(quorla::Date date) { return QString::fromStdString(quorla::Dates::string(date)); }

} // namespace

// Eligible count comes first, then the scanned count, then the elapsed time with two decimals. For
// example, (412, 450, 1.368) gives "412 / 450 assets eligible · 1.37s scan · cached on this
// computer".
QString scanStatusText(int eligible, int scanned, double elapsedSeconds) {
    return QString::number(eligible) + QStringLiteral(" / ") + QString::number(scanned) +
           QStringLiteral(" assets eligible \u00b7 ") + fixedText("%.2f", elapsedSeconds) +
           QStringLiteral("s scan \u00b7 cached on this computer");
}

QString recentSignalsHelp(quorla::TechnicalTimeframe timeframe) {
    // Combines the timeframe's recentBars count with its observation label, followed by the fixed
    // rules about failed setups and Gartleys.
    return QStringLiteral("Confirmed within the last ") + QString::number(quorla::recentBars(timeframe)) + ' ' +
           qtext(quorla::observationLabel(timeframe)) +
           QStringLiteral(". Failed setups are excluded. Gartleys trigger at D completion.");
}

QString minimumQualityText(double minimumQuality) { return roundedText(minimumQuality) + QStringLiteral("/100"); }

QString eventText(const quorla::TechnicalPattern& pattern, const QLocale& locale) {
    // Failed is checked first, then confirmed; every other status, such as forming, reads
    // "Detected".
    const char* word = pattern.status == quorla::TechnicalPatternStatus::failed      ? "Failed"
                       : pattern.status == quorla::TechnicalPatternStatus::confirmed ? "Confirmed"
                                                                                      : "Detected";
    return QString::fromLatin1(word) + ' ' + shortDate(pattern.eventDate(), locale);
}

QString stateDescription(const quorla::TechnicalPattern& pattern, const QLocale& locale) {
    // The buffer fraction is shown as a percentage with two decimals, so 0.005 reads "0.50%".
    const QString buffer = fixedText("%.2f%%", pattern.bufferFraction * 100);
    const auto price = [&](double value) { return priceText(value, locale); };
    // Without a confirmation price the sentence leaves the close out rather than print 0.
    const auto closeClause = [&](const char* lead) {
        return pattern.confirmationPrice ? QString::fromLatin1(lead) + price(*pattern.confirmationPrice) : QString();
    };
    const auto& confirmed = pattern.confirmedAt;
    const auto& failed = pattern.failedAt;
    // The branches are tried in order: a confirmed Gartley has its own wording whether or not it
    // failed, then failed without confirmation, failed after confirmation, and plain confirmation;
    // anything left is described as forming. An unconfirmed Gartley therefore falls through to the
    // generic branches.
    if (pattern.kind == quorla::TechnicalPatternKind::gartley && confirmed) {
        QString out = QStringLiteral("Completed at D on ") + day(*confirmed) + closeClause(", at a close of ") +
                      QStringLiteral(". No later rebound or trendline break is required.");
        if (!failed) return out + QStringLiteral(" X is the invalidation level, with a ") + buffer +
                            QStringLiteral(" buffer.");
        return out + QStringLiteral(" Invalidated on ") + day(*failed) + QStringLiteral(" by a close beyond X and its ") +
               buffer + QStringLiteral(" buffer.");
    }
    if (failed && !confirmed)
        return QStringLiteral("Failed on ") + day(*failed) +
               QStringLiteral(": a close broke the opposite boundary before confirmation.");
    if (failed && confirmed)
        return QStringLiteral("Confirmed on ") + day(*confirmed) + QStringLiteral(", then failed on ") + day(*failed) +
               QStringLiteral(" when a close returned through the breakout boundary. The original direction is "
                              "retained for context.");
    if (confirmed)
        return QStringLiteral("Confirmed on ") + day(*confirmed) + closeClause(" at a close of ") +
               QStringLiteral(". Confirmation requires a close beyond the boundary plus a ") + buffer +
               QStringLiteral(" buffer. A later close back through the boundary can mark the setup failed.");
    QString side;
    // A forming setup waits on the boundary in its direction: the upper level for bullish, the
    // lower for bearish, and outside the range joined by an en dash for undecided.
    switch (pattern.direction) {
    case quorla::TechnicalDirection::bullish: side = QStringLiteral("above ") + price(pattern.upperLevel); break;
    case quorla::TechnicalDirection::bearish: side = QStringLiteral("below ") + price(pattern.lowerLevel); break;
    case quorla::TechnicalDirection::undecided:
        side = QStringLiteral("outside ") + price(pattern.lowerLevel) + QStringLiteral("\u2013") +
               price(pattern.upperLevel);
        break;
    }
    return QStringLiteral("Forming: waiting for a close ") + side + QStringLiteral(", plus a ") + buffer +
           QStringLiteral(" buffer. Sloping boundaries move with each observation. There is no confirmed breakout yet.");
}

QString completedClosesText(quorla::TechnicalTimeframe timeframe) {
    return QStringLiteral("Completed ") + qtext(quorla::rawValue(timeframe)).toLower() + QStringLiteral(" closes");
}

bool hasIncompletePeriod(const quorla::TechnicalAssetScan& scan) {
    // Without an asset, or with either bar series empty, there is no tail. Otherwise there is one
    // when the last daily date is later than the last timeframe bar's date.
    if (!scan.asset || scan.asset->bars.empty() || scan.bars.empty()) return false;
    return scan.asset->bars.back().date > scan.bars.back().date;
}

std::vector<FormationFact> formationFacts(const quorla::TechnicalPattern& pattern, const quorla::TechnicalAssetScan& scan) {
    const bool failed = pattern.status == quorla::TechnicalPatternStatus::failed;
    const bool gartley = pattern.kind == quorla::TechnicalPatternKind::gartley;
    const bool hasDaily = scan.asset && !scan.asset->bars.empty();
    // Five facts in fixed order. A non-finite quality shows a dash, and the notes change with a
    // failed status or a Gartley. Without an asset the last fact shows a dash and has an empty
    // note.
    return {
        {QStringLiteral("SHAPE QUALITY"),
         std::isfinite(pattern.quality) ? roundedText(pattern.quality) + QStringLiteral(" / 100") : dashText(),
         QStringLiteral("Geometry only")},
        {QStringLiteral("DIRECTION"), qtext(quorla::rawValue(pattern.direction)),
         failed ? QStringLiteral("Original setup direction") : QStringLiteral("Signal direction")},
        {QStringLiteral("FIRST DETECTABLE"), day(pattern.detectableAt),
         gartley ? QStringLiteral("First eligible D close") : QStringLiteral("Includes pivot-confirmation lag")},
        {QStringLiteral("CHART THROUGH"), day(pattern.asOf),
         QStringLiteral("Completed ") + qtext(quorla::rawValue(pattern.timeframe)).toLower() + QStringLiteral(" bars")},
        {QStringLiteral("LATEST DAILY DATA"), hasDaily ? day(scan.asset->bars.back().date) : dashText(),
         scan.asset ? qtext(quorla::rawValue(scan.asset->category)) : QString()},
    };
}

QString formationShareTitle(const quorla::TechnicalPattern& pattern) {
    return qtext(quorla::rawValue(pattern.kind)) + QStringLiteral(" \u00b7 ") + qtext(quorla::rawValue(pattern.status));
}

QString formationShareSummary(const quorla::TechnicalPattern& pattern, quorla::ChartScale scale) {
    return qtext(quorla::rawValue(pattern.timeframe)) + QStringLiteral(" closing prices \u00b7 ") +
           (scale == quorla::ChartScale::logarithmic ? QStringLiteral("Log") : QStringLiteral("Linear")) +
           QStringLiteral(" scale \u00b7 ") + qtext(quorla::rawValue(pattern.direction));
}

} // namespace orvanel
