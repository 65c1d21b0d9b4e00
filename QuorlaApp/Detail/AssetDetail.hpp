#pragma once

#include "Detail/ConfluenceEvidenceView.hpp"
#include "Widgets/AssetDetailPane.hpp"
#include "Widgets/ChartShareRequest.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/MarketQuoteView.hpp"

#include "Models/AppModel.hpp"

#include "Screening/ScreenResult.hpp"

#include <QScrollArea>

#include <set>
#include <string>
#include <vector>

class QVBoxLayout;
class QAbstractButton;

namespace orvanel {

class PatternMatchSection;
class CoverageFooter;

// The header's freshness line: "Data through …", its symbol image and whether the history needs an update.
struct FreshnessContent {
    QString text;
    QString symbolImage;
    bool needsUpdate = false;
};

FreshnessContent freshnessContent(const quorla::Asset& asset, quorla::Date now);

// The detail pane of one screened asset: header, freshness, notes, the section of the current screen and
// the data coverage. It lays out results already computed and the application model's published state.
class AssetDetail : public AssetDetailPane {
    Q_OBJECT
public:
    AssetDetail(AppModel& model, quorla::ScreenResult result, double chartHeight, QWidget* parent = nullptr);

    // Another result for the same pane: hidden matches survive only for the same asset and match ids.
    void setResult(quorla::ScreenResult result) override;
    void setChartHeight(double chartHeight);
    // Shortens the chart, down to kShortestChart, where its height would push it or its legend below the
    // pane's visible top, so both show without scrolling in a small window.
    void setKeepsChartInView(bool keep);
    static constexpr int kShortestChart = 180;
    // The window's share button; without one the freshness row ends without it.
    void setShareButtonMaker(ChartShareButtonMaker maker);
    // What a press of the share button shares now.
    ChartShareRequest shareRequest() const;
    // On the Signal Confluence screen: the asset's confluence, shown above the screen's section.
    void setConfluence(std::optional<ConfluenceDetail> confluence) override;
    // Current quotes, until the application model carries its quote store.
    void setQuotes(MarketQuoteRows quotes) override;

    // Shows or hides one match in the chart, its legend and its lists.
    void toggle(const std::string& matchID);
    const std::set<std::string>& hiddenMatches() const { return hiddenMatches_; }
    bool showHistorical() const { return showHistorical_; }
    const quorla::ScreenResult& result() const { return result_; }

    // The chart height beside the screener list for the height the pane has.
    static double chartHeightFor(double availableHeight);

    // Parts, for tests and the window.
    PatternMatchSection* patternSection() const { return patternSection_; }
    QAbstractButton* starButton() const { return star_; }
    QWidget* scalePicker() const { return scalePicker_; }
    MarketQuoteView* quoteView() const { return quote_; }
    QWidget* shareButton() const { return shareButton_; }
    QWidget* content() const { return content_; }
    // The texts the pane shows now, top to bottom, for tests.
    QStringList visibleTexts() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void fitChart();
    void refreshBusy();
    void refreshStar();
    void onModelChanged(AppModel::Property property);

    AppModel& model_;
    quorla::ScreenResult result_;
    double chartHeight_;
    bool keepsChartInView_ = false;
    std::set<std::string> hiddenMatches_;
    bool showHistorical_ = true;
    MarketQuoteRows quotes_;
    std::optional<ConfluenceDetail> confluence_;

    QWidget* content_;
    QVBoxLayout* layout_;
    QAbstractButton* star_ = nullptr;
    QWidget* scalePicker_ = nullptr;
    MarketQuoteView* quote_ = nullptr;
    PatternMatchSection* patternSection_ = nullptr;
    ChartShareButtonMaker shareButtonMaker_;
    QWidget* shareButton_ = nullptr;
};

} // namespace orvanel
