#pragma once

#include "Detail/CentralForecastBlock.hpp"
#include "Detail/PatternPalette.hpp"
#include "Detail/PatternVariant.hpp"

#include "Screening/ScreenResult.hpp"
#include "Store/ChartScale.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"

#include <QWidget>

#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace orvanel {

class MatchList;
class PatternAgreementView;
class ProjectionChart;
class MatchLegendButton;

// The label of the look-back the displayed matches actually used.
QString effectiveLookbackLabel(const quorla::PatternResult& pattern, quorla::Horizon lookback);

struct LegendItem {
    enum class Kind { observed, match, estimate, band };
    Kind kind = Kind::observed;
    QString text;
    AdaptiveColor color;
    double opacity = 1;
    // Match entries only.
    std::string matchID;
    bool hidden = false;
    QString symbolImage;
    QString help;
};

// Every text of the pattern-match section for one result and the current state.
struct PatternSectionContent {
    PatternVariant variant = PatternVariant::closest;
    QString headerLine;                 // "6M pattern  →  3M scenarios"
    QString methodTitle;                // empty in the weighted variant
    QString methodSymbol;
    QString methodCaption;
    std::optional<QString> strictNote;
    std::optional<QString> fallback;    // the look-back fallback sentence
    bool showsChart = false;
    std::vector<LegendItem> legend;
    QString methodNote;
    std::optional<QString> signalNote;
    std::optional<CentralForecastContent> forecast;
    std::optional<QString> notice;      // instead of the central forecast, when there is no projection
    std::optional<QString> estimateNote;
    bool showsEvidence = false;
};

PatternSectionContent patternSectionContent(const quorla::ScreenResult& result, quorla::Horizon lookback,
                                            quorla::Horizon forecast, const std::set<std::string>& hiddenMatches);

// The pattern-match section of the detail pane. The pane owns which matches are hidden and whether
// overlays show; the section asks it to change them.
class PatternMatchSection : public QWidget {
    Q_OBJECT
public:
    explicit PatternMatchSection(QWidget* parent = nullptr);

    void setContent(const quorla::ScreenResult& result, quorla::Horizon lookback, quorla::Horizon forecast,
                    quorla::MatchScope scope, quorla::ChartScale scale, double chartHeight, const std::set<std::string>& hiddenMatches,
                    bool showHistorical);
    // State changes that need no rebuild.
    void setHiddenMatches(const std::set<std::string>& hiddenMatches);
    void setShowHistorical(bool show);

    ProjectionChart* chart() const { return chart_; }
    const std::vector<MatchLegendButton*>& legendButtons() const { return buttons_; }
    // The chart's legend below it; none without a chart.
    QWidget* legend() const { return legend_; }
    QCheckBox* overlayToggle() const { return overlays_; }
    PatternAgreementView* agreement() const { return agreement_; }
    MatchList* matchList() const { return matchList_; }

signals:
    void toggleRequested(const std::string& matchID);
    void showHistoricalChanged(bool show);

private:
    void clear();

    QVBoxLayout* layout_;
    ProjectionChart* chart_ = nullptr;
    QWidget* legend_ = nullptr;
    QCheckBox* overlays_ = nullptr;
    PatternAgreementView* agreement_ = nullptr;
    MatchList* matchList_ = nullptr;
    std::vector<MatchLegendButton*> buttons_;
    std::vector<std::string> matchIDs_;
};

} // namespace orvanel
