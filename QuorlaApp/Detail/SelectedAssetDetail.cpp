/*
 * Keeps at most one AssetDetail child in step with the model's selected result. follow runs at
 * construction and after each listed model change. With no selection it removes the current
 * detail. With a selection and an existing detail, it hands that detail the new result, so state
 * carries over between selections. Otherwise it creates a detail sized from the pane's height.
 * Quotes and the share-button maker are stored here as well as forwarded, so a detail created
 * later still receives them.
 */
#include "Detail/SelectedAssetDetail.hpp"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvanel {

SelectedAssetDetail::SelectedAssetDetail(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only these properties call follow; any other change leaves the detail as it is.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Property property) {
        using P = AppModel::Property;
        switch (property) {
        case P::results:
        case P::selectedID:
        case P::screen:
        case P::category:
        case P::search:
        case P::direction:
        case P::patternRanking:
        case P::minimumAgreement:
        case P::onlyWatchlist:
        case P::watchlist: follow(); break;
        default: break;
        }
    });
    follow();
}

void SelectedAssetDetail::setQuotes(MarketQuoteRows quotes) {
    quotes_ = std::move(quotes);
    if (detail_) detail_->setQuotes(quotes_);
}

void SelectedAssetDetail::setShareButtonMaker(ChartShareButtonMaker maker) {
    shareButtonMaker_ = std::move(maker);
    if (detail_) detail_->setShareButtonMaker(shareButtonMaker_);
}

void SelectedAssetDetail::follow() {
    const auto* selected = model_.selected();
    if (!selected) {
        if (detail_) {
            detail_->hide();
            // hide takes it off screen at once, deleteLater frees it once control returns to the
            // event loop, and clearing the pointer makes the next selection build a fresh detail.
            detail_->deleteLater();
            detail_ = nullptr;
        }
        return;
    }
    if (detail_) {
        detail_->setResult(*selected);
        return;
    }
    // The chart height comes from the pane's height at creation; later resizes update it in
    // resizeEvent.
    detail_ = new AssetDetail(model_, *selected, AssetDetail::chartHeightFor(height()), this);
    detail_->setKeepsChartInView(true);
    detail_->setQuotes(quotes_);
    if (shareButtonMaker_) detail_->setShareButtonMaker(shareButtonMaker_);
    layout()->addWidget(detail_);
}

void SelectedAssetDetail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Uses the event's new height, so the chart height follows the size being applied.
    if (detail_) detail_->setChartHeight(AssetDetail::chartHeightFor(event->size().height()));
}

} // namespace orvanel
