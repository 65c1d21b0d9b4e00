/*
 * Builds and drives the confluence screen. It has a control band whose pickers write into the
 * AppModel or the SignalConfluenceModel, a fixed-width list of matching rows painted by
 * ConfluenceRowDelegate, and a stacked pane showing a loading page, an empty page or one asset's
 * detail. Every control registers a sync closure in syncs_. refresh replays those closures,
 * filters rows_ again from the store, updates the list, footer and hint, and then builds, updates
 * or drops the detail pane. Change signals from the models go either to a plain refresh or to
 * refreshAndRebuild, which rebuilds the store first. While the view is shown, loop_ also runs
 * refreshAndRebuild on refreshInterval.
 */
#include "Confluence/SignalConfluenceView.hpp"

#include "Confluence/ConfluenceRowDelegate.hpp"
#include "Confluence/ConfluenceTexts.hpp"
#include "Models/QtText.hpp"
#include "Widgets/CoalescedRefresh.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/PlainListView.hpp"
#include "Widgets/SharedViews.hpp"
#include "Widgets/SmallPicker.hpp"

#include "Models/AppModel.hpp"
#include "Models/ChartPatternModel.hpp"
#include "Models/CountText.hpp"
#include "Models/MarketQuoteStore.hpp"
#include "Models/SignalConfluenceModel.hpp"

#include <QCheckBox>

