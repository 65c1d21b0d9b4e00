/*
 * Builds the Yahoo download sheet and keeps it in step with the model's sync queue. The
 * constructor lays out the universe picker, the custom-symbol block, the force box, a pacing
 * panel, the progress block, the error list and the buttons. It then wires the inputs and the
 * model's change signal to refresh and showErrors. refresh reads only the model and the current
 * inputs, so it can run any number of times, while showErrors rebuilds the error lines and sizes
 * their scroll area. Download hands selection() and the force flag to the model, which owns the
 * queue, and Stop asks the model to stop it.
 */
#include "Library/YahooSheet.hpp"

#include "Library/YahooSelection.hpp"
#include "Models/AppModel.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/PaintedControls.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanel {
namespace {

// A small muted line with a symbol image, used for the three pacing notes.
DetailLabel* mutedLine(const QString& text, const QString& symbol, QWidget* parent) {
    auto* label = new DetailLabel(text, 11, QFont::Normal, Palette::muted, parent);
    label->setSymbolImage(symbol);
    return label;
}

// "Universe" or "Asset class" with its pop-up, as a form row of its own.
QFormLayout* pickerRow(const QString& label, QComboBox* picker) {
    // Zero margins keep the row flush with the sheet's other items, and growing fields let the
    // pop-up take the full width.
    auto* row = new QFormLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    row->addRow(label, picker);
    return row;
}

} // namespace

YahooSheet::YahooSheet(AppModel& model, QWidget* parent) : LibrarySheet(560, 18, parent), model_(model) {
    addTitle("Download real market history", "arrow.down.circle");
    addText("Free Yahoo Finance daily history, stored in your local database. No API key required. Coverage varies "
            "by symbol.",
            12);

    mode_ = new QComboBox(this);
    // Each item stores its mode as item data. refresh and selection read currentData, so the
    // label, which carries counts, never decides the mode.
    for (const auto& option : yahooModeOptions(model_.universe()))
        mode_->addItem(option.label, QString::fromStdString(option.mode));
    column()->addLayout(pickerRow("Universe", mode_));
    // Kept so that refresh can hide it for modes that showsUniverseNote rejects.
    universeNote_ = addText(universeNote(model_.universe()), 11);

    // The symbol field, class picker and hint share one widget so refresh can show or hide them
    // together for the custom mode.
    custom_ = new QWidget(this);
    auto* custom = new QVBoxLayout(custom_);
    custom->setContentsMargins(0, 0, 0, 0);
    custom->setSpacing(18);
    symbols_ = new QLineEdit("AAPL, MSFT, NVDA", custom_);
    symbols_->setPlaceholderText("Yahoo symbols, separated by commas");
    custom->addWidget(symbols_);
    // One class applies to every typed symbol, and selection reads it back through
    // pickedAssetClass.
    category_ = assetClassPicker(quorla::kAllAssetClasses, custom_);
    custom->addLayout(pickerRow("Asset class", category_));
    auto* hint = new PaintedText(QString::fromUtf8("Examples: AAPL \u00b7 ^GSPC \u00b7 BTC-USD \u00b7 GC=F. Use one asset "
                                                   "class per custom batch. ETFs are not accepted as underlying assets."),
                                 {11}, Palette::muted, custom_);
    hint->setWrapping(true);
    hint->setLeading(true);
    custom->addWidget(hint);
    column()->addWidget(custom_);

    force_ = new QCheckBox("Refresh even if downloaded in the last 24 hours", this);
    QFont small = force_->font();
    small.setPixelSize(11);
    force_->setFont(small);
    column()->addWidget(force_);

    auto* pacing = new Fill(Palette::raised, this, 8, std::nullopt, 0.5);
    auto* pacingLines = new QVBoxLayout(pacing);
    pacingLines->setContentsMargins(15, 15, 15, 15);
    pacingLines->setSpacing(9);
    pacingLines->addWidget(mutedLine(QString::fromUtf8("One request at a time \u00b7 at least 10 seconds apart"), "timer", pacing));
    pacingLines->addWidget(
        mutedLine("429 / server errors: automatic backoff, up to 4 attempts", "arrow.clockwise", pacing));
    pacingLines->addWidget(
        mutedLine("Safe to stop: finished assets stay saved", "externaldrive.badge.checkmark", pacing));
    column()->addWidget(pacing);

    // The bar and its message share one block, which refresh hides until the queue has a total of
    // at least 1.
    progressBlock_ = new QWidget(this);
    auto* progressLines = new QVBoxLayout(progressBlock_);
    progressLines->setContentsMargins(0, 0, 0, 0);
    progressLines->setSpacing(6);
    progress_ = new QueueProgressBar(progressBlock_);
    progressLines->addWidget(progress_);
    message_ = new DetailLabel({}, 11, QFont::Normal, Palette::primaryText, progressBlock_);
    message_->setWrapping(true);
    message_->setSelectable();
    progressLines->addWidget(message_);
    column()->addWidget(progressBlock_);

    // Scrolls vertically only. showErrors fixes its height.
    errors_ = new QScrollArea(this);
    errors_->setWidgetResizable(true);
    errors_->setFrameShape(QFrame::NoFrame);
    errors_->setMaximumHeight(120);
    errors_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    errors_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* errorPage = new QWidget(errors_);
    errorLines_ = new QVBoxLayout(errorPage);
    errorLines_->setContentsMargins(0, 0, 0, 0);
    errorLines_->setSpacing(8);
    errors_->setWidget(errorPage);
    // The sheet's panel shows through.
    errorPage->setAutoFillBackground(false);
    errors_->viewport()->setAutoFillBackground(false);
    column()->addWidget(errors_);

    addText("The queue runs through the shared Orvanel service. Yahoo's chart endpoint is used only for development "
            "and may change. Futures are labeled explicitly; current-day bars are excluded.",
            10);

    auto* buttons = new QHBoxLayout;
    close_ = new SheetButton("Close", false, this);
    // Close only rejects the sheet. The queue belongs to the model and keeps going, which is why
    // refresh relabels this button while syncing.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close_);
    buttons->addStretch(1);
    stop_ = new SheetButton("Stop download", false, this);
    connect(stop_, &QPushButton::clicked, &model_, &AppModel::stopYahooSync);
    buttons->addWidget(stop_);
    download_ = new SheetButton("Download && save", true, this);
    download_->setDefault(true);
    // The selection is recomputed at click time, and an empty one queues nothing. refresh also
    // disables the button in that case.
    connect(download_, &QPushButton::clicked, this, [this] {
        if (const auto symbols = selection(); !symbols.empty()) model_.startYahooSync(symbols, force_->isChecked());
    });
    buttons->addWidget(download_);
    column()->addLayout(buttons);

    // Any input change reruns refresh, which shows the matching controls and checks again whether
    // the selection is empty.
    connect(mode_, &QComboBox::currentIndexChanged, this, &YahooSheet::refresh);
    connect(symbols_, &QLineEdit::textChanged, this, &YahooSheet::refresh);
    connect(category_, &QComboBox::currentIndexChanged, this, &YahooSheet::refresh);
    connect(&model_, &AppModel::changed, this, [this](AppModel::Property property) {
        using P = AppModel::Property;
        switch (property) {
        // New errors rebuild the list first, then fall through to refresh, which sets the list's
        // visibility. Assets changes matter too, because the saved-assets mode lists the
        // workspace's Yahoo histories.
        case P::syncErrors: showErrors(); [[fallthrough]];
        case P::syncing:
        case P::syncMessage:
        case P::syncCompleted:
        case P::syncTotal:
        case P::assets: refresh(); break;
        default: break;
        }
    });
    // Both run once so that a sheet opened during or after a sync shows the queue's current state.
    showErrors();
    refresh();
}

