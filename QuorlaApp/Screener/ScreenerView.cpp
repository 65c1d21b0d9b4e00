/*
 * Builds the screener page once and then keeps it in step with the model. The constructor lays out
 * three metric cards, a row of category chips with a search field, a stack of per-screen controls
 * beside a direction picker, optional ranking controls, and the results table next to a detail
 * stack. Each control passes the user's choice to a model setter and leaves its own look alone.
 * Each model change goes through one coalesced refresh, and refresh() reads every widget's state
 * back from the model, so the page shows what the model holds even when a change came from
 * elsewhere. The detail pane is made from the supplied parts the first time an asset is selected.
 */
#include "Screener/ScreenerView.hpp"

#include "Models/QtText.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Screener/ResultsTable.hpp"
#include "Screener/ScreenerSummary.hpp"

#include "Widgets/CoalescedRefresh.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/SharedViews.hpp"
#include "Widgets/SmallPicker.hpp"
#include "Widgets/SymbolImage.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvanel {
namespace {

// Muted caption that heads a group of controls in the per-screen rows, such as PATTERN or RANK BY.
PaintedText* controlLabel(const QString& caption, QWidget* parent) {
    return new PaintedText(caption, {9, QFont::Medium, 0.6}, Palette::muted, parent);
}

// A 1×20 line in a holder with 5-pixel side margins, so the rule gets 5 extra pixels of space on
// each side on top of the row's own spacing.
QWidget* verticalRule(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(5, 0, 5, 0);
    auto* rule = new Fill(Palette::line, holder);
    rule->setFixedSize(1, 20);
    layout->addWidget(rule);
    return holder;
}

// Segment chip look: a selected chip gets primary text on the raised colour, and an unselected one
// gets muted text with no background, so the segment's panel shows through. Padding is a parameter
// because the rank-period chips use 11 and the rank-move chips use 9.
ChipButton::Look chipLook(bool selected, int horizontalPadding, double radius) {
    ChipButton::Look look;
    look.foreground = selected ? Palette::primaryText : Palette::muted;
    look.background = selected ? std::optional(Palette::raised) : std::nullopt;
    look.padding = {horizontalPadding, 7, horizontalPadding, 7};
    look.radius = radius;
    look.style = {11, QFont::DemiBold};
    return look;
}

// Unlike chipLook, an unselected category chip still gets the panel background, so every chip
// keeps a visible shape. Selection only swaps in the raised colour and primary text.
ChipButton::Look categoryLook(bool selected) {
    ChipButton::Look look;
    look.foreground = selected ? Palette::primaryText : Palette::muted;
    look.background = selected ? Palette::raised : Palette::panel;
    look.style = {11, QFont::Medium};
    look.symbolSize = 10;
    return look;
}

} // namespace

