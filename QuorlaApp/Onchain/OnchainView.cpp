/*
 * Assembles the onchain screen and keeps its OnchainFilters as the single state behind every
 * control. Each user change writes into filters_ and calls filtersChanged. That refresh re-derives
 * rows with onchainRows, picks the summary and its loaded detail, updates the status, counter and
 * list, and rebuilds the detail pane only when its signature changes. runDetailTask then starts a
 * detail load for the selected row. Model signals and pane choices go through scheduleRefresh,
 * which queues one refresh per event-loop pass. The polling loop_ and detail loads run only while
 * the view is shown.
 */
#include "Onchain/OnchainView.hpp"

#include "Onchain/OnchainDetailPane.hpp"
#include "Onchain/OnchainTexts.hpp"
#include "Onchain/OnchainTokenList.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/PaintedControls.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanel {
namespace {

// Items follow option order, so a combo index is also an index into the option vector, which the
// activated handlers rely on.
template <class T>
QComboBox* picker(const QString& name, const std::vector<OnchainOption<T>>& options, int width, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setAccessibleName(name);
    for (const auto& option : options) box->addItem(option.label);
    box->setFixedWidth(width);
    return box;
}

template <class T>
int indexOf(const std::vector<OnchainOption<T>>& options, const T& value) {
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].value == value) return static_cast<int>(i);
    return -1;
}

QWidget* labelled(const QString& title, QWidget* control, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new DetailLabel(title, 11, QFont::Normal, Palette::primaryText, box));
    row->addWidget(control);
    return box;
}

} // namespace

// Without an injected timer, a QtTaskTimer bound to this widget is created, and loop_ shares
// whichever timer is used.
OnchainView::OnchainView(OnchainModel& store, OnchainFeedFetcher request, OnchainDetailFetcher detailRequest,
                         std::shared_ptr<TaskTimer> timer, QWidget* parent)
    : QWidget(parent), store_(store), request_(request), detailRequest_(std::move(detailRequest)),
      timer_(timer ? std::move(timer) : std::make_shared<QtTaskTimer>(this)), loop_(store, std::move(request), timer_) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildControls());

    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(20, 6, 20, 8);
    status_ = new DetailLabel({}, 11, QFont::Normal, Palette::muted, this);
    status_->setWrapping(true);
    status_->setMaximumHeight(32);
    statusRow->addWidget(status_, 1);
    spinner_ = new QProgressBar(this);
    // A 0–0 range makes the bar an indeterminate busy indicator.
    spinner_->setRange(0, 0);
    spinner_->setFixedSize(36, 6);
    spinner_->setTextVisible(false);
    statusRow->addWidget(spinner_);
    column->addLayout(statusRow);
    column->addWidget(paletteRule(Qt::Horizontal, this));

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    auto* listColumn = new QWidget(this);
    listColumn->setFixedWidth(250);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto* listHeader = new QHBoxLayout;
    listHeader->setContentsMargins(14, 8, 14, 8);
    count_ = new DetailLabel({}, 9, QFont::Medium, Palette::muted, listColumn);
    listHeader->addWidget(count_);
    listHeader->addStretch(1);
    listHeader->addWidget(new DetailLabel(QStringLiteral("LIQUIDITY"), 9, QFont::Medium, Palette::muted, listColumn));
    listLayout->addLayout(listHeader);
    auto* listArea = new QScrollArea(listColumn);
    listArea->setFrameShape(QFrame::NoFrame);
    // A resizable holder with a stretch below the list lets the list keep its fixed row height.
    // The list finds this scroll area by walking its parents when keys move the pick.
    listArea->setWidgetResizable(true);
    listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listHolder = new QWidget(listArea);
    auto* holderLayout = new QVBoxLayout(listHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new OnchainTokenList(listHolder);
    holderLayout->addWidget(list_);
    holderLayout->addStretch(1);
    listArea->setWidget(listHolder);
    listLayout->addWidget(listArea, 1);
    body->addWidget(listColumn);
    auto* divider = new Fill(Palette::line, this);
    divider->setFixedWidth(1);
    body->addWidget(divider);
    detailArea_ = new QScrollArea(this);
    detailArea_->setFrameShape(QFrame::NoFrame);
    detailArea_->setWidgetResizable(true);
    body->addWidget(detailArea_, 1);
    column->addLayout(body, 1);

    // The list's highlight follows when the refresh calls setRows with the new selection.
    connect(list_, &OnchainTokenList::picked, this, [this](const std::string& id) {
        filters_.selectedID = id;
        filtersChanged();
    });
    connect(&store_, &OnchainModel::changed, this, [this] { scheduleRefresh(); });
    // Acts only when runDetailTask deferred because a load for the id was already running.
    // Clearing detailKey_ gets past its same-key check, so it now asks for the load.
    connect(&store_, &OnchainModel::detailLoadEnded, this, [this] {
        if (!detailWaits_) return;
        detailKey_.clear();
        runDetailTask();
    });
    syncControls();
    // The first pass shows defaults and the waiting state. Detail loads wait for the first show.
    refresh();
}

