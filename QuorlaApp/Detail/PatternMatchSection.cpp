/*
 * Turns one screen result, the chosen look-back and forecast lengths and the set of hidden match
 * IDs into plain texts and flags (patternSectionContent), then builds the section's widgets from
 * them in a fixed top-to-bottom order: header with overlay toggle, method line and notes, chart
 * with legend grid, central forecast or notice, agreement card, match list and closing notes.
 * setContent always clears and rebuilds everything, while setHiddenMatches and setShowHistorical
 * update the kept widget pointers in place. User clicks never change state here; they leave as
 * toggleRequested and showHistoricalChanged signals, and the owner answers by calling the two
 * setters.
 */
#include "Detail/PatternMatchSection.hpp"

#include "Detail/CoverageFooter.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Detail/MatchLegendButton.hpp"
#include "Detail/MatchList.hpp"
#include "Detail/MatchWeights.hpp"
#include "Detail/PatternAgreementView.hpp"
#include "Detail/ProjectionChart.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/PatternEvidenceView.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanel {
namespace {

QString horizonLabel(quorla::Horizon horizon) { return QString::fromStdString(quorla::label(horizon)); }

// Cells laid out in as many columns of at least 94 points as fit, filling rows left to right.
class LegendGrid : public QWidget {
public:
    // Height-for-width is switched on so the enclosing layout asks heightForWidth for the row
    // count at the width it actually gives.
    explicit LegendGrid(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void add(QWidget* cell) {
        cell->setParent(this);
        cells_.push_back(cell);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layoutCells(width, false); }
    // Preferred size is four columns: width 4 × (94 + 8) = 408, and at 408 layoutCells fits (408 +
    // 8) / 102 = 4 columns, so the height is that of rows of four.
    QSize sizeHint() const override { return {4 * (kMinimum + kColumnSpacing), heightForWidth(4 * (kMinimum + 8))}; }
    // Its height follows its width; at least it takes one row, never the one-column height that would
    // leave the pane that much empty space below its content.
    QSize minimumSizeHint() const override {
        // At width n × 102 for n cells, layoutCells gets (n × 102 + 8) / 102 = n columns, so the
        // height asked for is a single row; for 6 cells the width is 612 and the height is the
        // tallest cell's.
        return {kMinimum, heightForWidth(static_cast<int>(cells_.size()) * (kMinimum + kColumnSpacing))};
    }

protected:
    // Only a real resize moves the cells; heightForWidth and the size hints call the same routine
    // with place false, so they only measure.
    void resizeEvent(QResizeEvent*) override { layoutCells(width(), true); }

private:
    static constexpr int kMinimum = 94;
    static constexpr int kColumnSpacing = 8;
    static constexpr int kRowSpacing = 9;

    int layoutCells(int width, bool place) const {
        // n columns fit when n × 94 + (n − 1) × 8 ≤ width, which rearranges to this division;
        // width 300 gives 308 / 102 = 3 columns of (300 − 16) / 3 ≈ 94.7 points. Below 94 points
        // the floor of one column makes cells narrower than the minimum.
        const int columns = std::max(1, (width + kColumnSpacing) / (kMinimum + kColumnSpacing));
        const double cellWidth = (width - (columns - 1) * kColumnSpacing) / static_cast<double>(columns);
        int y = 0;
        // Each row takes `columns` cells and is as tall as its tallest cell's sizeHint, so cells
        // in one row share a height while rows may differ.
        for (std::size_t start = 0; start < cells_.size(); start += columns) {
            int rowHeight = 0;
            for (std::size_t i = start; i < std::min(cells_.size(), start + columns); ++i)
                rowHeight = std::max(rowHeight, cells_[i]->sizeHint().height());
            if (place)
                for (std::size_t i = start; i < std::min(cells_.size(), start + columns); ++i) {
                    const int column = static_cast<int>(i - start);
                    // Positions and widths are truncated to whole pixels, so the last column can
                    // end up to a pixel short of the right edge.
                    cells_[i]->setGeometry(static_cast<int>(column * (cellWidth + kColumnSpacing)), y,
                                           static_cast<int>(cellWidth), rowHeight);
                }
            y += rowHeight + kRowSpacing;
        }
        // The spacing added after the last row is taken back; with no cells y stays 0 and the max
        // keeps the result at 0 instead of −9.
        return std::max(0, y - kRowSpacing);
    }

    std::vector<QWidget*> cells_;
};

// The rounded notice shown where the central forecast would be.
class NoticeBox : public QWidget {
public:
    NoticeBox(const QString& text, QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 14, 14, 14);
        auto* label = new DetailLabel(text, 12, QFont::Normal, Palette::muted, this);
        label->setSymbolImage(QStringLiteral("clock.badge.questionmark"));
        label->setWrapping(true);
        layout->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The widget paints only its rounded background, radius 8; the label child draws the text
        // on top.
        fillRoundedRect(painter, QRectF(rect()), 8, Palette::raised.resolve(0.4));
    }
};

// The overlay switch, its text in the primary text colour of the appearance in effect.
class OverlayToggle : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The colour is re-resolved on every paint, so a switch of appearance shows at the next
        // repaint without rebuilding the section.
        applyTextColor(*this, Palette::primaryText.resolve());
        QCheckBox::paintEvent(event);
    }
};

