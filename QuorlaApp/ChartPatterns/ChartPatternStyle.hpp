#pragma once

#include "Widgets/Palette.hpp"

#include "ChartPatterns/TechnicalDirection.hpp"
#include "ChartPatterns/TechnicalPatternStatus.hpp"
#include "Support/Date.hpp"

#include <QLocale>
#include <QString>

namespace orvanel {

// Bullish mint, bearish down, undecided sky.
AdaptiveColor technicalColor(quorla::TechnicalDirection direction);
// Forming amber, confirmed mint, failed down.
AdaptiveColor statusColor(quorla::TechnicalPatternStatus status);
// "MMM d" of the UTC day in the locale: the formation list's dates.
QString shortDate(quorla::Date date, const QLocale& locale = QLocale());

} // namespace orvanel
