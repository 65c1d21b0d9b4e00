/*
 * Lays out one screened asset inside a scroll area whose only widget is a PaneContent holding a
 * single vertical layout. rebuild() tears that layout down and recreates every part from result_,
 * the application model, the stored quotes, the confluence and the share-button maker. Model
 * changes go through onModelChanged: busy, watchlist and chart scale update the live widgets in
 * place, and the other listed properties rebuild. The hidden matches and the historical toggle are
 * kept in members, so they survive each rebuild. fitChart sets the chart height after each rebuild
 * and on every resize.
 */
#include "Detail/AssetDetail.hpp"

#include "Detail/CoverageFooter.hpp"
#include "Detail/DetailShare.hpp"
#include "Detail/MomentumSection.hpp"
#include "Detail/PatternMatchSection.hpp"
#include "Detail/ProjectionChart.hpp"
#include "Detail/VolatilitySection.hpp"
#include "Widgets/LinkLabel.hpp"
#include "Widgets/ScalePicker.hpp"
#include "Widgets/StarButton.hpp"
#include "Widgets/SharedViews.hpp"
#include "Widgets/SymbolImage.hpp"
#include "Widgets/SystemColors.hpp"

#include "Store/DataFreshness.hpp"
#include "Store/Dates.hpp"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace orvanel {
namespace {

// Link target of the attribution row that rebuild adds only for assets whose source is exactly
// "CoinGecko".
constexpr const char* kCoinGeckoApi = "https://www.coingecko.com/en/api";

// The pane's background, under everything it shows.
class PaneContent : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole content rect on every paint; the viewport and the content both leave
    // auto-fill off, so this is the only background the pane draws.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::panel.resolve(0.5)); }
};

// Keeps the matches' order, so setResult treats the same ids in a different order as a change and
// clears the hidden matches.
std::vector<std::string> matchIDs(const quorla::PatternResult& pattern) {
    std::vector<std::string> ids;
    ids.reserve(pattern.matches.size());
    for (const auto& match : pattern.matches) ids.push_back(match.id());
    return ids;
}

} // namespace

// With no bars the text reads "Data through unavailable"; the image follows needsUpdate alone, the
// text never does.
FreshnessContent freshnessContent(const quorla::Asset& asset, quorla::Date now) {
    FreshnessContent content;
    content.needsUpdate = quorla::DataFreshness::needsUpdate(asset, now);
    content.text = QStringLiteral("Data through ") +
                   (asset.bars.empty() ? QStringLiteral("unavailable")
                                       : QString::fromStdString(quorla::Dates::string(asset.bars.back().date)));
    content.symbolImage = content.needsUpdate ? QStringLiteral("clock.badge.exclamationmark") : QStringLiteral("calendar");
    return content;
}

// content_ is built before layout_, which is created on it; the members are declared in that
// order, so the initializer order holds.
AssetDetail::AssetDetail(AppModel& model, quorla::ScreenResult result, double chartHeight, QWidget* parent)
    : AssetDetailPane(parent), model_(model), result_(std::move(result)), chartHeight_(chartHeight),
      content_(new PaneContent), layout_(new QVBoxLayout(content_)) {
    // A resizable widget follows the viewport width and the horizontal bar stays off, so rows must
    // fit the width; the symbol and name labels are held to one line for that.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    layout_->setContentsMargins(22, 22, 22, 22);
    layout_->setSpacing(18);
    setWidget(content_);
    // The pane paints its own translucent panel over the window.
    content_->setAutoFillBackground(false);
    connect(&model_, &AppModel::changed, this, &AssetDetail::onModelChanged);
    rebuild();
}

// Sixty percent of the height, kept within 330 to 490: 700 gives 420, 400 gives 240 and so 330,
// and 1000 gives 600 and so 490.
double AssetDetail::chartHeightFor(double availableHeight) { return std::clamp(availableHeight * 0.6, 330.0, 490.0); }

void AssetDetail::setResult(quorla::ScreenResult result) {
    // A refreshed result for the same asset with the same match ids keeps the user's hidden
    // matches; showHistorical_ is never reset here.
    const bool otherAsset = result.asset().id() != result_.asset().id();
    if (otherAsset || matchIDs(result.pattern()) != matchIDs(result_.pattern())) hiddenMatches_.clear();
    result_ = std::move(result);
    rebuild();
    // Another asset starts at its header, wherever the previous one was scrolled to.
    if (otherAsset) verticalScrollBar()->setValue(0);
}

