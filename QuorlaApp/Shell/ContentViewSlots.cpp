/*
 * Builds the factories that ContentView calls to create each screen's widget. Each slot is a
 * lambda that takes the ContentView and returns a new widget built over its model and closures.
 * The chart-pattern and confluence screens share the one TaskTimer passed in. Every detail pane
 * gets a share button whose save sheet goes through the view's file chooser. The selected-asset
 * detail is fed the quote store's rows and error at once and again on every change.
 */
#include "Shell/ContentView.hpp"

#include "ChartPatterns/ChartPatternsView.hpp"
#include "Confluence/SignalConfluenceView.hpp"
#include "Detail/AssetDetail.hpp"
#include "Detail/PatternRankingControls.hpp"
#include "Detail/SelectedAssetDetail.hpp"
#include "Library/FeedSheet.hpp"
#include "Library/ImportSheet.hpp"
#include "Library/LibraryView.hpp"
#include "Library/MethodologyView.hpp"
#include "Library/YahooSheet.hpp"
#include "Models/AppModel.hpp"
#include "Models/MarketQuoteStore.hpp"
#include "Models/OnchainModel.hpp"
#include "Onchain/OnchainView.hpp"
#include "Screener/ScreenHeader.hpp"
#include "Screener/ScreenerView.hpp"
#include "Shell/ChartShareButton.hpp"

namespace orvanel {

namespace {

// The share button of every detail pane; the share sheet saves through the window's file chooser.
ChartShareButtonMaker shareButtonMaker(FileChooser* chooser) {
    // Each call builds a fresh ChartShareServices holding only the captured chooser pointer, so
    // the chooser must outlive every button made from it.
    return [chooser](std::function<ChartShareRequest()> request, AdaptiveColor tone, QWidget* parent) -> QWidget* {
        ChartShareServices services;
        services.chooser = chooser;
        return new ChartShareButton(std::move(request), tone, std::move(services), parent);
    };
}

QWidget* makeSelectedAssetDetail(AppModel& model, FileChooser* chooser, QWidget* parent) {
    auto* detail = new SelectedAssetDetail(model, parent);
    detail->setShareButtonMaker(shareButtonMaker(chooser));
    auto& quotes = model.quotes();
    // The detail is the context object of both connections, so Qt drops them when the detail is
    // destroyed. The store is captured by reference and must outlive the detail.
    const auto follow = [detail, &quotes] { detail->setQuotes({quotes.rows(), quotes.error()}); };
    QObject::connect(&quotes, &MarketQuoteStore::rowsChanged, detail, follow);
    QObject::connect(&quotes, &MarketQuoteStore::errorChanged, detail, follow);
    // Called once by hand so a new detail shows the current quotes before any change signal
    // arrives.
    follow();
    return detail;
}

} // namespace

// The views this build has; the other screens show an empty placeholder until theirs arrive.
ContentViewSlots defaultContentViewSlots(std::shared_ptr<TaskTimer> timer) {
    ContentViewSlots views;
    // The header's refresh action runs the shell's refreshData closure.
    views.header = [](ContentView& view) { return new ScreenHeader(view.model(), view.closures().refreshData); };
    views.screener = [](ContentView& view) {
        ScreenerParts parts;
        // The model reference and chooser pointer are read when the screener slot runs, not each
        // time a detail is made, so both must outlive the screener.
        parts.makeDetail = [&model = view.model(), chooser = view.closures().fileChooser](QWidget* parent) {
            return makeSelectedAssetDetail(model, chooser, parent);
        };
        parts.makeRankingControls = [&model = view.model()](QWidget* parent) {
            return new PatternRankingControls(model, parent);
        };
        return new ScreenerView(view.model(), std::move(parts));
    };
    views.onchain = [](ContentView& view) {
        return new OnchainView(view.model().onchain(), view.closures().onchainRequest,
                               view.closures().onchainDetailRequest);
    };
    views.library = [](ContentView& view) { return new LibraryView(view.model()); };
    views.importSheet = [](ContentView& view) { return new ImportSheet(view.model()); };
    views.yahooSheet = [](ContentView& view) { return new YahooSheet(view.model()); };
    views.feedSheet = [](ContentView& view) { return new FeedSheet(view.model()); };
    views.methodology = [](ContentView&) { return new MethodologyView; };
    // The shared_ptr is copied into the slot and then into each screen it makes, so the timer
    // lives as long as any of them.
    views.chartPatterns = [timer](ContentView& view) {
        auto* screen = new ChartPatternsView(view.model(), timer);
        screen->setShareButtonMaker(shareButtonMaker(view.closures().fileChooser));
        return screen;
    };
    views.confluence = [timer](ContentView& view) {
        return new SignalConfluenceView(
            view.model(),
            [&model = view.model(), chooser = view.closures().fileChooser](const quorla::ScreenResult& result,
                                                                           QWidget* parent) {
                auto* detail = new AssetDetail(model, result, 360, parent);
                detail->setShareButtonMaker(shareButtonMaker(chooser));
                return detail;
            },
            timer);
    };
    return views;
}

} // namespace orvanel
