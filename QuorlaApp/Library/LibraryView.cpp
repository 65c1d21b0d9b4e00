/*
 * Builds the Data Library page as one scrolling column of sections and keeps its widgets in step
 * with AppModel. The constructor creates the sections from top to bottom. It then connects the
 * model's changed signal and calls each show method once, so the page starts out current.
 * modelChanged sends each property to the show method that reads it. The only state the view keeps
 * is whether the coverage notes are expanded; the other controls act by calling the model.
 */
#include "Library/LibraryView.hpp"

#include "Library/AssetTable.hpp"
#include "Library/LibrarySheet.hpp"
#include "Library/LibraryTexts.hpp"
#include "Library/QueueProgressBar.hpp"
#include "Models/AppModel.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/LinkLabel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/TextChoiceButton.hpp"
#include "Widgets/UiFont.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanel {
namespace {

// These are the targets of the page's three outside links: the attribution link and the two links
// under the coverage note.
const QUrl kCoinGeckoURL("https://www.coingecko.com/en/api");
const QUrl kCrspURL("https://www.crsp.org/research/");
const QUrl kAlphaVantageURL("https://www.alphavantage.co/documentation/");

// Two texts at the ends of one line, read from the model each time the line is drawn.
class CountersRow : public QWidget {
public:
    // Both texts are held as functions rather than strings, so no new values have to be pushed in.
    // Calling update() is enough to redraw the row with the model's current figures.
    CountersRow(std::function<QString()> left, std::function<QString()> right, QWidget* parent)
        : QWidget(parent), left_(std::move(left)), right_(std::move(right)) {
        setFont(uiFont(12));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The 400 width is only a hint; the Expanding horizontal policy lets the row take the column's
    // width. The height is one line of the font.
    QSize sizeHint() const override { return {400, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Palette::mint.resolve());
        const QString left = left_();
        const QString right = right_();
        // The right text is drawn whole. The left text gets the width that remains after the right
        // text and a 12-pixel gap, and is elided at its end. In a 500-pixel row with a 180-pixel
        // right text, the left text has 308 pixels. max keeps the elision width from going
        // negative in a very narrow row.
        const int rightWidth = fontMetrics().horizontalAdvance(right);
        painter.drawText(rect().adjusted(0, 0, -rightWidth - 12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(left, Qt::ElideRight, std::max(0, width() - rightWidth - 12)));
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, right);
    }

private:
    std::function<QString()> left_, right_;
};

QVBoxLayout* stack(QWidget* owner, int spacing, int inset = 0) {
    // Constructing the layout with owner installs it on that widget. The same inset goes on all
    // four sides.
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// This uses the same settings as LibrarySheet::addText, but the label is returned for the caller
// to place instead of being appended to a column.
PaintedText* paragraph(const QString& text, double size, double lineSpacing, QWidget* parent) {
    auto* label = new PaintedText(text, {size}, Palette::muted, parent);
    label->setWrapping(true);
    label->setLeading(true);
    label->setLineSpacing(lineSpacing);
    return label;
}

LinkLabel* link(const QString& text, const QUrl& url, QWidget* parent) {
    auto* label = new LinkLabel(text, url, parent);
    label->setFont(uiFont(11));
    return label;
}

// A push button in the caption size; Return never presses it.
SheetButton* captionButton(const QString& text, QWidget* parent) {
    auto* button = new SheetButton(text, false, parent);
    button->setFont(uiFont(11));
    return button;
}

} // namespace

LibraryView::LibraryView(AppModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setFrameShape(QFrame::NoFrame);
    // The content widget is resized to the viewport, and there is no horizontal scroll bar, so
    // every section has to fit the visible width.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = stack(content, 24, 28);
    // Sections are added in the order they appear from top to bottom. The final stretch keeps them
    // packed at the top when the page is taller than its content.
    column_->addWidget(makeCards());
    column_->addWidget(makeDatabaseRow());
    column_->addWidget(makeAttribution());
    column_->addWidget(makeSharedUpdates());
    column_->addWidget(makeCounters());
    column_->addWidget(makeProgressPanel());
    column_->addWidget(makeWorkspaceHeader());
    // table_ is assigned inside this call. It must be set before showWorkspace runs below, because
    // showWorkspace calls its assetsChanged.
    column_->addWidget(table_ = new AssetTable(model_, content));
    column_->addWidget(makeCoverageNote());
    column_->addStretch(1);
    setWidget(content);

    // The property enum travels into modelChanged as an int, and modelChanged casts it back.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Property property) {
        modelChanged(static_cast<int>(property));
    });
    // The changed signal reports only later changes, so each section is filled once here from the
    // model's current state.
    showWorkspace();
    showSync();
    showShared();
    showNotes();
}