void AssetDetail::setChartHeight(double chartHeight) {
    // An unchanged height skips the full teardown and rebuild.
    if (chartHeight == chartHeight_) return;
    chartHeight_ = chartHeight;
    rebuild();
}

// Runs fitChart at once, so turning this off brings the chart back to chartHeight_.
void AssetDetail::setKeepsChartInView(bool keep) {
    keepsChartInView_ = keep;
    fitChart();
}

void AssetDetail::resizeEvent(QResizeEvent* event) {
    AssetDetailPane::resizeEvent(event);
    fitChart();
}

// Measures after the pane and section layouts are activated, so the geometry is current; without a
// legend, or with keepsChartInView_ off, the height is just chartHeight_ rounded.
void AssetDetail::fitChart() {
    auto* chart = patternSection_ ? patternSection_->chart() : nullptr;
    if (!chart) return;
    int height = static_cast<int>(std::lround(chartHeight_));
    if (keepsChartInView_ && patternSection_->legend()) {
        layout_->activate();
        patternSection_->layout()->activate();
        const int top = chart->mapTo(content_, QPoint(0, 0)).y();
        const int legendBelow = patternSection_->legend()->geometry().bottom() - chart->geometry().bottom();
        // room is the viewport height less the chart's top in content coordinates and the legend's
        // extent below the chart. With a viewport of 800, top 200 and legend 60, room is 539 and a
        // 420 chart stays 420; with a viewport of 500, room is 239; with 400, room is 139 and
        // kShortestChart raises it to 180.
        const int room = viewport()->height() - top - legendBelow - 1;
        height = std::max(kShortestChart, std::min(height, room));
    }
    // Setting the height only when it changes avoids a needless relayout on each resize.
    if (chart->height() != height) chart->setFixedHeight(height);
}

// Kept so the next rebuild hands the same quotes to its new quote view; the current view takes
// them now, without a rebuild.
void AssetDetail::setQuotes(MarketQuoteRows quotes) {
    quotes_ = std::move(quotes);
    if (quote_) quote_->setQuotes(quotes_);
}

// Rebuilds so the freshness row gains or loses the button.
void AssetDetail::setShareButtonMaker(ChartShareButtonMaker maker) {
    shareButtonMaker_ = std::move(maker);
    rebuild();
}

// Look-back and forecast come from the published run, while the screen, scale, hidden matches and
// historical toggle are the pane's current state, dated now.
ChartShareRequest AssetDetail::shareRequest() const {
    const auto& run = model_.publishedRun();
    return detailShareRequest(result_,
                              {model_.screen(), model_.chartScale(), run.lookback, run.forecast, hiddenMatches_,
                               showHistorical_},
                              quorla::Date::now());
}

// erase returns 0 for an id that was not hidden, so that id is inserted instead; the section is
// updated in place, without a rebuild.
void AssetDetail::toggle(const std::string& matchID) {
    if (!hiddenMatches_.erase(matchID)) hiddenMatches_.insert(matchID);
    if (patternSection_) patternSection_->setHiddenMatches(hiddenMatches_);
}

void AssetDetail::onModelChanged(AppModel::Property property) {
    using P = AppModel::Property;
    switch (property) {
    case P::busy: refreshBusy(); break;
    case P::watchlist: refreshStar(); break;
    // Only the projection chart draws on the scale; the header stays, and with it the picker's focus.
    case P::chartScale:
        if (patternSection_ && patternSection_->chart()) patternSection_->chart()->setScale(model_.chartScale());
        break;
    // The look-back, forecast and pool the pane names are those of the results it shows, which arrive
    // with the results; a new selection alone changes nothing here.
    case P::screen:
    case P::rankChangePeriod:
    case P::category: // the scope of the rank movements
    case P::sharedDataNotes: rebuild(); break;
    default: break;
    }
}

