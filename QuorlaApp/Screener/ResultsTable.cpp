#include "Screener/ResultsTable.hpp"

#include "Screener/AssetRowDelegate.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Screener/ResultsListModel.hpp"
#include "Screener/ScreenerSummary.hpp"

#include "Widgets/CoalescedRefresh.hpp"
#include "Widgets/PlainListView.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/SymbolImage.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvanel {
namespace {

QWidget* centred(QWidget* parent, std::initializer_list<QWidget*> children, int spacing) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (auto* child : children) layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

} // namespace

ResultsTable::ResultsTable(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    opacity_ = new QGraphicsOpacityEffect(content_);
    opacity_->setOpacity(1);
    content_->setGraphicsEffect(opacity_);

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* headingBand = new Fill(Palette::panel, content_, 0, std::nullopt, 0.4);
    auto* headingRow = new QHBoxLayout(headingBand);
    headingRow->setContentsMargins(16, 15, 16, 15);
    const TextStyle headingStyle{9, QFont::Medium, 0.5};
    headingRow->addWidget(new PaintedText(QStringLiteral("ASSET"), headingStyle, Palette::muted, headingBand));
    headingRow->addStretch(1);
    heading_ = new PaintedText({}, headingStyle, Palette::muted, headingBand);
    headingRow->addWidget(heading_);
    column->addWidget(headingBand);

    stack_ = new QStackedWidget(content_);
    auto* spinner = new QProgressBar(this);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(80, 6);
    stack_->addWidget(centred(stack_,
                              {spinner, new PaintedText(QString::fromUtf8("Searching historical patterns\u2026"),
                                                        {12}, Palette::muted, stack_)},
                              16));

    listModel_ = new ResultsListModel(model_, this);
    delegate_ = new AssetRowDelegate(model_, this);
    list_ = new ResultsListView(stack_);
    makePlainList(*list_, listModel_, delegate_);
    list_->setMouseTracking(true);
    // The rows may reload after this table's own refresh of the same burst (a run that publishes), and a
    // reload clears the list's current row: the selection is found again once the list has reset.
    connect(listModel_, &QAbstractItemModel::modelReset, this, &ResultsTable::followSelection);
    connect(list_, &ResultsListView::rowMoved, this, &ResultsTable::selectRow);
    stack_->addWidget(list_);

    emptyMessage_ = new PaintedText({}, {12}, Palette::muted, stack_);
    emptyMessage_->setWrapping(true); // the list column is narrower than the longer message
    auto* showAll = new ChipButton(QStringLiteral("Show all assets"), {}, ChipButton::Look{Palette::muted, std::nullopt, 1, {4, 2, 4, 2}, 0, 0, {12}}, stack_);
    connect(showAll, &QAbstractButton::clicked, &model_, [this] { showAllAssets(model_); });
    stack_->addWidget(centred(stack_,
                              {new SymbolView(QStringLiteral("line.3.horizontal.decrease.circle"), 30, stack_),
                               new PaintedText(QStringLiteral("No assets in this view"), {13, QFont::DemiBold},
                                               Palette::muted, stack_),
                               emptyMessage_, showAll},
                              12));
    column->addWidget(stack_, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(17, 17, 17, 17);
    count_ = new PaintedText({}, {9}, Palette::muted, content_);
    note_ = new PaintedText({}, {9}, Palette::muted, content_);
    footer->addWidget(count_);
    footer->addStretch(1);
    footer->addWidget(note_);
    column->addLayout(footer);

    connect(&model_, &AppModel::changed, this,
            [this, refresh = CoalescedRefresh(this, [this] { this->refresh(); })](AppModel::Property property) {
                using P = AppModel::Property;
                // Another screen ranks the rows anew, another asset was chosen (an import chooses its own), or a
                // cleared search brings every row back: show where the selected one is.
                const bool searchCleared = property == P::search && model_.search().empty();
                if (property == P::screen || property == P::selectedID || searchCleared) revealPending_ = true;
                refresh();
            });
    refresh();
}

void ResultsTable::selectRow(int row) {
    const auto& rows = model_.filtered();
    // During a screening run the list takes no input, the keyboard's included.
    if (model_.busy() || row < 0 || row >= static_cast<int>(rows.size())) {
        followSelection();
        return;
    }
    model_.setSelectedID(rows[static_cast<std::size_t>(row)].id());
}

void ResultsTable::followSelection() {
    const auto* selected = model_.selected();
    const auto& rows = model_.filtered();
    QModelIndex index;
    if (selected)
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (rows[row].id() == selected->id()) index = listModel_->index(static_cast<int>(row));
    // The keyboard moves on from the selected row; the list scrolls only when asked to reveal it, so a
    // change elsewhere never pulls the list away from where the user scrolled it.
    const bool autoScroll = list_->hasAutoScroll();
    list_->setAutoScroll(false);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list_->setAutoScroll(autoScroll);
    // A chosen asset the list does not hold yet (an import still being screened) is revealed once it arrives.
    const bool chosenRow = !model_.selectedID() || (selected && selected->id() == *model_.selectedID());
    if (revealPending_ && chosenRow && index.isValid() && list_->isVisible() && list_->viewport()->height() > 0) {
        list_->scrollTo(index);
        revealPending_ = false;
    }
}

void ResultsTable::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A new screener: once its list has its size, show the selected row.
    revealPending_ = true;
    QMetaObject::invokeMethod(this, &ResultsTable::followSelection, Qt::QueuedConnection);
}

void ResultsTable::showAllAssets(AppModel& model) {
    model.setCategory(std::nullopt);
    model.setSearch({});
    model.setOnlyWatchlist(false);
    model.setDirection("Bullish first");
    model.setPatternRanking(quorla::SignalRanking::expectedReturn);
    model.setMinimumAgreement(0);
}

double ResultsTable::contentOpacity() const { return opacity_->opacity(); }
bool ResultsTable::blocksClicks() const { return content_->testAttribute(Qt::WA_TransparentForMouseEvents); }

void ResultsTable::refresh() {
    const auto& rows = model_.filtered();
    const bool busy = model_.busy();
    if (busy && model_.results().empty())
        body_ = Body::loading;
    else
        body_ = rows.empty() ? Body::empty : Body::rows;
    stack_->setCurrentIndex(static_cast<int>(body_));
    const bool dimmed = busy && !model_.results().empty();
    opacity_->setOpacity(dimmed ? 0.45 : 1);
    // An enabled effect renders the whole list through a window-sized image on every update.
    opacity_->setEnabled(dimmed);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
    const auto summary = ScreenerSummary::of(model_);
    heading_->setText(summary.metricHeading());
    note_->setText(summary.methodNote());
    count_->setText(resultsCountText(rows.size()));
    emptyMessage_->setText(emptyStateMessage(model_.assets().empty(), model_.onlyWatchlist()));
    followSelection();
    list_->viewport()->update();
}

void ResultsTable::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::ink.resolve()); }

} // namespace orvanel
