/*
 * Maps technical directions and pattern statuses to palette colours, and formats a date as a
 * locale's short month and day of its UTC calendar day.
 */
#include "ChartPatterns/ChartPatternStyle.hpp"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace orvanel {

AdaptiveColor technicalColor(quorla::TechnicalDirection direction) {
    switch (direction) {
    case quorla::TechnicalDirection::bullish: return Palette::mint;
    case quorla::TechnicalDirection::bearish: return Palette::down;
    case quorla::TechnicalDirection::undecided: return Palette::sky;
    }
    // Reached only for a value outside the enum's listed cases.
    return Palette::sky;
}

AdaptiveColor statusColor(quorla::TechnicalPatternStatus status) {
    switch (status) {
    case quorla::TechnicalPatternStatus::forming: return Palette::amber;
    case quorla::TechnicalPatternStatus::confirmed: return Palette::mint;
    case quorla::TechnicalPatternStatus::failed: return Palette::down;
    }
    return Palette::muted;
}

QString shortDate(quorla::Date date, const QLocale& locale) {
    // Seconds are scaled to milliseconds and floored, then read in UTC so that the day shown does
    // not shift with the computer's time zone.
    const auto moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(date.unixSeconds() * 1000)),
                                                       QTimeZone::utc());
    return locale.toString(moment, QStringLiteral("MMM d"));
}

} // namespace orvanel
