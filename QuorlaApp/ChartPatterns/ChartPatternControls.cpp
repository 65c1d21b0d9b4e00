/*
 * Builds three rows of filter and action controls that write straight into the chart-pattern model
 * and then redraw themselves from what the model holds. Each chip, picker, slider, checkbox and
 * the search field calls one setter on the model. Any chart-pattern change, and the app model's
 * assets change, reach refresh through refreshLater; refresh then re-reads every value and
 * restyles the chips. The pickers treat index 0 as "all" and indexes 1…N as the case array in
 * order, so optionTexts, optionAt and indexOf must be given the same array for a picker.
 */
#include "ChartPatterns/ChartPatternControls.hpp"

#include "ChartPatterns/ChartPatternTexts.hpp"
#include "Models/QtText.hpp"
#include "Widgets/CoalescedRefresh.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/SmallPicker.hpp"

#include "Models/AppModel.hpp"
#include "Models/ChartPatternModel.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

namespace orvanel {
namespace {

// The chip whose value equals the model's gets primary text on the selection background; every
// other chip gets muted text and no background. refresh calls this for each category and timeframe
// chip.
ChipButton::Look choiceLook(bool current) {
    ChipButton::Look look;
    look.foreground = current ? Palette::primaryText : Palette::muted;
    look.background = current ? std::optional(Palette::selection) : std::nullopt;
    look.padding = {10, 7, 10, 7};
    look.style = {11, QFont::Medium};
    return look;
}

// Shared by Export and Run scan: a raised background, with a symbol drawn at size 11 beside the
// title.
ChipButton::Look actionLook() {
    ChipButton::Look look;
    look.background = Palette::raised;
    look.padding = {10, 5, 10, 5};
    look.style = {11, QFont::Medium};
    look.symbolSize = 11;
    return look;
}

// Builds the picker items: the "all" label first, then the raw-value text of each case, so item
// i+1 stands for cases[i]. For example, an array of three directions gives four items, "All
// directions" followed by the three in array order.
template <class T, std::size_t N>
QStringList optionTexts(const char* all, const std::array<T, N>& cases) {
    QStringList items{QString::fromLatin1(all)};
    for (const auto value : cases) items << qtext(quorla::rawValue(value));
    return items;
}

// Index 0 stands for none; the others for the cases in order.
template <class T, std::size_t N>
std::optional<T> optionAt(int index, const std::array<T, N>& cases) {
    // Index 0, the "all" item, gives no filter, and so does any index outside 1…N, including -1.
    // For example, index 2 gives cases[1].
    if (index <= 0 || index > static_cast<int>(N)) return std::nullopt;
    return cases[static_cast<std::size_t>(index - 1)];
}

// The inverse of optionAt: no value gives 0, and cases[i] gives i + 1. A value missing from the
// array also falls back to 0, the "all" item.
template <class T, std::size_t N>
int indexOf(const std::optional<T>& value, const std::array<T, N>& cases) {
    if (!value) return 0;
    for (std::size_t i = 0; i < N; ++i)
        if (cases[i] == *value) return static_cast<int>(i) + 1;
    return 0;
}

} // namespace

ChartPatternControls::ChartPatternControls(AppModel& model, ChartPatternModel& patterns, QWidget* parent)
    : QWidget(parent), model_(model), patterns_(patterns) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(22, 12, 22, 12);
    rows->setSpacing(10);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    // The list leads with nullopt for "All assets", followed by every asset class. Each value is
    // stored with its chip in categories_ so that refresh can find which chip to highlight.
    std::vector<std::optional<quorla::AssetClass>> categories{std::nullopt};
    for (const auto category : quorla::kAllAssetClasses) categories.emplace_back(category);
    for (const auto& category : categories) {
        auto* button = new ChipButton(category ? qtext(quorla::rawValue(*category)) : QStringLiteral("All assets"), {},
                                      choiceLook(false), this);
        // The click only writes the model. The highlight follows later, when refresh runs after
        // the model's changed signal.
        connect(button, &QAbstractButton::clicked, this, [this, category] { patterns_.setCategory(category); });
        categories_.emplace_back(category, button);
        first->addWidget(button);
    }
    first->addSpacing(8);
    first->addStretch(1);
    auto* searchBox = new Fill(Palette::panel, this, 6);
    searchBox->setFixedWidth(165);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 8, 8, 8);
    searchRow->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 11, searchBox));
    search_ = new QLineEdit(searchBox);
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("Find an asset"));
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-size: 11px; }"));
    // textEdited fires only on the user's typing and not on setText, so the setText call in
    // refresh does not write the text back into the model.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& value) { patterns_.setSearch(value.toStdString()); });
    searchRow->addWidget(search_, 1);
    first->addWidget(searchBox);
    export_ = new ChipButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"), actionLook(), this);
    connect(export_, &QAbstractButton::clicked, this, [this] { model_.exportChartPatterns(); });
    first->addWidget(export_);
    run_ = new ChipButton(QStringLiteral("Run scan"), QStringLiteral("arrow.clockwise"), actionLook(), this);
    // Passes true as the third argument, where the view's automatic scan passes false, and it
    // takes the date from Date::now rather than from a task timer.
    connect(run_, &QAbstractButton::clicked, this,
            [this] { patterns_.load(model_.assetList(), model_.assetRevision(), true, quorla::Date::now()); });
    first->addWidget(run_);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    auto* segments = new Fill(Palette::panel, this, 6);
    segments->setFixedWidth(155);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(2, 2, 2, 2);
    segmentRow->setSpacing(0);
    // The segments are pushed in kAllTechnicalTimeframes order. refresh depends on that order when
    // it pairs timeframes_[i] with kAllTechnicalTimeframes[i].
    for (const auto timeframe : quorla::kAllTechnicalTimeframes) {
        auto look = choiceLook(false);
        look.padding = {6, 4, 6, 4};
        auto* segment = new ChipButton(qtext(quorla::rawValue(timeframe)), {}, look, segments);
        segment->setToolTip(QStringLiteral("Daily observations, completed 3-day groups, or completed weekly closes"));
        connect(segment, &QAbstractButton::clicked, this, [this, timeframe] { patterns_.setTimeframe(timeframe); });
        timeframes_.push_back(segment);
        segmentRow->addWidget(segment, 1);
    }
    second->addWidget(segments);
    kind_ = smallPicker(optionTexts("All patterns", quorla::kAllTechnicalPatternKinds), 220, {}, this);
    kind_->setAccessibleName(QStringLiteral("Pattern"));
    // activated fires only when the user picks an item, not on the setCurrentIndex calls in
    // refresh, so redrawing never writes back into the model.
    connect(kind_, &QComboBox::activated, this,
            [this](int index) { patterns_.setKind(optionAt(index, quorla::kAllTechnicalPatternKinds)); });
    second->addWidget(kind_);
    status_ = smallPicker(optionTexts("All states", quorla::kAllTechnicalPatternStatuses), 120, {}, this);
    status_->setAccessibleName(QStringLiteral("Status"));
    connect(status_, &QComboBox::activated, this,
            [this](int index) { patterns_.setStatus(optionAt(index, quorla::kAllTechnicalPatternStatuses)); });
    second->addWidget(status_);
    direction_ = smallPicker(optionTexts("All directions", quorla::kAllTechnicalDirections), 130, {}, this);
    direction_->setAccessibleName(QStringLiteral("Direction"));
    connect(direction_, &QComboBox::activated, this,
            [this](int index) { patterns_.setDirection(optionAt(index, quorla::kAllTechnicalDirections)); });
    second->addWidget(direction_);
    second->addStretch(1);
    rows->addLayout(second);

    auto* third = new QHBoxLayout;
    third->setSpacing(10);
    third->addWidget(new PaintedText(QStringLiteral("MIN. SHAPE QUALITY"), {9, QFont::Medium, 0.5}, Palette::muted, this));
    quality_ = new QSlider(Qt::Horizontal, this);
    quality_->setRange(10, 19); // steps of 5 from 50 to 95
    quality_->setPageStep(1);
    quality_->setFixedWidth(110);
    // Slider step × 5 is the quality, so step 13 means 65. The guard skips writing when the model
    // already holds that value, which avoids a redundant change.
    connect(quality_, &QSlider::valueChanged, this, [this](int step) {
        if (step * 5 != patterns_.minimumQuality()) patterns_.setMinimumQuality(step * 5);
    });
    third->addWidget(quality_);
    qualityValue_ = new PaintedText({}, {10, QFont::Normal, 0, true}, std::nullopt, this);
    qualityValue_->setFixedWidth(48);
    third->addWidget(qualityValue_);
    third->addWidget(new PaintedText(QStringLiteral("Shape fit, not a win probability"), {10}, Palette::muted, this));
    third->addSpacing(8);
    third->addStretch(1);
    recent_ = new QCheckBox(QStringLiteral("Recent signals"), this);
    QFont recentFont = recent_->font();
    recentFont.setPixelSize(11);
    recent_->setFont(recentFont);
    // clicked fires only on user interaction, not on setChecked, so refresh can set the box
    // without toggling the model.
    connect(recent_, &QCheckBox::clicked, this, [this](bool on) { patterns_.setRecentOnly(on); });
    third->addWidget(recent_);
    rows->addLayout(third);

    const CoalescedRefresh refreshLater(this, [this] { refresh(); });
    connect(&patterns_, &ChartPatternModel::changed, this, [refreshLater](ChartPatternModel::Property) { refreshLater(); });
    // Of the app model's properties, only assets triggers a redraw, because Run scan is enabled
    // only when the asset list is non-empty.
    connect(&model_, &AppModel::changed, this, [refreshLater](AppModel::Property property) {
        if (property == AppModel::Property::assets) refreshLater();
    });
    // Runs once now so the controls show the model's state before any change signal arrives.
    refresh();
}