ScreenerView::ScreenerView(AppModel& model, ScreenerParts parts, QWidget* parent)
    : QWidget(parent), model_(model), parts_(std::move(parts)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* cardsRow = new QHBoxLayout;
    cardsRow->setContentsMargins(22, 14, 22, 14);
    cardsRow->setSpacing(14);
    // Cards start empty; refresh() fills them from the screener summary.
    for (auto& card : cards_) {
        card = new MetricCard({}, {}, {}, {}, Palette::primaryText, this);
        cardsRow->addWidget(card);
    }
    column->addLayout(cardsRow);

    auto* chipsRow = new QHBoxLayout;
    chipsRow->setContentsMargins(26, 0, 26, 12);
    chipsRow->setSpacing(6);
    // The list starts with nullopt for the "All assets" chip, followed by each asset class in
    // kAllAssetClasses order. Clicking "All assets" passes nullopt to setCategory.
    std::vector<std::optional<quorla::AssetClass>> categories{std::nullopt};
    for (const auto category : quorla::kAllAssetClasses) categories.emplace_back(category);
    for (const auto& category : categories) {
        auto* chip = new ChipButton(category ? qtext(quorla::rawValue(*category)) : QStringLiteral("All assets"),
                                    category ? qtext(quorla::icon(*category)) : QString(), categoryLook(false), this);
        // The optional is captured by value, so each chip sends its own category. The model is the
        // context, so the connection ends when either the chip or the model goes away.
        connect(chip, &QAbstractButton::clicked, &model_, [this, category] { model_.setCategory(category); });
        // Each chip is kept with its value so refresh() can highlight the chip whose value equals
        // the model's category and categoryChip() can look one up.
        categoryChips_.emplace_back(category, chip);
        chipsRow->addWidget(chip);
    }
    chipsRow->addSpacing(8);
    chipsRow->addStretch(1);
    // A rounded panel holds the magnifier, the field and the clear button. The fixed 167-pixel
    // width keeps the stretch in the chip row from resizing the search box.
    auto* searchBox = new Fill(Palette::panel, this, 6, Palette::line);
    searchBox->setFixedWidth(167);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(9, 9, 9, 9);
    searchRow->setSpacing(7);
    searchRow->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 11, searchBox));
    search_ = new QLineEdit(searchBox);
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("Find an asset"));
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-size: 11px; }"));
    // textEdited fires only for user edits, not for setText, so refresh() writing the model's
    // search back into the field does not feed back into setSearch.
    connect(search_, &QLineEdit::textEdited, &model_, [this](const QString& value) { model_.setSearch(value.toStdString()); });
    searchRow->addWidget(search_, 1);
    ChipButton::Look clearLook;
    clearLook.foreground = Palette::muted;
    clearLook.padding = {0, 0, 0, 0};
    clearLook.symbolSize = 11;
    // Visibility is set only by refresh(), which shows the button while the model's search is
    // non-empty.
    clear_ = new ChipButton({}, QStringLiteral("xmark.circle.fill"), clearLook, searchBox);
    connect(clear_, &QAbstractButton::clicked, &model_, [this] {
        // The clear button hides with the text; the focus goes back to the field, not on to the next control.
        search_->setFocus(Qt::OtherFocusReason);
        // refresh() then copies the model's empty search back into the field, which empties it.
        model_.setSearch({});
    });
    searchRow->addWidget(clear_);
    chipsRow->addWidget(searchBox);
    column->addLayout(chipsRow);

    controlsRow_ = new QWidget(this);
    auto* controlsLayout = new QHBoxLayout(controlsRow_);
    controlsLayout->setSpacing(10);
    // Page order matters: refresh() shows index 0 for the pattern screen, 1 for volatility and 2
    // for any other screen.
    controls_ = new QStackedWidget(controlsRow_);
    controls_->addWidget(buildPatternControls());
    controls_->addWidget(buildVolatilityControls());
    controls_->addWidget(buildStrengthControls());
    controlsLayout->addWidget(controls_);
    controlsLayout->addStretch(1);
    // The item text itself is what reaches the model, and refresh() selects the item by comparing
    // text with model_.direction(), so these strings double as the model's direction values.
    direction_ = smallPicker({"Bullish first", "Bearish first", "Bullish only", "Bearish only"}, 132, {}, controlsRow_);
    connect(direction_, &QComboBox::activated, &model_,
            [this](int index) { model_.setDirection(direction_->itemText(index).toStdString()); });
    controlsLayout->addWidget(direction_);
    column->addWidget(controlsRow_);

    // Ranking controls exist only when a maker is supplied; otherwise rankingControls_ stays null,
    // and refresh() checks for that.
    if (parts_.makeRankingControls) {
        rankingControls_ = new QWidget(this);
        auto* layout = new QHBoxLayout(rankingControls_);
        layout->setContentsMargins(26, 0, 26, 16);
        layout->addWidget(parts_.makeRankingControls(rankingControls_));
        column->addWidget(rankingControls_);
    }

    auto* rule = new Fill(Palette::line, this);
    rule->setFixedHeight(1);
    column->addWidget(rule);

    auto* area = new QHBoxLayout;
    area->setSpacing(0);
    table_ = new ResultsTable(model_, this);
    table_->setFixedWidth(260);
    area->addWidget(table_);
    auto* divider = new Fill(Palette::line, this);
    divider->setFixedWidth(1);
    area->addWidget(divider);
    // The stack holds only the placeholder at first; refreshDetail() adds the detail widget when
    // it is first needed.
    detailStack_ = new QStackedWidget(this);
    auto* placeholderText =
        new PaintedText(QStringLiteral("Select an asset to explore its history."), {12}, Palette::muted, this);
    placeholder_ = new QWidget(detailStack_);
    auto* placeholderLayout = new QVBoxLayout(placeholder_);
    placeholderLayout->setSpacing(12);
    placeholderLayout->addStretch(1);
    placeholderLayout->addWidget(new SymbolView(QStringLiteral("chart.xyaxis.line"), 34, placeholder_), 0, Qt::AlignHCenter);
    placeholderLayout->addWidget(placeholderText, 0, Qt::AlignHCenter);
    placeholderLayout->addStretch(1);
    detailStack_->addWidget(placeholder_);
    area->addWidget(detailStack_, 1);
    column->addLayout(area, 1);

    // Every change, whatever its property, calls the CoalescedRefresh held inside the lambda,
    // which wraps this->refresh(). The property argument is ignored.
    connect(&model_, &AppModel::changed, this,
            [refresh = CoalescedRefresh(this, [this] { this->refresh(); })](AppModel::Property) { refresh(); });
    // Initial fill, since no change signal has arrived yet.
    refresh();
}