QString LibraryView::universeCounter() const {
    // Gives the loaded count against the number of symbols in the model's universe, for example
    // "12 / 40 universe assets stored".
    return universeCounterText(model_.universeLoaded(), static_cast<int>(model_.universe().symbols.size()));
}

QString LibraryView::storedBarsCounter() const {
    return storedBarsText(model_.observationCount(), QString::fromStdString(model_.localDatabaseSize()));
}

QWidget* LibraryView::dataCard(const QString& title, const QString& subtitle, const QString& icon,
                               const QString& action, std::function<void()> perform, QAbstractButton*& button) {
    // The card is created without a parent and gets one when the caller adds it to a layout.
    auto* card = new Fill(Palette::panel, nullptr, 10, Palette::line);
    auto* layout = stack(card, 15, 23);
    layout->addWidget(new SymbolView(icon, 23, card, Palette::mint));
    layout->addWidget(new PaintedText(title, {19, QFont::Medium}, Palette::primaryText, card));
    layout->addWidget(paragraph(subtitle, 12, 5, card));
    ChipButton::Look look;
    look.foreground = Palette::mint;
    look.background = Palette::mint;
    look.backgroundOpacity = 0.13;
    look.padding = QMargins(16, 8, 16, 8);
    look.style = {13, QFont::Medium};
    auto* chip = new ChipButton(action, {}, look, card);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The chip's clicked signal runs perform with this view as its context, so the connection ends
    // when the view is destroyed.
    connect(chip, &QAbstractButton::clicked, this, std::move(perform));
    layout->addWidget(chip, 0, Qt::AlignLeft);
    // The fixed-size chip keeps its natural size at the left, and the trailing stretch pushes the
    // card's contents to the top.
    layout->addStretch(1);
    // The chip is handed back through the reference; this is how makeCards fills importButton_ and
    // downloadButton_.
    button = chip;
    return card;
}

QWidget* LibraryView::makeCards() {
    auto* line = new QWidget;
    auto* layout = row(line, 16);
    // Both cards get stretch 1, so they split the row's width evenly.
    layout->addWidget(dataCard("Import daily history",
                               "Bring your own CSV files, including licensed century-scale datasets.",
                               "square.and.arrow.down", "Import CSV", [this] { model_.chooseCSV(); }, importButton_),
                      1);
    layout->addWidget(dataCard("Free market history",
                               "Yahoo Finance: stocks, indexes, crypto and commodity futures. Downloads are paced and "
                               "cached.",
                               "network", "Download / refresh", [this] { model_.setShowYahoo(true); },
                               downloadButton_),
                      1);
    return line;
}

QWidget* LibraryView::makeDatabaseRow() {
    auto* line = new QWidget;
    auto* layout = row(line, 18);
    auto* label = new DetailLabel(QString::fromUtf8("SQLite \u00b7 stored on this computer"), 11, QFont::Normal,
                                  Palette::muted, line);
    label->setSymbolImage("externaldrive");
    layout->addWidget(label);
    layout->addStretch(1);
    backupButton_ = captionButton("Back up database", line);
    // The backup button asks the model to export the database. The next button only sets the
    // model's feed flag and opens nothing itself.
    connect(backupButton_, &QAbstractButton::clicked, this, [this] { model_.exportDatabase(); });
    layout->addWidget(backupButton_);
    feedButton_ = captionButton(QString::fromUtf8("Alpha Vantage\u2026"), line);
    connect(feedButton_, &QAbstractButton::clicked, this, [this] { model_.setShowFeed(true); });
    layout->addWidget(feedButton_);
    return line;
}

QWidget* LibraryView::makeAttribution() {
    // Its visibility is set by showWorkspace, according to the workspace's assets.
    attribution_ = new QWidget;
    auto* layout = stack(attribution_, 6);
    layout->addWidget(link("Data provided by CoinGecko", kCoinGeckoURL, attribution_), 0, Qt::AlignLeft);
    layout->addWidget(paragraph("Daily USD snapshots at 00:00 UTC, with up to two years of initial history where "
                                "available. These are not exchange-specific closing prices. Companion symbols ending "
                                "in -CG use this snapshot basis; longer Yahoo close histories also receive daily "
                                "updates.",
                                11, 0, attribution_));
    return attribution_;
}

