#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "ChartPatterns/TechnicalAssetScan.hpp"
#include "ChartPatterns/TechnicalPattern.hpp"
#endif

#include "Widgets/ChartShareRequest.hpp"

#include <QScrollArea>

class QAbstractButton;
class QHBoxLayout;

namespace orvanel {

class AppModel;
class MarketQuoteView;
class StarButton;
class TechnicalPatternChart;

// The right pane of the Chart Patterns screen for one formation: the asset with its quote, star and
// scale switch, the formation chart with its legend, five facts, the methodology and the data notes.
// Made afresh for each selected formation.
class TechnicalPatternDetail : public QScrollArea {
    Q_OBJECT
public:
    TechnicalPatternDetail(AppModel& model, quorla::TechnicalPattern pattern, quorla::TechnicalAssetScan scan,
                           double chartHeight, QWidget* parent = nullptr);

    const quorla::TechnicalPattern& pattern() const { return pattern_; }
    TechnicalPatternChart* chart() const { return chart_; }
    QAbstractButton* methodologyToggle() const { return methodologyToggle_; }
    void setChartHeight(double height);
    // The window's share button, placed above the chart; without one the share row stays empty.
    void setShareButtonMaker(const ChartShareButtonMaker& maker);
    // What a press of the share button shares: the formation chart as the pane draws it now.
    ChartShareRequest shareRequest() const;
    QWidget* shareButton() const { return shareButton_; }
    // The texts the pane shows now, top to bottom, for tests.
    QStringList visibleTexts() const;

private:
    void refreshQuotes();

    AppModel& model_;
    quorla::TechnicalPattern pattern_;
    quorla::TechnicalAssetScan scan_;
    QWidget* content_;
    StarButton* star_ = nullptr;
    MarketQuoteView* quote_ = nullptr;
    TechnicalPatternChart* chart_ = nullptr;
    QHBoxLayout* shareRow_ = nullptr;
    QWidget* shareButton_ = nullptr;
    QAbstractButton* methodologyToggle_ = nullptr;
};

} // namespace orvanel