#include <algorithm>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvanel {
namespace {

// A titled pop-up picker whose options stand for values; choosing one writes it through `choose`.
template <class T>
QComboBox* titledPicker(QHBoxLayout* row, QWidget* parent, const QString& title, const std::vector<std::pair<QString, T>>& options,
                        int width, std::function<T()> current, std::function<void(T)> choose,
                        std::vector<std::function<void()>>& syncs) {
    auto* label = new QLabel(title, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    row->addWidget(label);
    QStringList items;
    for (const auto& option : options) items << option.first;
    auto* picker = smallPicker(items, width, {}, parent);
    picker->setAccessibleName(title);
    // activated fires only on user choice and not on setCurrentIndex, so a sync never writes back.
    // The index maps straight into options because the items were built from options in the same
    // order, and options is captured by value so it outlives the caller's vector.
    QObject::connect(picker, &QComboBox::activated, parent,
                     [options, choose](int index) { choose(options[static_cast<std::size_t>(index)].second); });
    // The sync selects the option equal to current(). When none matches, the picker keeps its
    // previous index.
    syncs.push_back([picker, options, current] {
        for (std::size_t i = 0; i < options.size(); ++i)
            if (options[i].second == current()) picker->setCurrentIndex(static_cast<int>(i));
    });
    row->addWidget(picker);
    return picker;
}

// clicked is not emitted by setChecked, so the sync can set the box without calling choose.
QCheckBox* toggle(QHBoxLayout* row, QWidget* parent, const QString& title, std::function<bool()> current,
                  std::function<void(bool)> choose, std::vector<std::function<void()>>& syncs) {
    auto* box = new QCheckBox(title, parent);
    QFont font = box->font();
    font.setPixelSize(11);
    box->setFont(font);
    QObject::connect(box, &QCheckBox::clicked, parent, [choose](bool on) { choose(on); });
    syncs.push_back([box, current] { box->setChecked(current()); });
    row->addWidget(box);
    return box;
}

// The stretches above and below centre the parts vertically. Each part is reparented to the page,
// so parts can be created without a parent.
QWidget* centredPage(QWidget* parent, std::initializer_list<QWidget*> parts) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(12);
    column->addStretch(1);
    for (auto* part : parts) {
        part->setParent(page);
        column->addWidget(part, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

} // namespace

// Without an injected timer the view makes its own QtTaskTimer. loop_ is built from timer_, so
// timer_ has to be initialised before loop_.
SignalConfluenceView::SignalConfluenceView(AppModel& model, AssetDetailPaneMaker makeDetail,
                                           std::shared_ptr<TaskTimer> timer, QWidget* parent)
    : QWidget(parent), model_(model), store_(model.confluence()), technical_(model.technical()),
      makeDetail_(std::move(makeDetail)),
      timer_(timer ? std::move(timer) : std::make_shared<QtTaskTimer>(this)), loop_(timer_) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildControls());
    column->addWidget(paletteRule(Qt::Horizontal, this));

    // working_ holds the list and the pane together and carries the opacity effect that refresh
    // lowers to 0.6 while loading.
    working_ = new QWidget(this);
    auto* opacity = new QGraphicsOpacityEffect(working_);
    opacity->setOpacity(1);
    working_->setGraphicsEffect(opacity);
    auto* working = new QHBoxLayout(working_);
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(0);
    auto* listColumn = new QWidget(working_);
    listColumn->setFixedWidth(230);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->addWidget(new PaintedText(QStringLiteral("ASSET"), {9, QFont::Medium}, Palette::muted, listColumn));
    header->addStretch(1);
    header->addWidget(new PaintedText(QStringLiteral("ACTIVE TABS"), {9, QFont::Medium}, Palette::muted, listColumn));
    listLayout->addLayout(header);
    listModel_ = new QStringListModel(this);
    // The delegate reads rows_ and selectedRowID from this view when it paints, while listModel_
    // holds only the ids so the list knows its row count; refresh keeps the two in step.
    list_ = plainListView(listModel_,
                          new ConfluenceRowDelegate(
                              model_, store_,
                              [this]() -> const std::vector<quorla::ConfluenceResult>& { return rows_; },
                              [this] { return selectedRowID(); }, this),
                          listColumn);
    listLayout->addWidget(list_, 1);
    footer_ = new PaintedText({}, {10}, Palette::muted, listColumn);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(14, 14, 14, 14);
    footerRow->addWidget(footer_);
    listLayout->addLayout(footerRow);
    working->addWidget(listColumn);
    working->addWidget(paletteRule(Qt::Vertical, working_));
    // The rule is 37 points high by default; here it runs the full height.
    working->itemAt(working->count() - 1)->widget()->setMaximumHeight(QWIDGETSIZE_MAX);
    working->itemAt(working->count() - 1)->widget()->setMinimumHeight(0);

    pane_ = new QStackedWidget(working_);
    auto* spinner = new QProgressBar;
    // A range of 0 to 0 makes the bar run as a busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(80, 6);
    loadingPage_ = centredPage(pane_, {spinner, new PaintedText(QStringLiteral("Combining the latest screen results\u2026"),
                                                                {12}, Palette::muted)});
    ChipButton::Look resetLook;
    resetLook.background = Palette::raised;
    resetLook.padding = {12, 5, 12, 5};
    resetLook.style = {12};
    reset_ = new ChipButton(QStringLiteral("Reset filters"), {}, resetLook);
    connect(reset_, &QAbstractButton::clicked, this, [this] { resetFilters(); });
    emptyHint_ = new PaintedText({}, {12}, Palette::muted);
    emptyHint_->setWrapping(true); // the watchlist's hint is longer than the pane at the smallest window
    emptyHint_->setMaximumWidth(420);
    emptyPage_ = centredPage(pane_, {new SymbolView(QStringLiteral("square.stack.3d.up"), 28, nullptr),
                                     new PaintedText(QStringLiteral("No assets meet these conditions"),
                                                     {13, QFont::DemiBold}, Palette::muted),
                                     emptyHint_, reset_});
    pane_->addWidget(loadingPage_);
    pane_->addWidget(emptyPage_);
    working->addWidget(pane_, 1);
    column->addWidget(working_, 1);

    // These are copied into the signal handlers below: refreshLater leads to refresh, and
    // rebuildLater to refreshAndRebuild.
    const CoalescedRefresh refreshLater(this, [this] { refresh(); });
    const CoalescedRefresh rebuildLater(this, [this] { refreshAndRebuild(); });
    connect(&model_, &AppModel::changed, this, [this, refreshLater, rebuildLater](AppModel::Property property) {
        using P = AppModel::Property;
        // Changes to busy, rank-change period or category need the store rebuilt. A new asset
        // revision matters only while the view is shown. Every other property just filters again
        // and redraws.
        switch (property) {
        case P::busy: case P::rankChangePeriod: case P::category: rebuildLater(); break;
        case P::assetRevision:
            // A hidden view ignores the revision; showEvent starts the loop again when the view
            // appears.
            if (isVisible()) loop_.start(refreshInterval, [this] { refreshAndRebuild(); }, true);
            break;
        default: refreshLater(); break;
        }
    });
    // Only busy changes of the formation model trigger a rebuild; its other properties are ignored
    // here.
    connect(&technical_, &ChartPatternModel::changed, this, [rebuildLater](ChartPatternModel::Property property) {
        if (property == ChartPatternModel::Property::busy) rebuildLater();
    });
    // Settings and period changes rebuild the store; every other store property only refreshes.
    connect(&store_, &SignalConfluenceModel::changed, this, [refreshLater, rebuildLater](SignalConfluenceModel::Property property) {
        using P = SignalConfluenceModel::Property;
        if (property == P::settings || property == P::period)
            rebuildLater();
        else
            refreshLater();
    });
    // Fills the controls, list and pane once, before any signal arrives.
    refresh();
}

// Adds the selectors row, the collapsible conditions group and the note, registering one sync per
// control in syncs_. The group starts hidden and opens with the conditions_ button, whose text
// refreshControls sets.
QWidget* SignalConfluenceView::buildControls() {
    auto* band = new QWidget(this);
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(22, 14, 22, 14);
    column->setSpacing(10);

    auto* selectors = new QHBoxLayout;
    selectors->setSpacing(12);
    // The first option means no category, so choosing "All assets" clears the model's category.
    std::vector<std::pair<QString, std::optional<quorla::AssetClass>>> markets{{QStringLiteral("All assets"), std::nullopt}};
    for (const auto category : quorla::kAllAssetClasses) markets.emplace_back(qtext(quorla::rawValue(category)), category);
    market_ = titledPicker<std::optional<quorla::AssetClass>>(
        selectors, band, QStringLiteral("Market"), markets, 185, [this] { return model_.category(); },
        [this](auto value) { model_.setCategory(value); }, syncs_);
    std::vector<std::pair<QString, int>> tabs;
    // The options 2+, 3+ and 4+ set the store's minimum to 2, 3 or 4.
    for (const int count : {2, 3, 4}) tabs.emplace_back(QString::number(count) + QStringLiteral("+ active"), count);
    tabs_ = titledPicker<int>(selectors, band, QStringLiteral("Tabs"), tabs, 133, [this] { return store_.minimumTabs(); },
                              [this](int value) { store_.setMinimumTabs(value); }, syncs_);
    using quorla::ConfluenceStance;
    std::vector<std::pair<QString, std::optional<ConfluenceStance>>> stances{{QStringLiteral("All signals"), std::nullopt}};
    for (const auto stance : {ConfluenceStance::bullish, ConfluenceStance::bearish, ConfluenceStance::mixed,
                              ConfluenceStance::neutral})
        stances.emplace_back(qtext(quorla::rawValue(stance)), stance);
    stance_ = titledPicker<std::optional<ConfluenceStance>>(
        selectors, band, QStringLiteral("Signal"), stances, 168, [this] { return store_.stance(); },
        [this](auto value) { store_.setStance(value); }, syncs_);
    selectors->addStretch(1);
    search_ = new QLineEdit(band);
    search_->setPlaceholderText(QStringLiteral("Find an asset"));
    search_->setFixedWidth(160);
    // textEdited is not emitted by setText, so the sync below can update the field without echoing
    // back. It only sets text that differs, so the field is left alone when it already holds the
    // model's search.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& value) { model_.setSearch(value.toStdString()); });
    syncs_.push_back([this] {
        const QString search = QString::fromStdString(model_.search());
        if (search_->text() != search) search_->setText(search);
    });
    selectors->addWidget(search_);
    column->addLayout(selectors);

    conditions_ = new QToolButton(band);
    conditions_->setCheckable(true);
    conditions_->setArrowType(Qt::RightArrow);
    conditions_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    conditions_->setAutoRaise(true);
    QFont conditionsFont = conditions_->font();
    conditionsFont.setPixelSize(11);
    conditions_->setFont(conditionsFont);
    column->addWidget(conditions_, 0, Qt::AlignLeft);
    auto* group = new QWidget(band);
    auto* groupColumn = new QVBoxLayout(group);
    groupColumn->setContentsMargins(0, 10, 0, 0);
    groupColumn->setSpacing(10);
    // Builds a writer for one settings field: it copies the store's settings, changes that field
    // and sets the whole struct back, so each picker changes only its own field.
    const auto settingsChange = [this](auto change) {
        return [this, change](auto value) {
            auto settings = store_.settings();
            change(settings, value);
            store_.setSettings(settings);
        };
    };
    auto* first = new QHBoxLayout;
    std::vector<std::pair<QString, quorla::Horizon>> lookbacks, forecasts;
    for (const auto horizon : quorla::kAllHorizons) lookbacks.emplace_back(QString::fromStdString(quorla::label(horizon)), horizon);
    for (const auto horizon : quorla::kForecastHorizons)
        forecasts.emplace_back(QString::fromStdString(quorla::label(horizon)), horizon);
    titledPicker<quorla::Horizon>(first, group, QStringLiteral("Lookback"), lookbacks, 70, [this] { return model_.lookback(); },
                                  [this](auto value) { model_.setLookback(value); }, syncs_);
    titledPicker<quorla::Horizon>(first, group, QStringLiteral("Forward"), forecasts, 70, [this] { return model_.forecast(); },
                                  [this](auto value) { model_.setForecast(value); }, syncs_);
    std::vector<std::pair<QString, double>> returns;
    for (const double value : {0.05, 0.1, 0.2}) returns.emplace_back(wholePercentText(value), value);
    titledPicker<double>(first, group, QStringLiteral("Min. return \u00b1"), returns, 70,
                         [this] { return store_.settings().minimumReturn; },
                         settingsChange([](quorla::ConfluenceSettings& s, double v) { s.minimumReturn = v; }), syncs_);
    titledPicker<quorla::MatchScope>(
        first, group, QStringLiteral("Match pool"),
        {{QStringLiteral("All loaded assets"), quorla::MatchScope::allAssets},
         {QStringLiteral("Same category"), quorla::MatchScope::sameCategory}},
        140, [this] { return model_.matchScope(); }, [this](auto value) { model_.setMatchScope(value); }, syncs_);
    first->addStretch(1);
    groupColumn->addLayout(first);
    auto* second = new QHBoxLayout;
    std::vector<std::pair<QString, std::string>> timeframes;
    // Each timeframe's raw value serves as both the shown text and the stored string.
    for (const auto timeframe : quorla::kAllTechnicalTimeframes)
        timeframes.emplace_back(qtext(quorla::rawValue(timeframe)), std::string(quorla::rawValue(timeframe)));
    titledPicker<std::string>(second, group, QStringLiteral("Formations"), timeframes, 90,
                              [this] { return store_.settings().timeframe; },
                              settingsChange([](quorla::ConfluenceSettings& s, std::string v) { s.timeframe = v; }), syncs_);
    std::vector<std::pair<QString, double>> qualities;
    // Each quality threshold is shown out of 100, for example 65 as roundedText(65) followed by
    // "/100".
    for (const double value : {50.0, 65.0, 80.0}) qualities.emplace_back(roundedText(value) + QStringLiteral("/100"), value);
    titledPicker<double>(second, group, QStringLiteral("Min. quality"), qualities, 80,
                         [this] { return store_.settings().minimumQuality; },
                         settingsChange([](quorla::ConfluenceSettings& s, double v) { s.minimumQuality = v; }), syncs_);
    toggle(second, group, QStringLiteral("Confirmed only"), [this] { return store_.settings().confirmedOnly; },
           settingsChange([](quorla::ConfluenceSettings& s, bool v) { s.confirmedOnly = v; }), syncs_);
    std::vector<std::pair<QString, double>> percentiles;
    for (const double value : {5.0, 10.0, 20.0}) percentiles.emplace_back(roundedText(value), value);
    titledPicker<double>(second, group, QStringLiteral("Vol percentile \u2264"), percentiles, 60,
                         [this] { return store_.settings().maximumVolatilityPercentile; },
                         settingsChange([](quorla::ConfluenceSettings& s, double v) { s.maximumVolatilityPercentile = v; }),
                         syncs_);
    second->addStretch(1);
    groupColumn->addLayout(second);
    auto* third = new QHBoxLayout;
    std::vector<std::pair<QString, quorla::StrengthPeriod>> periods;
    for (const auto period : quorla::kAllStrengthPeriods) periods.emplace_back(qtext(quorla::label(period)), period);
    titledPicker<quorla::StrengthPeriod>(third, group, QStringLiteral("Strength"), periods, 60,
                                         [this] { return store_.period(); }, [this](auto value) { store_.setPeriod(value); },
                                         syncs_);
    std::vector<std::pair<QString, quorla::RankChangePeriod>> moves;
    for (const auto period : quorla::kAllRankChangePeriods) moves.emplace_back(qtext(quorla::label(period)), period);
    titledPicker<quorla::RankChangePeriod>(third, group, QStringLiteral("Rank move"), moves, 60,
                                           [this] { return model_.rankChangePeriod(); },
                                           [this](auto value) { model_.setRankChangePeriod(value); }, syncs_);
    std::vector<std::pair<QString, std::int64_t>> places;
    for (const std::int64_t value : {1, 5, 10}) places.emplace_back(QString::number(value), value);
    titledPicker<std::int64_t>(third, group, QStringLiteral("Min. places"), places, 60,
                               [this] { return store_.settings().minimumRankMove; },
                               settingsChange([](quorla::ConfluenceSettings& s, std::int64_t v) { s.minimumRankMove = v; }),
                               syncs_);
    toggle(third, group, QStringLiteral("Include stale data"), [this] { return store_.settings().includeStale; },
           settingsChange([](quorla::ConfluenceSettings& s, bool v) { s.includeStale = v; }), syncs_);
    third->addStretch(1);
    groupColumn->addLayout(third);
    // The group is hidden until the conditions button is toggled; the arrow points down while it
    // is open.
    group->setVisible(false);
    connect(conditions_, &QToolButton::toggled, group, [this, group](bool open) {
        conditions_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        group->setVisible(open);
    });
    column->addWidget(group);
    auto* note = new PaintedText(QStringLiteral("Tab counts are not win probabilities. Signals share price data; "
                                                "compression is neutral, and rank moves are relative to other assets."),
                                 {10}, Palette::muted, band);
    column->addWidget(note);
    return band;
}

void SignalConfluenceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The loop starts on every show and hideEvent stops it, so a hidden view runs no periodic
    // refresh.
    loop_.start(refreshInterval, [this] { refreshAndRebuild(); }, true);
}

