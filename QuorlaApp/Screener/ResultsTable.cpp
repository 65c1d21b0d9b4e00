#include "Screener/ResultsTable.hpp"

#include "Screener/AssetRowDelegate.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Screener/ResultsListModel.hpp"
#include "Screener/ScreenerSummary.hpp"

#include "Widgets/CoalescedRefresh.hpp"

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
    list_ = new QListView(stack_);
    list_->setModel(listModel_);
    list_->setItemDelegate(delegate_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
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
            [refresh = CoalescedRefresh(this, [this] { this->refresh(); })](AppModel::Property) { refresh(); });
    refresh();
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
    emptyMessage_->setText(emptyStateMessage(model_.assets().empty()));
    list_->viewport()->update();
}

void ResultsTable::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::ink.resolve()); }

} // namespace orvanel