// Page 0 of the controls stack. The horizon pickers are seeded with the model's current values,
// and refresh() keeps them in step afterwards.
QWidget* ScreenerView::buildPatternControls() {
    auto* page = new QWidget(controls_);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(controlLabel(QStringLiteral("PATTERN"), page));
    // Lookback offers every horizon; the forecast picker below is limited to kForecastHorizons.
    lookback_ = new HorizonPicker({quorla::kAllHorizons.begin(), quorla::kAllHorizons.end()}, model_.lookback(), page);
    connect(lookback_, &HorizonPicker::picked, &model_, [this](quorla::Horizon h) { model_.setLookback(h); });
    row->addWidget(lookback_);
    row->addWidget(verticalRule(page));
    row->addWidget(controlLabel(QStringLiteral("PROJECT"), page));
    forecast_ = new HorizonPicker({quorla::kForecastHorizons.begin(), quorla::kForecastHorizons.end()},
                                  model_.forecast(), page);
    connect(forecast_, &HorizonPicker::picked, &model_, [this](quorla::Horizon h) { model_.setForecast(h); });
    row->addWidget(forecast_);
    QStringList scopes;
    // Combo rows follow kAllMatchScopes order, so an activated row index indexes that array
    // directly, and refresh() finds the model's scope's row by its position in it.
    for (const auto scope : quorla::kAllMatchScopes) scopes << qtext(quorla::label(scope));
    matchPool_ = smallPicker(scopes, 150,
                             QStringLiteral("Find the five closest distinct peers and weight their paths by closeness. "
                                            "The category tabs filter screen results only."),
                             page);
    connect(matchPool_, &QComboBox::activated, &model_,
            [this](int index) { model_.setMatchScope(quorla::kAllMatchScopes[static_cast<std::size_t>(index)]); });
    row->addWidget(matchPool_);
    row->addStretch(1);
    return page;
}

// Page 1 has no inputs. The caption and badge are chip-styled but transparent to the mouse, so
// clicks pass through and they act purely as labels.
QWidget* ScreenerView::buildVolatilityControls() {
    auto* page = new QWidget(controls_);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    ChipButton::Look caption;
    caption.foreground = Palette::muted;
    caption.padding = {0, 0, 0, 0};
    caption.style = {11};
    caption.symbolSize = 11;
    auto* label = new ChipButton(QStringLiteral("20-session realized volatility"), QStringLiteral("waveform.path"),
                                 caption, page);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label);
    ChipButton::Look badge;
    badge.foreground = Palette::mint;
    badge.background = Palette::mint;
    // Text and background share the mint colour; only the 0.06 opacity on the background keeps the
    // text readable.
    badge.backgroundOpacity = 0.06;
    badge.padding = {7, 7, 7, 7};
    badge.radius = 4;
    badge.style = {9, QFont::Medium, 0.6};
    auto* tag = new ChipButton(QStringLiteral("LOWEST PERCENTILE FIRST"), {}, badge, page);
    tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(tag);
    row->addStretch(1);
    return page;
}

// Page 2: one segmented chip group for strength periods and one for rank-change periods.
QWidget* ScreenerView::buildStrengthControls() {
    auto* page = new QWidget(controls_);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Wraps a group in a rounded panel with 3-pixel insets and lets the caller's lambda add the
    // chips. The parameter is generic, so each caller's lambda type is accepted.
    const auto segment = [page](auto&& fill) {
        auto* box = new Fill(Palette::panel, page, 6);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(3, 3, 3, 3);
        layout->setSpacing(2);
        fill(box, layout);
        return box;
    };
    row->addWidget(controlLabel(QStringLiteral("RANK BY"), page));
    row->addWidget(segment([this](QWidget* box, QHBoxLayout* layout) {
        for (const auto period : quorla::kAllStrengthPeriods) {
            auto* chip = new ChipButton(qtext(quorla::label(period)), {}, chipLook(false, 11, 4), box);
            connect(chip, &QAbstractButton::clicked, &model_, [this, period] { model_.setStrengthPeriod(period); });
            // Filled in kAllStrengthPeriods order; refresh() relies on chip i belonging to
            // kAllStrengthPeriods[i].
            periodChips_.push_back(chip);
            layout->addWidget(chip);
        }
    }));
    row->addWidget(verticalRule(page));
    row->addWidget(controlLabel(QStringLiteral("RANK MOVE"), page));
    row->addWidget(segment([this](QWidget* box, QHBoxLayout* layout) {
        for (const auto period : quorla::kAllRankChangePeriods) {
            auto* chip = new ChipButton(qtext(quorla::label(period)), {}, chipLook(false, 9, 4), box);
            chip->setToolTip(QStringLiteral("Compare rankings with ") + qtext(quorla::label(period)) +
                             QStringLiteral(" before the latest data date, using saved daily history"));
            connect(chip, &QAbstractButton::clicked, &model_, [this, period] { model_.setRankChangePeriod(period); });
            // Filled in kAllRankChangePeriods order, which refresh() uses to pair chip i with its
            // period.
            rankMoveChips_.push_back(chip);
            layout->addWidget(chip);
        }
    }));
    row->addStretch(1);
    return page;
}

