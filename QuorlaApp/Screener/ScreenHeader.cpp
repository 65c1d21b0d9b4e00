/*
 * Builds the screen header row: titles on the left, then the demo badge and the Update, Export and
 * Run buttons. Button clicks call the model or the refreshData callback. Changes to the listed
 * model properties lead to refresh(). refresh() asks ScreenHeaderState::make for the header's
 * whole look and copies each field onto a widget, so all rules about visibility and enabling live
 * in that one function.
 */
#include "Screener/ScreenHeader.hpp"

#include "Widgets/PaintedControls.hpp"

#include "Widgets/CoalescedRefresh.hpp"

#include "Models/AppModel.hpp"
#include <QPainter>
#include "Widgets/SystemColors.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanel {

ScreenHeader::ScreenHeader(AppModel& model, std::function<void()> refreshData, QWidget* parent)
    : QWidget(parent), model_(model), refreshData_(std::move(refreshData)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 17, 24, 17);
    row->setSpacing(8);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    title_ = new PaintedText({}, {22, QFont::DemiBold}, std::nullopt, this);
    tagline_ = new PaintedText({}, {12, QFont::Normal}, Palette::muted, this);
    titles->addWidget(title_);
    titles->addWidget(tagline_);
    row->addLayout(titles);
    row->addStretch(1);

    ChipButton::Look badge;
    badge.foreground = SystemColors::orange;
    badge.background = SystemColors::orange;
    badge.backgroundOpacity = 0.07;
    badge.padding = {8, 8, 8, 8};
    badge.radius = 14;
    badge.style = {9, QFont::DemiBold, 0.8};
    badge.symbolSize = 9;
    demo_ = new ChipButton(QStringLiteral("DEMO DATA"), QStringLiteral("circle.lefthalf.filled"), badge, this);
    // The badge is drawn as a ChipButton but acts as a label: it shows the arrow cursor and passes
    // mouse events through, so it can never be clicked.
    demo_->setCursor(Qt::ArrowCursor);
    demo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(demo_);

    ChipButton::Look plain;
    plain.padding = {9, 9, 9, 9};
    plain.style = {11, QFont::Normal};
    plain.symbolSize = 11;
    update_ = new ChipButton(QStringLiteral("Update data"), QStringLiteral("arrow.down.circle"), plain, this);
    update_->setToolTip(QStringLiteral("Download the latest published daily history, then rerun the screen."));
    // refreshData may be empty. make() hides this button in that case, and the check here also
    // keeps a stray click from calling an empty function.
    connect(update_, &QAbstractButton::clicked, this, [this] {
        if (refreshData_) refreshData_();
    });
    row->addWidget(update_);

    ChipButton::Look raised;
    raised.background = Palette::raised;
    raised.padding = {11, 9, 11, 9};
    raised.style = {11, QFont::Medium};
    raised.symbolSize = 11;
    export_ = new ChipButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"), raised, this);
    connect(export_, &QAbstractButton::clicked, &model_, [this] { model_.exportResults(); });
    row->addWidget(export_);

    ChipButton::Look action;
    action.foreground = Palette::onAction;
    action.background = Palette::action;
    action.padding = {13, 9, 13, 9};
    action.spacing = 7;
    action.style = {11, QFont::DemiBold};
    action.symbolSize = 11;
    run_ = new ChipButton(QStringLiteral("Run screen"), QStringLiteral("arrow.clockwise"), action, this);
    connect(run_, &QAbstractButton::clicked, &model_, [this] { model_.recompute(); });
    row->addWidget(run_);

    // Every property that make() reads, directly or through filtered(), is in this list. A
    // property left out would leave the header out of date until some other change arrives.
    const CoalescedRefresh later(this, [this] { refresh(); });
    connect(&model_, &AppModel::changed, this, [later](AppModel::Property property) {
        using P = AppModel::Property;
        switch (property) {
        case P::screen: case P::demoMode: case P::sharedSyncing: case P::busy: case P::results: case P::category:
        case P::search: case P::direction: case P::patternRanking: case P::minimumAgreement:
        case P::strengthPeriod: case P::onlyWatchlist: case P::watchlist:
            later();
            break;
        default: break;
        }
    });
    // Apply the state once now, so the labels and visibility are right before any model change.
    refresh();
}

void ScreenHeader::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::ink.resolve()); }

void ScreenHeader::refresh() {
    // hasRefreshData is whether the callback is set, so an empty refreshData hides Update data on
    // every screen.
    state_ = ScreenHeaderState::make(model_.screen(), model_.demoMode(), model_.sharedSyncing(), model_.busy(),
                                     model_.filtered().empty(), static_cast<bool>(refreshData_));
    title_->setText(state_.title);
    tagline_->setText(state_.tagline);
    demo_->setVisible(state_.showDemoBadge);
    update_->setVisible(state_.showUpdate);
    update_->setEnabled(state_.updateEnabled);
    // The label switches between "Update data" and "Updating data…" while a shared sync runs, so
    // the content is set again on each refresh.
    update_->setContent(state_.updateLabel, QStringLiteral("arrow.down.circle"));
    export_->setVisible(state_.showExportAndRun);
    export_->setEnabled(state_.exportEnabled);
    run_->setVisible(state_.showExportAndRun);
    run_->setEnabled(state_.runEnabled);
    run_->setSpinner(state_.runBusy);
    // While busy the icon is cleared because the spinner takes its place. For example, busy gives
    // "Scanning" with a spinner and no icon.
    run_->setContent(state_.runLabel, state_.runBusy ? QString() : QStringLiteral("arrow.clockwise"));
}

} // namespace orvanel
