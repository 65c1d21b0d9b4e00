#pragma once

// Qt before the core: moc parses the standard library's concepts header only after Qt's own.
#include <QLocale>
#include <QWidget>

#include "Detail/PatternPalette.hpp"

#include "Forecasting/PatternResult.hpp"
#include "Store/AssetClass.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"

#include <set>
#include <string>
#include <vector>

class QGridLayout;

namespace orvanel {

// One historical match as a card.
struct MatchCard {
    std::string matchID;
    PaletteEntry color;
    bool hidden = false;
    QString symbol;
    quorla::AssetClass iconCategory = quorla::AssetClass::stocks;
    QString weight;      // "31.4% wt"; "— wt" for a match the agreement did not keep
    QString name;
    QString category;    // "Stocks", or "Historical asset"
    QString closeness;   // "Similarity 0.9 · distance 0.123" or "Shape 97.3% · aligned error 0.12"
    QString window;      // "Feb 2019 → Jul 2019"
    std::vector<double> path;
    QString next;        // "NEXT 3M"
    QString projected;   // "+4.20%"
    AdaptiveColor projectedColor;

    double opacity() const { return hidden ? 0.45 : 1; }
};

struct MatchListContent {
    QString caption; // "5 WEIGHTED HISTORICAL MATCHES"
    QString scope;   // "All loaded assets" or "Same category"
    std::vector<MatchCard> cards;
    QString windowsNote;
};

// "MMM yyyy" of a date's UTC day in the locale's month names.
QString matchMonth(quorla::Date date, const QLocale& locale = QLocale());

MatchListContent matchListContent(const quorla::PatternResult& pattern, quorla::MatchScope scope,
                                  quorla::Horizon forecast, const std::set<std::string>& hiddenMatches,
                                  const QLocale& locale = QLocale());

// The header, the three-column grid of match cards and the note on independent evidence.
class MatchList : public QWidget {
    Q_OBJECT
public:
    MatchList(const MatchListContent& content, QWidget* parent = nullptr);

    // Dims the hidden matches' cards in place.
    void setHiddenMatches(const std::set<std::string>& hiddenMatches);
    const std::vector<QWidget*>& cards() const { return cards_; }

private:
    std::vector<std::string> ids_;
    std::vector<QWidget*> cards_;
};

} // namespace orvanel