// Shared by every explanatory sentence in the section: 10-point, wrapping, in the colour given.
DetailLabel* note(const QString& text, AdaptiveColor color, QWidget* parent) {
    auto* label = new DetailLabel(text, 10, QFont::Normal, color, parent);
    label->setWrapping(true);
    return label;
}

} // namespace

// Without closest matches the requested look-back is shown as is; with them, the look-back the
// matches used is shown when its month count maps to a Horizon, and any other or absent count
// reads "Available history".
QString effectiveLookbackLabel(const quorla::PatternResult& pattern, quorla::Horizon lookback) {
    if (!pattern.usesClosestMatches) return horizonLabel(lookback);
    if (pattern.lookbackMonths)
        if (const auto horizon = quorla::fromRawValue<quorla::Horizon>(*pattern.lookbackMonths))
            return horizonLabel(*horizon);
    return QStringLiteral("Available history");
}

PatternSectionContent patternSectionContent(const quorla::ScreenResult& result, quorla::Horizon lookback,
                                            quorla::Horizon forecast, const std::set<std::string>& hiddenMatches) {
    const auto& pattern = result.pattern();
    const auto& asset = result.asset();
    const auto symbol = QString::fromStdString(asset.symbol);
    PatternSectionContent content;
    content.variant = patternVariant(pattern);
    const QString effective = effectiveLookbackLabel(pattern, lookback);
    // Six-month look-back and three-month forecast give "6M pattern  →  3M scenarios".
    content.headerLine = effective + QStringLiteral(" pattern  \u2192  ") + horizonLabel(forecast) +
                         QStringLiteral(" scenarios");

    // The match count appears in both the closest and strict titles, e.g. "5 CLOSEST MATCHES".
    const auto count = QString::number(pattern.matches.size());
    switch (content.variant) {
    case PatternVariant::closest:
        content.methodTitle = count + QStringLiteral(" CLOSEST MATCHES");
        content.methodSymbol = QStringLiteral("chart.xyaxis.line");
        content.methodCaption = QStringLiteral("Ranked by shape \u00B7 weighted by closeness");
        // The fallback sentence appears only when a used look-back is known and differs from the
        // requested one; an absent month count shows "Available history" in the header but no
        // sentence.
        if (pattern.lookbackMonths && *pattern.lookbackMonths != quorla::rawValue(lookback))
            content.fallback = QStringLiteral("Using ") + effective + QStringLiteral(" of history because ") + symbol +
                               QStringLiteral(" does not have a complete ") + horizonLabel(lookback) +
                               QStringLiteral(" window. Forecast length stays ") + horizonLabel(forecast) + ".";
        break;
    case PatternVariant::strict:
        content.methodTitle = QStringLiteral("STRICT MATCHES \u00B7 ") + count + QStringLiteral(" ACCEPTED");
        content.methodSymbol = QStringLiteral("checkmark.shield");
        // The floor prints as a percentage with one decimal and the limit with two, so 0.85 and
        // 1.5 read "Shape ≥ 85.0% · volatility within 1.50×".
        content.methodCaption = QString::asprintf("Shape \u2265 %.1f%% \u00B7 volatility within %.2f\u00D7",
                                                  pattern.strictPolicy->correlationFloor() * 100,
                                                  pattern.strictPolicy->riskLimit());
        content.strictNote = QStringLiteral(
            "Absolute shape, move-size and recent-direction checks; distinct assets with limited overlap between "
            "outcome periods. At least five accepted peers are required. Passing these checks does not establish a "
            "reliable trading signal.");
        break;
    case PatternVariant::weighted:
        // The weighted variant leaves every method text empty, and setContent skips the method row
        // for it.
        break;
    }

    // Without observed points there is no chart, so the legend and the method and signal notes are
    // left empty too.
    content.showsChart = !pattern.observedPath.empty();
    if (content.showsChart) {
        auto& legend = content.legend;
        legend.push_back({LegendItem::Kind::observed, symbol + QStringLiteral(" observed"), Palette::primaryText});
        // Legend entries follow the ranked match order and take the palette colour of their index,
        // so each match matches its path in the chart and its row in the list; a match without a
        // weight shows a dash instead of a percentage.
        const MatchWeights weights(pattern);
        for (std::size_t i = 0; i < pattern.matches.size(); ++i) {
            const auto& match = pattern.matches[i];
            const auto weight = weights.weight(i);
            const auto& entry = PatternPalette::color(i);
            LegendItem item{LegendItem::Kind::match,
                            QString::fromStdString(match.symbol) + " " +
                                (weight ? wholePercentText(*weight) : dashText()),
                            entry.color, entry.opacity};
            item.matchID = match.id();
            // The hidden flag comes from the owner's set, and the icon follows it: an empty circle
            // for hidden, a filled check for shown.
            item.hidden = hiddenMatches.contains(item.matchID);
            item.symbolImage = item.hidden ? QStringLiteral("circle") : QStringLiteral("checkmark.circle.fill");
            item.help = QStringLiteral("Show or hide ") + QString::fromStdString(match.symbol) +
                        QStringLiteral("'s historical path and projection");
            legend.push_back(std::move(item));
        }
        // The estimate entry reads "Central forecast" when the result carries a signal; the band
        // entry is added only when the estimate has a lower path, and its name depends on the
        // variant.
        if (pattern.estimate) {
            legend.push_back({LegendItem::Kind::estimate,
                              result.signal() ? QStringLiteral("Central forecast") : QStringLiteral("Weighted estimate"),
                              Palette::mint});
            if (!pattern.estimate->lowerPath.empty())
                legend.push_back({LegendItem::Kind::band,
                                  content.variant == PatternVariant::closest ? QStringLiteral("Peer scenario range")
                                                                             : QStringLiteral("80% target band"),
                                  Palette::mint, 0.3});
        }
        // Closest matches always get the peer-range note; the other variants get the raw-outcome
        // note without an estimate and the calibrated-band note with one.
        if (content.variant == PatternVariant::closest)
            content.methodNote = QStringLiteral(
                "Dashed paths show the closest historical outcomes, adjusted for volatility. Brighter paths carry "
                "more weight. Green is the weighted estimate; shading spans the peer scenarios, not a confidence "
                "interval.");
        else if (!pattern.estimate)
            content.methodNote = QStringLiteral(
                "Dashed paths replay the accepted examples' raw historical outcomes. No aggregate estimate or "
                "calibrated band is shown without five accepted peers. History and scenarios share one proportional "
                "calendar-time axis.");
        else
            content.methodNote = QStringLiteral(
                "Dashed paths show volatility-adjusted analog outcomes; brighter paths carry more weight. Green is the "
                "weighted estimate. Shading is a calibrated range targeting 80% pointwise coverage, not a guarantee "
                "for the whole path. History and forecast share one proportional calendar-time axis.");
        // The analog share is shown as a whole percentage, and the asset's category label is
        // lowercased to sit mid-sentence.
        if (const auto& signal = result.signal())
            content.signalNote =
                QStringLiteral("The central forecast combines weighted analogs (") +
                wholePercentText(signal->analogWeight) + QStringLiteral(") with a conservative baseline learned from prior ") +
                QString::fromStdString(std::string(quorla::label(asset.category))).toLower() +
                QStringLiteral(" returns. Price ranges are calibrated from actual forecast errors.");
    }

    // Notice is set only when there is no central forecast, so setContent shows exactly one of the
    // forecast block and the notice; its wording tells missing price history apart from missing
    // analog outcomes.
    content.forecast = centralForecastContent(result, lookback, forecast);
    if (!content.forecast)
        content.notice = pattern.observedPath.empty()
                             ? QStringLiteral("The selected asset needs valid price history to draw its chart.")
                             : QStringLiteral("Observed history is shown. There are no complete historical analog "
                                              "outcomes in the selected pool for this window; try All loaded assets or "
                                              "import more history.");
    content.estimateNote = estimateNote(pattern);
    // Demo assets never show the evidence view.
    content.showsEvidence = !asset.isDemo;
    return content;
}