OnchainView::~OnchainView() { detailStop_.request_stop(); }

QWidget* OnchainView::buildControls() {
    auto* controls = new QWidget(this);
    auto* rows = new QVBoxLayout(controls);
    rows->setContentsMargins(20, 12, 20, 8);
    rows->setSpacing(12);

    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    network_ = picker(QStringLiteral("Network"), onchainNetworkOptions(), 190, controls);
    first->addWidget(labelled(QStringLiteral("Network"), network_, controls));
    auto* candles = new QWidget(controls);
    auto* candleRow = new QHBoxLayout(candles);
    candleRow->setContentsMargins(0, 0, 0, 0);
    candleRow->setSpacing(0);
    auto* group = new QButtonGroup(candles);
    hourly_ = new QPushButton(QStringLiteral("1H"), candles);
    fourHour_ = new QPushButton(QStringLiteral("4H"), candles);
    for (auto* button : {hourly_, fourHour_}) {
        button->setCheckable(true);
        group->addButton(button);
        candleRow->addWidget(button);
    }
    candles->setFixedWidth(100);
    candles->setAccessibleName(QStringLiteral("Candles"));
    first->addWidget(candles);
    setup_ = picker(QStringLiteral("Setup"), onchainSetupOptions(), 235, controls);
    first->addWidget(labelled(QStringLiteral("Setup"), setup_, controls));
    first->addStretch(1);
    search_ = new QLineEdit(controls);
    search_->setPlaceholderText(QStringLiteral("Symbol or contract"));
    search_->setFixedWidth(185);
    first->addWidget(search_);
    ChipButton::Look look;
    look.background = Palette::raised;
    look.padding = {10, 5, 10, 5};
    refresh_ = new ChipButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), look, controls);
    first->addWidget(refresh_);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(16);
    cap_ = picker(QStringLiteral("Market cap"), onchainCapOptions(), 120, controls);
    second->addWidget(labelled(QString::fromUtf8("Market cap: $250k\u2013"), cap_, controls));
    liquidity_ = picker(QStringLiteral("Liquidity"), onchainLiquidityOptions(), 110, controls);
    second->addWidget(labelled(QString::fromUtf8("Liquidity \u2265"), liquidity_, controls));
    flagged_ = new QCheckBox(QStringLiteral("Show flagged / stale"), controls);
    second->addWidget(flagged_);
    second->addStretch(1);
    second->addWidget(new DetailLabel(QStringLiteral("Low-cap discovery \u00B7 sorted by liquidity"), 11, QFont::Normal,
                                      Palette::muted, controls));
    rows->addLayout(second);

    // activated fires only on user choice, not on setCurrentIndex, so syncControls does not call
    // back into these handlers.
    connect(network_, &QComboBox::activated, this, [this](int i) {
        filters_.network = onchainNetworkOptions()[static_cast<std::size_t>(i)].value;
        filtersChanged();
    });
    connect(setup_, &QComboBox::activated, this, [this](int i) {
        filters_.setup = onchainSetupOptions()[static_cast<std::size_t>(i)].value;
        filtersChanged();
    });
    connect(cap_, &QComboBox::activated, this, [this](int i) {
        filters_.cap = onchainCapOptions()[static_cast<std::size_t>(i)].value;
        filtersChanged();
    });
    connect(liquidity_, &QComboBox::activated, this, [this](int i) {
        filters_.minimumLiquidity = onchainLiquidityOptions()[static_cast<std::size_t>(i)].value;
        filtersChanged();
    });
    connect(hourly_, &QPushButton::clicked, this, [this] {
        filters_.timeframe = "1H";
        filtersChanged();
    });
    connect(fourHour_, &QPushButton::clicked, this, [this] {
        filters_.timeframe = "4H";
        filtersChanged();
    });
    // textEdited, unlike textChanged, ignores the setText in syncControls.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        filters_.search = text.toStdString();
        filtersChanged();
    });
    connect(flagged_, &QCheckBox::clicked, this, [this](bool on) {
        filters_.includeFlagged = on;
        filtersChanged();
    });
    connect(refresh_, &ChipButton::clicked, this, &OnchainView::refreshFeed);
    return controls;
}