QWidget* LibraryView::makeSharedUpdates() {
    auto* panel = new Fill(Palette::panel, nullptr, 9);
    auto* layout = stack(panel, 12, 20);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = new DetailLabel(QString::fromUtf8("Shared market updates \u00b7 midnight"), 16, QFont::DemiBold,
                                  Palette::primaryText, panel);
    title->setSymbolImage("clock.arrow.circlepath");
    titleRow->addWidget(title);
    // timeZone_, badge_ and dailyStatus_ start empty and are filled by showShared.
    timeZone_ = new DetailLabel({}, 11, QFont::Normal, Palette::muted, panel);
    titleRow->addWidget(timeZone_);
    titleRow->addStretch(1);
    badge_ = new PaintedText({}, {9, QFont::Medium}, Palette::mint, panel);
    titleRow->addWidget(badge_);
    layout->addLayout(titleRow);

    dailyStatus_ = new DetailLabel({}, 12, QFont::Normal, Palette::muted, panel);
    dailyStatus_->setWrapping(true);
    dailyStatus_->setSelectable();
    layout->addWidget(dailyStatus_);
    layout->addWidget(paragraph(QString::fromUtf8(
                                    "Daily imports for stocks, indexes, crypto and commodity futures begin at midnight "
                                    "New York time. Validation and publication follow, with automatic retries. The app "
                                    "checks when opened and every 30 minutes while running. Trading-session prices "
                                    "advance only when the market supplies a completed session; crypto updates daily. "
                                    "Choose File \u2192 Check for Data Updates for a manual check."),
                                11, 4, panel));

    ChipButton::Look look;
    look.padding = QMargins(0, 2, 0, 2);
    look.style = {11};
    look.symbolSize = 9;
    notesToggle_ = new ChipButton({}, "chevron.right", look, panel);
    notesToggle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The toggle only flips notesExpanded_ and rebuilds the notes section; it calls nothing on the
    // model.
    connect(notesToggle_, &QAbstractButton::clicked, this, [this] {
        notesExpanded_ = !notesExpanded_;
        showNotes();
    });
    layout->addWidget(notesToggle_, 0, Qt::AlignLeft);
    notesList_ = new QWidget(panel);
    // stack installs the layout with no inset. The margins are then replaced by a 15-pixel indent
    // on the left only.
    stack(notesList_, 4)->setContentsMargins(15, 0, 0, 0);
    layout->addWidget(notesList_);
    return panel;
}

QWidget* LibraryView::makeCounters() {
    // The row is created without a parent and gets one when the constructor adds it to the column.
    // Each closure reads the model at the moment the row paints.
    counters_ = new CountersRow([this] { return universeCounter(); }, [this] { return storedBarsCounter(); }, nullptr);
    return counters_;
}

QWidget* LibraryView::makeProgressPanel() {
    // The panel is shown only while the model reports syncing; showSync sets its visibility and
    // contents.
    progressPanel_ = new Fill(Palette::panel, nullptr, 8);
    auto* layout = stack(progressPanel_, 9, 16);
    progressBar_ = new QueueProgressBar(progressPanel_);
    layout->addWidget(progressBar_);
    syncMessage_ = new DetailLabel({}, 11, QFont::Normal, Palette::muted, progressPanel_);
    syncMessage_->setWrapping(true);
    layout->addWidget(syncMessage_);
    queueButton_ = captionButton("View download queue", progressPanel_);
    // This sets the same model flag as the download card's button.
    connect(queueButton_, &QAbstractButton::clicked, this, [this] { model_.setShowYahoo(true); });
    layout->addWidget(queueButton_, 0, Qt::AlignLeft);
    return progressPanel_;
}

