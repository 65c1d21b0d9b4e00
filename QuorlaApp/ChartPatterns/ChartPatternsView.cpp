/*
 * Lays out the Chart Patterns screen: the controls, a rule, the 260-wide formation list, and a
 * stacked pane showing a scanning page, an empty page or a detail of the selected formation, with
 * a status band below. Scans are requested on show, repeatedly through loop_ while the view is
 * visible, and whenever the asset revision changes while it is visible; hiding stops the loop.
 * Model changes reach refresh through refreshLater, which updates the status texts and the empty
 * hint. refreshDetail then rebuilds the detail only when the selected formation's id differs from
 * detailID_. Without a timer argument, a QtTaskTimer parented to the view is used.
 */
#include "ChartPatterns/ChartPatternsView.hpp"

#include "ChartPatterns/ChartPatternControls.hpp"
#include "ChartPatterns/ChartPatternTexts.hpp"
#include "ChartPatterns/FormationList.hpp"
#include "ChartPatterns/TechnicalPatternDetail.hpp"
#include "Models/QtText.hpp"
#include "Widgets/CoalescedRefresh.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/SharedViews.hpp"

#include "Models/AppModel.hpp"
#include "Models/ChartPatternModel.hpp"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanel {
namespace {

constexpr const char* kNoFormationHint =
    "An asset can have valid history without an active chart pattern. Try another pattern, timeframe, or quality "
    "threshold.";

// A centred column of the empty state's parts.
QWidget* emptyPage(QWidget* parent, const QString& symbol, const QString& title, const QString& message,
                   QWidget* button, PaintedText** shownNote = nullptr) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new SymbolView(symbol, 34, page), 0, Qt::AlignHCenter);
    column->addWidget(new PaintedText(title, {13, QFont::DemiBold}, Palette::muted, page), 0, Qt::AlignHCenter);
    auto* note = new PaintedText(message, {12}, Palette::muted, page);
    note->setWrapping(true);
    note->setMaximumWidth(350);
    column->addWidget(note, 0, Qt::AlignHCenter);
    if (shownNote) *shownNote = note;
    if (button) {
        button->setParent(page);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

} // namespace

double ChartPatternsView::chartHeightFor(double workingHeight) {
    // Takes 64% of the working height, clamped to 340–540. For example, 600 gives 384, 1000 gives
    // 640 and is capped at 540, and 400 gives 256 and is raised to 340.
    return std::max(std::min(workingHeight * 0.64, 540.0), 340.0);
}

ChartPatternsView::ChartPatternsView(AppModel& model, std::shared_ptr<TaskTimer> timer, QWidget* parent)
    : QWidget(parent), model_(model), patterns_(model.technical()),
      timer_(timer ? std::move(timer) : std::make_shared<QtTaskTimer>(this)), loop_(timer_) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    controls_ = new ChartPatternControls(model_, patterns_, this);
    column->addWidget(controls_);
    column->addWidget(paletteRule(Qt::Horizontal, this));

    workingArea_ = new QWidget(this);
    auto* working = new QHBoxLayout(workingArea_);
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(0);
    list_ = new FormationList(patterns_, workingArea_);
    list_->setFixedWidth(260);
    working->addWidget(list_);
    auto* divider = new Fill(Palette::line, workingArea_);
    divider->setFixedWidth(1);
    working->addWidget(divider);
    pane_ = new QStackedWidget(workingArea_);
    scanning_ = emptyPage(pane_, QStringLiteral("waveform.path"), QStringLiteral("Scanning closing-price formations\u2026"),
                          QStringLiteral("Daily, completed 3-day, and weekly results are calculated in the background."),
                          nullptr);
    ChipButton::Look resetLook;
    resetLook.background = Palette::raised;
    resetLook.padding = {12, 5, 12, 5};
    resetLook.style = {12};
    // Created with the view as parent, then moved into the empty page by emptyPage.
    reset_ = new ChipButton(QStringLiteral("Reset filters"), {}, resetLook, this);
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        // Besides the pattern filters, this also turns off the app-wide watchlist-only filter,
        // which can empty the list on its own.
        patterns_.resetFilters();
        model_.setOnlyWatchlist(false);
    });
    empty_ = emptyPage(pane_, QStringLiteral("point.3.connected.trianglepath.dotted"),
                       QStringLiteral("No qualifying formations in this view"), QString::fromLatin1(kNoFormationHint),
                       reset_, &emptyHint_);
    pane_->addWidget(scanning_);
    pane_->addWidget(empty_);
    working->addWidget(pane_, 1);
    column->addWidget(workingArea_, 1);

    auto* statusBand = new Fill(Palette::panel, this);
    auto* statusRow = new QHBoxLayout(statusBand);
    statusRow->setContentsMargins(22, 10, 22, 10);
    spinner_ = new QProgressBar(statusBand);
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(40, 4);
    statusRow->addWidget(spinner_);
    status_ = new PaintedText({}, {9}, Palette::muted, statusBand);
    status_->setToolTip(QString::fromUtf8(kScanStatusHelp));
    statusRow->addWidget(status_);
    statusRow->addStretch(1);
    note_ = new PaintedText({}, {9}, Palette::muted, statusBand);
    statusRow->addWidget(note_);
    column->addWidget(statusBand);

    const CoalescedRefresh refreshLater(this, [this] { refresh(); });
    connect(&patterns_, &ChartPatternModel::changed, this, [refreshLater](ChartPatternModel::Property) { refreshLater(); });
    connect(&model_, &AppModel::changed, this, [this, refreshLater](AppModel::Property property) {
        using P = AppModel::Property;
        // A hidden view does not scan on a revision change; showEvent scans when the view appears
        // again.
        if (property == P::assetRevision && isVisible()) requestScan();
        if (property == P::sharedDataNotes) {
            // Clearing the id makes refreshDetail see a mismatch and build a new pane.
            detailID_.clear(); // the pane shows the notes as they were when it was made
            refreshLater();
        }
    });
    refresh();
}