// Replaces the whole filter state, moves the controls to match, then refreshes and loads the
// detail.
void OnchainView::setFilters(OnchainFilters filters) {
    filters_ = std::move(filters);
    syncControls();
    filtersChanged();
}

void OnchainView::syncControls() {
    network_->setCurrentIndex(indexOf(onchainNetworkOptions(), filters_.network));
    setup_->setCurrentIndex(indexOf(onchainSetupOptions(), filters_.setup));
    cap_->setCurrentIndex(indexOf(onchainCapOptions(), filters_.cap));
    liquidity_->setCurrentIndex(indexOf(onchainLiquidityOptions(), filters_.minimumLiquidity));
    hourly_->setChecked(filters_.timeframe == "1H");
    // Any timeframe other than "1H" checks the 4H button.
    fourHour_->setChecked(filters_.timeframe != "1H");
    // setText runs only when the text differs, so text matching the filter is left as the user
    // typed it.
    if (search_->text().toStdString() != filters_.search) search_->setText(QString::fromStdString(filters_.search));
    flagged_->setChecked(filters_.includeFlagged);
}

void OnchainView::filtersChanged() {
    refresh();
    runDetailTask();
}

// Repeated signals within one event-loop pass collapse into a single refresh. Queuing also matters
// for the pane's own signals: a refresh can replace the pane, and QScrollArea::setWidget deletes
// the old pane, which must not happen while it is still emitting.
void OnchainView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshPending_ = false;
            refresh();
            runDetailTask();
        },
        Qt::QueuedConnection);
}

void OnchainView::refresh() {
    // One time for the whole pass, so filtering and the staleness marks agree.
    const quorla::Date now = timer_->now();
    const auto* report = store_.report() ? &*store_.report() : nullptr;
    const auto rows = onchainRows(report, filters_, now);
    const auto* summary = onchainSelectedSummary(rows, filters_.selectedID);
    const auto* selected = onchainSelected(summary, store_.details());

    // A model error takes the status line in place of the coverage text.
    status_->setText(store_.error() ? QString::fromStdString(*store_.error()) : onchainFreshness(report));
    const bool busy = store_.loading() || refreshing_;
    spinner_->setVisible(busy);
    // Refresh is disabled while busy or when no feed fetcher was given.
    refresh_->setEnabled(!busy && request_ != nullptr);
    refresh_->setSpinner(busy);
    count_->setText(QString::number(rows.size()) + QStringLiteral(" TOKENS"));
    // The list keeps tokens by value, while rows point into the model's report, so it gets copies.
    std::vector<quorla::OnchainToken> copies;
    copies.reserve(rows.size());
    for (const auto* row : rows) copies.push_back(*row);
    list_->setRows(std::move(copies), filters_.timeframe,
                   selected ? std::optional<std::string>(selected->id) : std::nullopt);

    // The pane is rebuilt only when what it shows changes, so its scroll position survives reloads.
    std::string signature = "-";
    // Any change to the token's times, candle count, chart options, detail error, explanation
    // state, row-or-detail source or staleness changes the signature. For example, a loaded detail
    // replacing the row flips "row" to "detail".
    if (selected)
        signature = selected->id + "|" + selected->observedAt + "|" + selected->analyzedAt.value_or("") + "|" +
                    std::to_string(selected->candles.size()) + "|" + filters_.timeframe + "|" +
                    (filters_.logarithmic ? "log" : "linear") + "|" + filters_.patternChoice + "|" +
                    store_.detailError().value_or("") + "|" + (explanationOpen_ ? "open" : "closed") + "|" +
                    (selected == summary ? "row" : "detail") + "|" + (selected->isStale(now) ? "stale" : "current");
    else
        signature = store_.report() ? "none" : "waiting|" + store_.error().value_or("");
    // The widget check forces the first build even when the signature matches.
    if (signature == detailSignature_ && detailArea_->widget()) return;
    detailSignature_ = signature;

    if (!selected) {
        // Built without a parent; setWidget takes ownership and deletes the previous pane.
        auto* empty = new QWidget;
        auto* layout = new QVBoxLayout(empty);
        layout->setSpacing(12);
        layout->addStretch(1);
        auto* symbol = new SymbolView(QStringLiteral("circle.hexagongrid"), 34, empty);
        symbol->setFixedSize(34, 34);
        layout->addWidget(symbol, 0, Qt::AlignHCenter);
        auto* headline = new DetailLabel(store_.report() ? QStringLiteral("No tokens match these filters")
                                                         : QStringLiteral("Waiting for the first onchain scan"),
                                         15, QFont::DemiBold, Palette::muted, empty);
        headline->setAlignment(Qt::AlignHCenter);
        layout->addWidget(headline);
        // Without a report no filter can list anything: a failed feed says why instead.
        const bool unavailable = !store_.report() && store_.error();
        auto* hint = new DetailLabel(unavailable ? QString::fromStdString(*store_.error())
                                                 : QStringLiteral("Try another network or widen the market-cap and "
                                                                  "liquidity filters."),
                                     12, QFont::Normal, Palette::muted, empty);
        hint->setAlignment(Qt::AlignHCenter);
        layout->addWidget(hint);
        layout->addStretch(1);
        detailArea_->setWidget(empty);
        return;
    }
    // The pane holds its own shared copy of the token, because selected points into model data
    // that later loads can replace.
    auto* pane = new OnchainDetailPane({std::make_shared<const quorla::OnchainToken>(*selected), filters_.timeframe,
                                        filters_.logarithmic, filters_.patternChoice, store_.detailError(), now,
                                        explanationOpen_});
    connect(pane, &OnchainDetailPane::scaleChosen, this, [this](bool log) {
        filters_.logarithmic = log;
        scheduleRefresh();
    });
    connect(pane, &OnchainDetailPane::overlayChosen, this, [this](const std::string& choice) {
        filters_.patternChoice = choice;
        scheduleRefresh();
    });
    connect(pane, &OnchainDetailPane::explanationToggled, this, [this](bool open) {
        explanationOpen_ = open;
        scheduleRefresh();
    });
    detailArea_->setWidget(pane);
}

