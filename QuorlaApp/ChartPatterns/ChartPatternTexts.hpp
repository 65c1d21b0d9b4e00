#pragma once

#include "ChartPatterns/TechnicalAssetScan.hpp"
#include "ChartPatterns/TechnicalPattern.hpp"
#include "Store/ChartScale.hpp"

#include <QLocale>
#include <QString>

#include <vector>

namespace orvanel {

// The texts of the Chart Patterns screen, as pure functions of what they describe.

// "412 / 450 assets eligible · 1.37s scan · cached on this computer"
QString scanStatusText(int eligible, int scanned, double elapsedSeconds);
inline constexpr const char* kScanStatusHelp =
    "Requires at least 60 daily, 40 three-day, or 30 weekly positive, finite closes with ordered dates. Three-day "
    "bars group three daily observations from the start of each asset\u2019s history. Gaps over 12, 18, or 24 "
    "calendar days respectively are excluded. An eligible asset may have no active formation.";
// The help of "Recent signals": how far back a confirmation still counts on the timeframe.
QString recentSignalsHelp(quorla::TechnicalTimeframe timeframe);
// "65/100"
QString minimumQualityText(double minimumQuality);
// "Confirmed Mar 5", "Failed …", "Detected …": the row's event word and short date.
QString eventText(const quorla::TechnicalPattern& pattern, const QLocale& locale = QLocale());

// The formation's state in words, from its dates.
QString stateDescription(const quorla::TechnicalPattern& pattern, const QLocale& locale = QLocale());
// "Completed daily closes"
QString completedClosesText(quorla::TechnicalTimeframe timeframe);
// Whether newer daily closes than the timeframe's last bar exist (the dashed tail).
bool hasIncompletePeriod(const quorla::TechnicalAssetScan& scan);

// One cell of the detail pane's facts: caption, value and note.
struct FormationFact {
    QString label;
    QString value;
    QString note;
    friend bool operator==(const FormationFact&, const FormationFact&) = default;
};
std::vector<FormationFact> formationFacts(const quorla::TechnicalPattern& pattern, const quorla::TechnicalAssetScan& scan);

// What sharing the formation chart says: "Head and shoulders · Confirmed", "Daily closing prices · Linear
// scale · Bullish" and the fixed note.
QString formationShareTitle(const quorla::TechnicalPattern& pattern);
QString formationShareSummary(const quorla::TechnicalPattern& pattern, quorla::ChartScale scale);
inline constexpr const char* kFormationShareNote =
    "Labeled formation and breakout boundaries. Shape quality measures geometry, not the probability of a "
    "profitable trade.";

} // namespace orvanel