QString ChartPatternControls::qualityText() const { return qualityValue_->text(); }

void ChartPatternControls::refresh() {
    for (auto& [category, button] : categories_) button->setLook(choiceLook(category == patterns_.category()));
    for (std::size_t i = 0; i < timeframes_.size(); ++i) {
        auto look = choiceLook(quorla::kAllTechnicalTimeframes[i] == patterns_.timeframe());
        look.padding = {6, 4, 6, 4};
        timeframes_[i]->setLook(look);
    }
    const QString search = QString::fromStdString(patterns_.search());
    // Only replaces the text when it differs. This keeps the user's cursor in place while their
    // own edit comes back from the model.
    if (search_->text() != search) search_->setText(search);
    const bool busy = patterns_.busy();
    // Export needs at least one filtered formation and Run scan needs at least one asset. Both are
    // disabled while a scan is busy.
    export_->setEnabled(!busy && !patterns_.filtered().empty());
    run_->setEnabled(!busy && !model_.assets().empty());
    run_->setContent(busy ? QStringLiteral("Scanning\u2026") : QStringLiteral("Run scan"), QStringLiteral("arrow.clockwise"));
    kind_->setCurrentIndex(indexOf(patterns_.kind(), quorla::kAllTechnicalPatternKinds));
    status_->setCurrentIndex(indexOf(patterns_.status(), quorla::kAllTechnicalPatternStatuses));
    direction_->setCurrentIndex(indexOf(patterns_.direction(), quorla::kAllTechnicalDirections));
    {
        // Blocks valueChanged so that showing the value cannot write a rounded one back. For
        // example, a model quality of 67 gives step 13, and without the blocker the model would be
        // set to 65. QSlider also clamps to 10–19, so a quality of 100 shows at step 19.
        const QSignalBlocker blocker(quality_);
        quality_->setValue(static_cast<int>(patterns_.minimumQuality() / 5));
    }
    // The label reads the model value, not the slider's, so a quality of 67 is shown as such even
    // though the slider sits at 65.
    qualityValue_->setText(minimumQualityText(patterns_.minimumQuality()));
    recent_->setChecked(patterns_.recentOnly());
    // The tooltip text depends on the timeframe, so it is rebuilt on every refresh.
    recent_->setToolTip(recentSignalsHelp(patterns_.timeframe()));
}

} // namespace orvanel