// Keyed on the summary row's id and times, not the loaded detail's, so a finished detail load does
// not start another. With no selected row the key is "||".
void OnchainView::runDetailTask() {
    if (!shown_) return;
    const auto rows = onchainRows(store_.report() ? &*store_.report() : nullptr, filters_, timer_->now());
    const auto* summary = onchainSelectedSummary(rows, filters_.selectedID);
    const std::string key =
        summary ? summary->id + "|" + summary->observedAt + "|" + summary->analyzedAt.value_or("") : "||";
    if (key == detailKey_) return;
    detailKey_ = key;
    // A new key replaces the previous task, whose fetch stops.
    detailStop_.request_stop();
    // A fresh source, because a stop source that has been asked to stop cannot be reset.
    detailStop_ = std::stop_source();
    // While a load for the id runs the model asks nothing; this task asks once that load has ended.
    detailWaits_ = summary && store_.pending().contains(summary->id);
    // When the load is deferred, the detailLoadEnded handler reruns this once the running load
    // ends.
    if (summary && !detailWaits_) store_.loadDetail(*summary, detailRequest_, detailStop_.get_token());
}

void OnchainView::refreshFeed() {
    // A second press during a refresh, or a view without a feed fetcher, does nothing.
    if (refreshing_ || !request_) return;
    refreshing_ = true;
    scheduleRefresh();
    // The callbacks can run after the view is destroyed; the QPointer turns them into no-ops then.
    const QPointer<OnchainView> guard(this);
    // This callback clears refreshing_ and queues a refresh. partDone is what the load chain calls
    // when its last step ends.
    const auto partDone = endAfterTaskAndAtLeast(*timer_, kRefreshingAtLeast, [guard] {
        if (!guard) return;
        guard->refreshing_ = false;
        guard->scheduleRefresh();
    });
    // Its own task: no other task's stop reaches its loads.
    store_.load(request_, {}, [guard, partDone] {
        // The feed load finishes without the screen; the detail step needs it.
        if (!guard) return;
        // The selection is derived again from the freshly loaded report, since the filtered rows
        // may have changed.
        const auto rows = onchainRows(guard->store_.report() ? &*guard->store_.report() : nullptr, guard->filters_,
                                      guard->timer_->now());
        const auto* summary = onchainSelectedSummary(rows, guard->filters_.selectedID);
        // With no selected row there is no detail step, so the refresh ends here.
        if (!summary) return partDone();
        // The summary points into the model's report, so a copy is taken before the model is
        // called.
        const auto row = *summary;
        // Drops the cached detail for the id, then loads it again with no stop token and with
        // partDone to end the refresh.
        guard->store_.removeDetail(row.id);
        guard->store_.loadDetail(row, guard->detailRequest_, {}, partDone);
    });
}

void OnchainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later show events while already shown change nothing.
    if (shown_) return;
    shown_ = true;
    // Cleared so the current selection's detail is requested again even if its key is unchanged
    // since the view was hidden.
    detailKey_.clear();
    loop_.start();
    runDetailTask();
}

void OnchainView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    shown_ = false;
    loop_.stop();
    // Stops the running detail fetch. With detailWaits_ false, a load that ends while hidden
    // triggers no new request.
    detailStop_.request_stop();
    detailWaits_ = false;
}

} // namespace orvanel