// Linear search over the stored pairs. nullopt finds the "All assets" chip, and a value with no
// chip gives nullptr.
ChipButton* ScreenerView::categoryChip(std::optional<quorla::AssetClass> category) const {
    for (const auto& [value, chip] : categoryChips_)
        if (value == category) return chip;
    return nullptr;
}

// Rebuilds every control's state from the model on each call, regardless of which property
// changed, so repeated calls give the same result.
void ScreenerView::refresh() {
    const auto summary = ScreenerSummary::of(model_);
    const auto& rows = model_.filtered();
    const auto cards = summary.cards(rows, model_.bullishCount(), model_.bearishCount());
    // Writes as many cards as the summary returns; cards_ holds three.
    for (std::size_t i = 0; i < cards.size(); ++i)
        cards_[i]->setContent(cards[i].title, cards[i].value, cards[i].note, cards[i].icon, cards[i].color);

    for (const auto& [value, chip] : categoryChips_) chip->setLook(categoryLook(value == model_.category()));
    const QString search = QString::fromStdString(model_.search());
    // The field is only set when its text differs, so setText does not move the cursor while the
    // field already shows the model's text.
    if (search_->text() != search) search_->setText(search);
    clear_->setVisible(!search.isEmpty());

    const Screen screen = model_.screen();
    // Example: the volatility screen shows page 1; any screen other than pattern and volatility
    // shows page 2, the strength page.
    controls_->setCurrentIndex(screen == Screen::pattern ? 0 : screen == Screen::volatility ? 1 : 2);
    // Bottom margin is 10 on the pattern screen, where the ranking controls follow, and 20 on the
    // others, where they are hidden.
    controlsRow_->layout()->setContentsMargins(26, 0, 26, screen == Screen::pattern ? 10 : 20);
    lookback_->setSelection(model_.lookback());
    forecast_->setSelection(model_.forecast());
    // The row is the model scope's offset from the start of kAllMatchScopes, the same order the
    // combo was filled in.
    matchPool_->setCurrentIndex(static_cast<int>(
        std::find(quorla::kAllMatchScopes.begin(), quorla::kAllMatchScopes.end(), model_.matchScope()) -
        quorla::kAllMatchScopes.begin()));
    // Chip i is highlighted when kAllStrengthPeriods[i] is the model's period.
    for (std::size_t i = 0; i < periodChips_.size(); ++i)
        periodChips_[i]->setLook(chipLook(quorla::kAllStrengthPeriods[i] == model_.strengthPeriod(), 11, 4));
    for (std::size_t i = 0; i < rankMoveChips_.size(); ++i)
        rankMoveChips_[i]->setLook(chipLook(quorla::kAllRankChangePeriods[i] == model_.rankChangePeriod(), 9, 4));

    // The direction picker is hidden whenever model_.agreementDirection() is set.
    direction_->setVisible(!model_.agreementDirection());
    // On a non-editable combo this selects the item with exactly this text; if no item matches,
    // the selection stays as it was.
    direction_->setCurrentText(QString::fromStdString(model_.direction()));
    direction_->setToolTip(screen == Screen::volatility
                               ? QStringLiteral("Directional filters use 3-month momentum. Compression itself has no direction.")
                               : QStringLiteral("Order or filter the selected signal."));
    // Ranking controls show only on the pattern screen.
    if (rankingControls_) rankingControls_->setVisible(screen == Screen::pattern);
    refreshDetail();
}

// Shows the placeholder when nothing is selected or no detail maker exists. Otherwise it shows the
// detail widget, which is built once and reused for every later selection.
void ScreenerView::refreshDetail() {
    if (!model_.selected() || !parts_.makeDetail) {
        detailStack_->setCurrentWidget(placeholder_);
        return;
    }
    if (!detail_) {
        detail_ = parts_.makeDetail(detailStack_);
        detailStack_->addWidget(detail_);
    }
    detailStack_->setCurrentWidget(detail_);
}

// Fills the whole widget with the ink colour, so gaps between the children show the page
// background.
void ScreenerView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::ink.resolve()); }

} // namespace orvanel