void AssetDetail::refreshBusy() {
    // Disabled while a run is busy or when the asset has no bars to share.
    if (shareButton_) shareButton_->setEnabled(!model_.busy() && !result_.asset().bars.empty());
    // Half transparent while a screening run is under way.
    if (model_.busy()) {
        auto* effect = new QGraphicsOpacityEffect(content_);
        effect->setOpacity(0.5);
        content_->setGraphicsEffect(effect);
    } else {
        // Qt deletes a widget's previous graphics effect when it is replaced, so repeated busy
        // calls leave one effect, and nullptr removes it.
        content_->setGraphicsEffect(nullptr);
    }
}

void AssetDetail::refreshStar() {
    // star_ is only ever set to a StarButton in rebuild and is null after a clear, so the cast is
    // skipped when no star exists.
    if (auto* star = static_cast<StarButton*>(star_)) star->setStarred(model_.watchlist().contains(result_.asset().id()));
}

void AssetDetail::rebuild() {
    // The cached parts are nulled at once, so refreshBusy, refreshStar, toggle and fitChart never
    // reach widgets the clear has removed.
    clearLayout(layout_);
    star_ = nullptr;
    scalePicker_ = nullptr;
    quote_ = nullptr;
    patternSection_ = nullptr;
    shareButton_ = nullptr;
    const auto& asset = result_.asset();
    const auto now = quorla::Date::now();

    // Header: identity, quote and chart scale.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new AssetBadge(asset, false, content_), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    auto* symbolRow = new QHBoxLayout;
    symbolRow->setSpacing(9);
    auto* symbol =
        new DetailLabel(QString::fromStdString(asset.symbol), 23, QFont::DemiBold, Palette::primaryText, content_);
    // An imported file's name can make a long symbol; it must leave the header's controls in view.
    symbol->setLineLimit(1);
    symbolRow->addWidget(symbol);
    auto* star = new StarButton(content_);
    // Set before refreshStar, which reads star_ to show the watchlist state.
    star_ = star;
    refreshStar();
    const std::string id = asset.id();
    // The id is copied into the lambda, so a click toggles the asset this header was built for.
    connect(star, &QAbstractButton::clicked, this, [this, id] { model_.toggleStar(id); });
    symbolRow->addWidget(star, 0, Qt::AlignVCenter);
    symbolRow->addStretch(1);
    titles->addLayout(symbolRow);
    auto* name = new DetailLabel(QString::fromStdString(asset.name), 11, QFont::Normal, Palette::muted, content_);
    // One line, cut with an ellipsis like the symbol rather than widen the pane.
    name->setLineLimit(1);
    titles->addWidget(name);
    header->addLayout(titles, 1);
    header->addSpacing(12);
    quote_ = new MarketQuoteView(content_);
    quote_->setAsset(asset);
    // Passes the stored quotes_, so quotes set before a rebuild still show after it.
    quote_->setQuotes(quotes_);
    header->addWidget(quote_, 0, Qt::AlignVCenter);
    header->addSpacing(4);
    header->addWidget(paletteRule(Qt::Vertical, content_), 0, Qt::AlignVCenter);
    header->addSpacing(4);
    auto* scaleBlock = new QVBoxLayout;
    scaleBlock->setSpacing(5);
    auto* scaleCaption = new DetailLabel(QStringLiteral("CHART SCALE"), 8, QFont::Medium, Palette::muted, content_);
    scaleCaption->setTracking(0.7);
    scaleBlock->addWidget(scaleCaption);
    scalePicker_ = new ScalePicker(model_, content_);
    scaleBlock->addWidget(scalePicker_);
    header->addLayout(scaleBlock);
    layout_->addLayout(header);

    // Freshness row.
    const auto freshness = freshnessContent(asset, now);
    const AdaptiveColor tone = freshness.needsUpdate ? SystemColors::orange : Palette::muted;
    auto* freshnessRow = new QHBoxLayout;
    freshnessRow->setSpacing(8);
    auto* through = new DetailLabel(freshness.text, 10, QFont::Normal, tone, content_);
    through->setSymbolImage(freshness.symbolImage);
    freshnessRow->addWidget(through);
    if (freshness.needsUpdate)
        freshnessRow->addWidget(new DetailLabel(QStringLiteral("Update needed"), 10, QFont::DemiBold, tone, content_));
    freshnessRow->addStretch(1);
    freshnessRow->addWidget(new DetailLabel(QStringLiteral("Daily observations"), 10, QFont::Normal, tone, content_));
    if (shareButtonMaker_) {
        // The maker receives a callback, not a request, so a press shares the hides and toggles
        // current at that moment.
        shareButton_ = shareButtonMaker_([this] { return shareRequest(); }, tone, content_);
        freshnessRow->addWidget(shareButton_);
    }
    layout_->addLayout(freshnessRow);

    // A note keyed by the asset id adds an orange info line; with no entry no line is added.
    if (const auto note = model_.sharedDataNotes().find(asset.id()); note != model_.sharedDataNotes().end())
        layout_->addWidget(detailLine({QString::fromStdString(note->second), SystemColors::orange,
                                       QStringLiteral("info.circle")},
                                      10, content_));

    if (asset.source == "CoinGecko") {
        auto* attribution = new QHBoxLayout;
        attribution->setSpacing(10);
        attribution->addWidget(new LinkLabel(QStringLiteral("Data provided by CoinGecko"), QUrl(kCoinGeckoApi), content_));
        attribution->addWidget(new DetailLabel(QStringLiteral("00:00 UTC daily samples \u00B7 prototype data"), 10,
                                               QFont::Normal, Palette::muted, content_));
        attribution->addStretch(1);
        layout_->addLayout(attribution);
    }

    // Present only after setConfluence was given a value; nullopt drops the evidence view on the
    // next rebuild.
    if (confluence_) layout_->addWidget(new ConfluenceEvidenceView(*confluence_, content_));

    // The section of the screen shown.
    const auto screen = model_.screen();
    // The pattern and confluence screens share the pattern section; any other screen that is not
    // volatility falls through to momentum.
    if (screen == Screen::pattern || screen == Screen::confluence) {
        patternSection_ = new PatternMatchSection(content_);
        // The texts describe the run the result came from, not the controls, which may ask for the next one.
        const auto& run = model_.publishedRun();
        // hiddenMatches_ and showHistorical_ are passed in, so a rebuild restores the user's
        // choices.
        patternSection_->setContent(result_, run.lookback, run.forecast, run.matchScope, model_.chartScale(),
                                    chartHeight_, hiddenMatches_, showHistorical_);
        connect(patternSection_, &PatternMatchSection::toggleRequested, this, &AssetDetail::toggle);
        connect(patternSection_, &PatternMatchSection::showHistoricalChanged, this, [this](bool show) {
            // Stored so the next rebuild passes the same toggle to its new section.
            showHistorical_ = show;
            if (patternSection_) patternSection_->setShowHistorical(show);
        });
        layout_->addWidget(patternSection_);
    } else if (screen == Screen::volatility) {
        layout_->addWidget(new VolatilitySection(volatilityContent(result_.volatility()), content_));
    } else {
        // The lambda captures this and reads the model when momentumContent calls it, for each
        // period it asks about.
        const auto movement = [this](quorla::StrengthPeriod period) {
            return model_.relativeStrengthMovement(result_, period);
        };
        layout_->addWidget(
            new MomentumSection(momentumContent(result_, model_.rankChangePeriod(), movement), content_));
    }

    auto* coverage = new CoverageFooter(content_);
    coverage->setAsset(asset);
    layout_->addWidget(coverage);
    layout_->addStretch(1);
    // Called last, so the new share button and the opacity match the busy state.
    refreshBusy();
    // The new widgets show from the event loop; measure them once they take part in the layout.
    QMetaObject::invokeMethod(this, &AssetDetail::fitChart, Qt::QueuedConnection);
}

void AssetDetail::setConfluence(std::optional<ConfluenceDetail> confluence) {
    // Rebuilds so the evidence view is added, replaced or removed above the screen's section.
    confluence_ = std::move(confluence);
    rebuild();
}

QStringList AssetDetail::visibleTexts() const {
    // Collects only QLabel children that are visible within content_ and have text; other widgets'
    // texts are left out.
    QStringList texts;
    for (const auto* label : content_->findChildren<QLabel*>())
        if (label->isVisibleTo(content_) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

} // namespace orvanel