void SignalConfluenceView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    loop_.stop();
}

void SignalConfluenceView::refreshAndRebuild() {
    // Formations are reloaded only while the view is shown. The store is always rebuilt from the
    // model before refresh filters it.
    if (isVisible()) technical_.load(model_.assetList(), model_.assetRevision(), false, timer_->now());
    store_.rebuild(model_);
    refresh();
}

// The view counts as loading when either the app model or the formation model is busy; loading
// dims the list and shows the loading page.
bool SignalConfluenceView::loading() const { return model_.busy() || technical_.busy(); }

// Returns the stored selection only when it is among the filtered rows, otherwise the first row's
// id, and an empty id only when no row passes. A selection that has been filtered out thus falls
// back to the first row without changing the store.
std::string SignalConfluenceView::selectedRowID() const {
    if (rows_.empty()) return {};
    if (const auto& id = store_.selectedID())
        for (const auto& row : rows_)
            if (row.id == *id) return row.id;
    return rows_.front().id;
}

QString SignalConfluenceView::footerText() const { return footer_->text(); }

QString SignalConfluenceView::emptyHint() const { return emptyHint_->text(); }

QString SignalConfluenceView::conditionsText() const { return conditions_->text(); }

// Returns the store settings, the tab minimum and the stance to their defaults, and clears the
// search, the category and the watchlist-only flag. Look-back, forecast, match pool, strength
// period and rank-move period keep their values.
void SignalConfluenceView::resetFilters() {
    store_.setSettings(quorla::ConfluenceSettings{});
    store_.setMinimumTabs(SignalConfluenceModel::kDefaultMinimumTabs);
    store_.setStance(std::nullopt);
    model_.setSearch({});
    model_.setCategory(std::nullopt);
    model_.setOnlyWatchlist(false);
}

