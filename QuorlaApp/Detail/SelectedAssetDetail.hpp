#pragma once

#include "Detail/AssetDetail.hpp"

namespace orvanel {

// The pane beside the screener list: follows the application model's selected result, keeps its own state
// across selections like one pane would, and sizes the chart to 0.6 of its height within 330…490 points,
// shorter where that would hide the chart or its legend below the pane's top view. Empty while nothing is
// selected.
class SelectedAssetDetail : public QWidget {
    Q_OBJECT
public:
    explicit SelectedAssetDetail(AppModel& model, QWidget* parent = nullptr);
    AssetDetail* detail() const { return detail_; }
    void setQuotes(MarketQuoteRows quotes);
    void setShareButtonMaker(ChartShareButtonMaker maker);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    AppModel& model_;
    AssetDetail* detail_ = nullptr;
    MarketQuoteRows quotes_;
    ChartShareButtonMaker shareButtonMaker_;
};

} // namespace orvanel