QWidget* LibraryView::makeWorkspaceHeader() {
    auto* line = new QWidget;
    auto* layout = row(line, 16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(7);
    texts->addWidget(new PaintedText("Your data universe", {20, QFont::DemiBold}, Palette::primaryText, line));
    texts->addWidget(paragraph("Screens use one workspace at a time. Every asset shows its true source and date range.",
                               12, 0, line));
    layout->addLayout(texts, 1);

    workspacePicker_ = new Fill(Palette::panel, line, 7, Palette::line);
    // With the fixed width, the two segments, each with stretch 1, get equal halves.
    workspacePicker_->setFixedWidth(175);
    workspacePicker_->setAccessibleName("Workspace");
    auto* segments = new QHBoxLayout(workspacePicker_);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(2);
    // Demo is created first, so workspaceSegments_[0] is Demo and [1] is My data. showWorkspace
    // relies on that order.
    for (const bool demo : {true, false}) {
        auto* segment = new TextChoiceButton(demo ? "Demo" : "My data",
                                             {Palette::raised, std::nullopt, 5, QMargins(8, 5, 8, 5)}, workspacePicker_);
        segment->setFont(uiFont(11, QFont::Medium));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Choosing the workspace already shown switches nothing.
        connect(segment, &QAbstractButton::clicked, this, [this, demo] {
            if (demo != model_.demoMode()) model_.switchData(demo);
        });
        segments->addWidget(segment, 1);
        workspaceSegments_.push_back(segment);
    }
    layout->addWidget(workspacePicker_, 0, Qt::AlignVCenter);
    return line;
}

QWidget* LibraryView::makeCoverageNote() {
    auto* panel = new Fill(Palette::panel, nullptr, 9);
    auto* layout = stack(panel, 10, 20);
    auto* title = new DetailLabel("About 100-year history", 13, QFont::DemiBold, Palette::primaryText, panel);
    title->setSymbolImage("clock.arrow.circlepath");
    layout->addWidget(title);
    layout->addWidget(paragraph(
        "The engine searches up to the latest 100 years of daily history. Actual coverage depends on the asset's "
        "inception and your data source. Crypto has a much shorter history. Broad historical stock/index coverage "
        "may require licensed data such as CRSP; import a normalized daily CSV from a dataset you can access.",
        12, 5, panel));
    auto* links = new QHBoxLayout;
    links->setSpacing(22);
    links->addWidget(link(QString::fromUtf8("CRSP data coverage \u2197"), kCrspURL, panel));
    links->addWidget(link(QString::fromUtf8("Alpha Vantage documentation \u2197"), kAlphaVantageURL, panel));
    links->addStretch(1);
    layout->addLayout(links);
    return panel;
}

void LibraryView::modelChanged(int value) {
    using Property = AppModel::Property;
    // Each listed property maps to the one show method that reads it. Any other property falls to
    // default and refreshes no section.
    switch (static_cast<Property>(value)) {
    case Property::assets:
    case Property::demoMode:
    case Property::busy: showWorkspace(); break;
    case Property::syncing:
    case Property::syncCompleted:
    case Property::syncTotal:
    case Property::syncMessage: showSync(); break;
    case Property::sharedSyncing:
    case Property::dailyStatus:
    case Property::dailyTimeZone: showShared(); break;
    case Property::dailyErrors: showNotes(); break;
    default: break;
    }
    // The saved-data counters may move with any change that reloads or stores histories.
    counters_->update();
}

void LibraryView::showWorkspace() {
    for (std::size_t i = 0; i < workspaceSegments_.size(); ++i)
        workspaceSegments_[i]->setCurrent((i == 0) == model_.demoMode());
    // The picker is disabled while the model is busy, so no switch can be clicked during other
    // work.
    workspacePicker_->setEnabled(!model_.busy());
    attribution_->setVisible(showsCoinGeckoAttribution(model_.assets()));
    table_->assetsChanged();
}

void LibraryView::showSync() {
    // The whole panel hides when no sync runs. The bar and message are still updated, so they are
    // current when the panel reappears.
    progressPanel_->setVisible(model_.syncing());
    progressBar_->follow(model_);
    syncMessage_->setText(QString::fromStdString(model_.syncMessage()));
}

void LibraryView::showShared() {
    // The badge text depends only on sharedSyncing. The status and time zone are copied as the
    // model gives them, even when they are empty.
    badge_->setText(model_.sharedSyncing() ? "UPDATING" : "SHARED FEED");
    dailyStatus_->setText(QString::fromStdString(model_.dailyStatus()));
    timeZone_->setText(QString::fromStdString(model_.dailyTimeZone()));
}

void LibraryView::showNotes() {
    const auto& notes = model_.dailyErrors();
    // The toggle hides when there are no notes, but notesExpanded_ keeps its value, so the list
    // reopens expanded if notes return.
    notesToggle_->setVisible(!notes.empty());
    notesToggle_->setContent(coverageNotesLabel(notes.size()), notesExpanded_ ? "chevron.down" : "chevron.right");
    // The new label and chevron change the toggle's natural size, so the layout is asked to
    // measure it again.
    notesToggle_->updateGeometry();
    auto* layout = notesList_->layout();
    // The list is rebuilt on every call: after clearLayout, one wrapping line in the down colour
    // is added for each note.
    clearLayout(layout);
    for (const auto& note : notes) {
        auto* line = new DetailLabel(QString::fromStdString(note), 11, QFont::Normal, Palette::down, notesList_);
        line->setWrapping(true);
        layout->addWidget(line);
    }
    // The list is visible only when there is at least one note and the toggle is expanded.
    notesList_->setVisible(!notes.empty() && notesExpanded_);
}

} // namespace orvanel