void ChartPatternsView::requestScan() {
    // Passes false as the third argument and takes the date from timer_.
    patterns_.load(model_.assetList(), model_.assetRevision(), false, timer_->now());
}

void ChartPatternsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Scans at once on show, then hands the repeating scan to loop_ at refreshInterval.
    requestScan();
    loop_.start(refreshInterval, [this] { requestScan(); }, false);
}

void ChartPatternsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    loop_.stop();
}

void ChartPatternsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the open detail's chart height tied to the working area's new height.
    if (detail_) detail_->setChartHeight(chartHeightFor(workingArea_->height()));
}

void ChartPatternsView::setShareButtonMaker(ChartShareButtonMaker maker) {
    shareButtonMaker_ = std::move(maker);
    // Applies the maker to the open detail; details built later receive it in refreshDetail.
    if (detail_) detail_->setShareButtonMaker(shareButtonMaker_);
}

// True whenever the pane shows the scanning or empty page, or when there is no detail at all.
bool ChartPatternsView::showsEmptyState() const { return pane_->currentWidget() != detail_ || !detail_; }

// While a scan is busy this reports "Scanning…" directly, whatever the label currently holds.
QString ChartPatternsView::statusText() const { return patterns_.busy() ? QStringLiteral("Scanning\u2026") : status_->text(); }

QString ChartPatternsView::emptyHint() const { return emptyHint_->text(); }

QString ChartPatternsView::emptyTitle() const {
    return pane_->currentWidget() == scanning_ ? QStringLiteral("Scanning closing-price formations\u2026")
                                               : QStringLiteral("No qualifying formations in this view");
}

void ChartPatternsView::refresh() {
    const bool busy = patterns_.busy();
    spinner_->setVisible(busy);
    status_->setText(busy ? QStringLiteral("Scanning\u2026")
                          : scanStatusText(patterns_.eligibleCount(), patterns_.scannedCount(), patterns_.elapsed()));
    note_->setText(qtext(quorla::completionNote(patterns_.timeframe())));
    // With watchlist-only on, the hint switches to watchlist wording that names the reset button's
    // label.
    emptyHint_->setText(patterns_.onlyWatchlist() ? watchlistEmptyHint(reset_->text())
                                                  : QString::fromLatin1(kNoFormationHint));
    refreshDetail();
}

void ChartPatternsView::refreshDetail() {
    const auto* pattern = patterns_.selected();
    const auto* scan = pattern ? patterns_.scan(*pattern) : nullptr;
    // With no selection, or no scan for the selection, the detail is dropped and the pane shows
    // the scanning page while busy and the empty page otherwise.
    if (!pattern || !scan) {
        if (detail_) {
            detail_->deleteLater();
            // The pointer and id are cleared at once, so later calls neither reuse the detail nor
            // treat its id as current.
            detail_ = nullptr;
            detailID_.clear();
        }
        pane_->setCurrentWidget(patterns_.busy() ? scanning_ : empty_);
        return;
    }
    // The same formation keeps its existing pane; only a different id, or a cleared detailID_,
    // causes a rebuild.
    if (detail_ && detailID_ == pattern->id) return;
    if (detail_) detail_->deleteLater();
    // The new detail starts at the chart height for the current working area; later resizes adjust
    // it through resizeEvent.
    detail_ = new TechnicalPatternDetail(model_, *pattern, *scan, chartHeightFor(workingArea_->height()), pane_);
    detail_->setShareButtonMaker(shareButtonMaker_);
    detailID_ = pattern->id;
    pane_->addWidget(detail_);
    pane_->setCurrentWidget(detail_);
}

} // namespace orvanel