void SignalConfluenceView::refreshControls() {
    // Each sync pulls its control back to the current model value, so controls follow changes made
    // elsewhere.
    for (const auto& sync : syncs_) sync();
    conditions_->setText(conditionsSummary(model_.lookback(), model_.forecast(), store_.settings(), store_.period(),
                                           model_.rankChangePeriod()));
}

void SignalConfluenceView::refresh() {
    refreshControls();
    // rows_ is replaced before the list model, because the delegate looks up rows_ by the list's
    // row.
    rows_ = store_.filtered(model_);
    QStringList ids;
    for (const auto& row : rows_) ids << QString::fromStdString(row.id);
    // setStringList resets the model, so it is skipped when the ids are unchanged.
    if (listModel_->stringList() != ids) listModel_->setStringList(ids);
    // The viewport is repainted anyway, because a row's contents can change while its id stays the
    // same.
    list_->viewport()->update();
    footer_->setText(QString::fromStdString(countText(rows_.size(), "asset", "assets")) +
                     QStringLiteral(" \u00b7 each tab counts once"));
    // The cast holds because the constructor installed an opacity effect on working_.
    static_cast<QGraphicsOpacityEffect*>(working_->graphicsEffect())->setOpacity(loading() ? 0.6 : 1);
    // In watchlist-only mode the hint comes from watchlistEmptyHint, given the reset button's
    // text; otherwise a fixed suggestion is shown.
    emptyHint_->setText(model_.onlyWatchlist()
                            ? watchlistEmptyHint(reset_->text())
                            : QStringLiteral("Try fewer active tabs, another direction, or broader thresholds."));

    const std::string selected = selectedRowID();
    const auto* result = selected.empty() ? nullptr : store_.screen(model_, selected);
    // While loading, or when there is no result, the detail pane is discarded and its id and key
    // are cleared, so the next result builds a fresh pane.
    if (loading() || !result) {
        if (detail_) {
            // deleteLater defers the deletion until control returns to the event loop.
            detail_->deleteLater();
            detail_ = nullptr;
            detailID_.clear();
            detailKey_.clear();
        }
        pane_->setCurrentWidget(loading() ? loadingPage_ : emptyPage_);
        return;
    }
    // A non-empty selected id always comes from rows_, so this search finds a row whenever result
    // is non-null.
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.id == selected; });
    // The source callback captures the id by value, so it opens sources for the asset that was
    // selected when this detail was built.
    ConfluenceDetail confluence{*row, formationContext(store_.settings(), store_.period(), model_.rankChangePeriod()),
                                strengthContext(*result, store_.period(),
                                                model_.relativeStrengthMovement(*result, store_.period())),
                                [this, id = selected](const std::string& source) { store_.openSource(source, id, model_); }};
    // The pane rebuilds only when what it shows changed: the asset or its evidence.
    QString key = QString::fromStdString(selected) + confluence.context + confluence.strengthContext +
                  QString::number(static_cast<int>(row->stance));
    // Each source's detail and stance are appended to the key. For example, if one source of the
    // same asset turns from bullish to mixed, the key changes and setConfluence runs again.
    for (const auto& evidence : row->sources)
        key += QString::fromStdString(evidence.detail) + QString::number(static_cast<int>(evidence.stance));
    if (!detail_) {
        // The first pane comes from makeDetail_ and is added to the stack. It follows the quote
        // store's rows and errors, and follow() gives it the current quotes at once.
        detail_ = makeDetail_(*result, pane_);
        pane_->addWidget(detail_);
        const auto follow = [this] {
            if (detail_) detail_->setQuotes({model_.quotes().rows(), model_.quotes().error()});
        };
        // detail_ is the context of these connections, so they end when the pane is deleted.
        connect(&model_.quotes(), &MarketQuoteStore::rowsChanged, detail_, follow);
        connect(&model_.quotes(), &MarketQuoteStore::errorChanged, detail_, follow);
        follow();
    } else if (detailID_ != selected) {
        // An existing pane is reused and given the new result only when the selection has moved to
        // another asset.
        detail_->setResult(*result);
    }
    detailID_ = selected;
    // The confluence section is set only when the key changes, so a refresh with the same evidence
    // leaves the pane untouched.
    if (key != detailKey_) {
        detailKey_ = key;
        detail_->setConfluence(std::move(confluence));
    }
    pane_->setCurrentWidget(detail_);
}

} // namespace orvanel