std::vector<quorla::MarketSymbol> YahooSheet::selection() const {
    // Reads the mode from the item data, not from the label.
    return yahooSelection(mode_->currentData().toString().toStdString(), symbols_->text().toStdString(),
                          pickedAssetClass(*category_), model_.universe(), model_.assets());
}

void YahooSheet::refresh() {
    const bool syncing = model_.syncing();
    const std::string mode = mode_->currentData().toString().toStdString();
    universeNote_->setVisible(showsUniverseNote(mode));
    custom_->setVisible(mode == kCustomSymbolsMode);
    // The inputs are locked while the model syncs. Close and Stop are left out of this list and
    // stay usable.
    for (QWidget* control : std::initializer_list<QWidget*>{mode_, symbols_, category_, force_})
        control->setEnabled(!syncing);

    // A syncTotal below 1 means no queue total exists yet, so the bar and message stay hidden.
    progressBlock_->setVisible(model_.syncTotal() >= 1);
    progress_->follow(model_);
    message_->setText(QString::fromStdString(model_.syncMessage()));
    errors_->setVisible(!model_.syncErrors().empty());

    // Download and Stop swap by sync state. Close stays, relabelled because closing does not stop
    // the queue.
    close_->setText(syncing ? "Continue in background" : "Close");
    stop_->setVisible(syncing);
    download_->setVisible(!syncing);
    // The selection is recomputed on each refresh. For example, custom mode with ", ," yields no
    // symbols, so the button is disabled.
    download_->setEnabled(!selection().empty());
}

void YahooSheet::showErrors() {
    // Clearing first keeps repeated calls from stacking duplicate lines.
    clearLayout(errorLines_);
    // As high as the lines need, up to 120 points; more scroll.
    const QMargins margins = column()->contentsMargins();
    // The text width is the sheet's maximum width minus the column's side margins and a scroll
    // bar's width, so heights are measured as if the bar were showing.
    const int width = maximumWidth() - margins.left() - margins.right() - errors_->verticalScrollBar()->sizeHint().width();
    int height = 0;
    for (const auto& error : model_.syncErrors()) {
        // Painted: outside text never reads as markup.
        auto* line = new PaintedText(QString::fromStdString(error), {11}, Palette::down, errors_->widget());
        line->setWrapping(true);
        line->setLeading(true);
        errorLines_->addWidget(line);
        // Spacing is counted only between lines. Three 30-point lines with spacing 8 give 30 + 38
        // + 38 = 106, while five give 182 and are capped below. std::max keeps the measuring width
        // at least 1.
        height += (height > 0 ? errorLines_->spacing() : 0) + line->heightForWidth(std::max(width, 1));
    }
    // The stretch keeps the lines at the top when the area is taller than they are.
    errorLines_->addStretch(1);
    // With no errors the height is 0, and refresh hides the list in that case anyway.
    errors_->setFixedHeight(std::min(120, height));
}

} // namespace orvanel