PatternMatchSection::PatternMatchSection(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(15);
}

// Besides removing the old widgets, every kept pointer is nulled so the setters and accessors
// never reach a deleted widget; buttons_ and matchIDs_ are emptied together because they are read
// by the same index.
void PatternMatchSection::clear() {
    clearLayout(layout_);
    chart_ = nullptr;
    legend_ = nullptr;
    overlays_ = nullptr;
    agreement_ = nullptr;
    matchList_ = nullptr;
    buttons_.clear();
    matchIDs_.clear();
}

void PatternMatchSection::setContent(const quorla::ScreenResult& result, quorla::Horizon lookback,
                                     quorla::Horizon forecast, quorla::MatchScope scope, quorla::ChartScale scale,
                                     double chartHeight,
                                     const std::set<std::string>& hiddenMatches, bool showHistorical) {
    // Every call starts from an empty layout, so calling setContent twice never duplicates
    // widgets.
    clear();
    const auto content = patternSectionContent(result, lookback, forecast, hiddenMatches);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(eyebrow(QStringLiteral("HISTORICAL OVERLAY + PROJECTED PATHS"), this));
    titles->addWidget(new DetailLabel(content.headerLine, 13, QFont::Medium, Palette::primaryText, this));
    header->addLayout(titles);
    header->addStretch(1);
    overlays_ = new OverlayToggle(QStringLiteral("Historical overlays"), this);
    QFont toggleFont = overlays_->font();
    toggleFont.setPixelSize(11);
    overlays_->setFont(toggleFont);
    // The starting state is set before the connection below, so building the section never emits
    // showHistoricalChanged.
    overlays_->setChecked(showHistorical);
    connect(overlays_, &QCheckBox::toggled, this, &PatternMatchSection::showHistoricalChanged);
    header->addWidget(overlays_, 0, Qt::AlignVCenter);
    layout_->addLayout(header);

    if (content.variant != PatternVariant::weighted) {
        auto* method = new QHBoxLayout;
        // Strict titles get 10 points between title and caption, closest ones 6.
        method->setSpacing(content.variant == PatternVariant::strict ? 10 : 6);
        auto* title = new DetailLabel(content.methodTitle, 10, QFont::DemiBold, Palette::mint, this);
        title->setSymbolImage(content.methodSymbol);
        method->addWidget(title);
        method->addStretch(1);
        method->addWidget(new DetailLabel(content.methodCaption, 9, QFont::Normal, Palette::muted, this));
        layout_->addLayout(method);
        if (content.strictNote) layout_->addWidget(note(*content.strictNote, Palette::muted, this));
        if (content.fallback) layout_->addWidget(note(*content.fallback, Palette::sky, this));
    }

    if (content.showsChart) {
        layout_->addSpacing(10);
        chart_ = new ProjectionChart(this);
        // The height is rounded to the nearest pixel and fixed, so the chart does not stretch with
        // the pane.
        chart_->setFixedHeight(static_cast<int>(std::lround(chartHeight)));
        chart_->setData(result.pattern(), result.asset());
        chart_->setForecast(forecast);
        chart_->setScale(scale);
        chart_->setHiddenMatches(hiddenMatches);
        chart_->setShowHistorical(showHistorical);
        layout_->addWidget(chart_);

        auto* grid = new LegendGrid(this);
        legend_ = grid;
        for (const auto& item : content.legend) {
            // Observed, estimate and band entries are static labels; only match entries become
            // clickable buttons.
            if (item.kind != LegendItem::Kind::match) {
                grid->add(legendEntry(item.text, item.color, item.opacity, grid));
                continue;
            }
            auto* button = new MatchLegendButton(item.text, item.color, item.opacity, grid);
            button->setHiddenMatch(item.hidden);
            button->setHelp(item.help);
            // The ID is copied into the lambda so the connection still holds it after content goes
            // out of scope at the end of setContent.
            const std::string id = item.matchID;
            // A click only asks the owner to toggle; the button's look changes when the owner
            // calls setHiddenMatches back.
            connect(button, &QAbstractButton::clicked, this, [this, id] { emit toggleRequested(id); });
            grid->add(button);
            buttons_.push_back(button);
            // Pushed right after its button, so buttons_[i] and matchIDs_[i] always refer to the
            // same match.
            matchIDs_.push_back(id);
        }
        layout_->addWidget(grid);
        layout_->addWidget(note(content.methodNote, Palette::muted, this));
        if (content.signalNote) layout_->addWidget(note(*content.signalNote, Palette::muted, this));
    }

    if (content.forecast) layout_->addWidget(new CentralForecastBlock(*content.forecast, this));
    if (content.notice) layout_->addWidget(new NoticeBox(*content.notice, this));
    // The agreement card and match list are added whether or not there is a chart.
    agreement_ = new PatternAgreementView(result.pattern(), forecast, result.signal(), this);
    layout_->addWidget(agreement_);
    matchList_ = new MatchList(matchListContent(result.pattern(), scope, forecast, hiddenMatches), this);
    layout_->addWidget(matchList_);
    if (content.estimateNote) layout_->addWidget(note(*content.estimateNote, Palette::muted, this));
    if (content.showsEvidence) layout_->addWidget(new PatternEvidenceView(this));
}

void PatternMatchSection::setHiddenMatches(const std::set<std::string>& hiddenMatches) {
    // Relies on buttons_ and matchIDs_ having equal lengths and order, which setContent keeps by
    // pushing both together.
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setHiddenMatch(hiddenMatches.contains(matchIDs_[i]));
    if (chart_) chart_->setHiddenMatches(hiddenMatches);
    if (matchList_) matchList_->setHiddenMatches(hiddenMatches);
}

void PatternMatchSection::setShowHistorical(bool show) {
    // Changing the checkbox here still emits toggled and thus showHistoricalChanged with the same
    // value, so the owner sees its own change echoed once.
    if (overlays_ && overlays_->isChecked() != show) overlays_->setChecked(show);
    if (chart_) chart_->setShowHistorical(show);
}

} // namespace orvanel
