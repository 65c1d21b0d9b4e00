/*
 * Builds the formation column: a panel header with two captions, a list view whose rows come from
 * FormationListModel and are painted by FormationRowDelegate, and a footer holding two counts. The
 * footer is recomputed from the model's filtered list after any model change, and CoalescedRefresh
 * folds a burst of changes into one recount.
 */
#include "ChartPatterns/FormationList.hpp"

#include "ChartPatterns/FormationListModel.hpp"
#include "ChartPatterns/FormationRowDelegate.hpp"
#include "Widgets/CoalescedRefresh.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/PlainListView.hpp"

#include "Models/ChartPatternModel.hpp"
#include "Models/CountText.hpp"

#include <QHBoxLayout>
#include <QListView>
#include <QVBoxLayout>

#include <set>

namespace orvanel {

FormationList::FormationList(ChartPatternModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new Fill(Palette::panel, this, 0, std::nullopt, 0.4);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(15, 15, 15, 15);
    const TextStyle caption{9, QFont::Medium, 0.5};
    headerRow->addWidget(new PaintedText(QStringLiteral("DETECTED FORMATIONS"), caption, Palette::muted, header));
    headerRow->addStretch(1);
    headerRow->addWidget(new PaintedText(QStringLiteral("QUALITY"), caption, Palette::muted, header));
    column->addWidget(header);

    listModel_ = new FormationListModel(model_, this);
    list_ = plainListView(listModel_, new FormationRowDelegate(model_, this), this);
    column->addWidget(list_, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    patterns_ = new PaintedText({}, {10}, Palette::muted, this);
    assets_ = new PaintedText({}, {10}, Palette::muted, this);
    footer->addWidget(patterns_);
    footer->addStretch(1);
    footer->addWidget(assets_);
    column->addLayout(footer);

    // Any property change recounts, not only filter changes; the coalescer is captured by value,
    // so it lives as long as the connection's lambda.
    connect(&model_, &ChartPatternModel::changed, this,
            [refresh = CoalescedRefresh(this, [this] { refreshFooter(); })](ChartPatternModel::Property) { refresh(); });
    // Fills the footer once at construction, since the connection only fires on later changes.
    refreshFooter();
}

// The two count texts joined by a middle dot.
QString FormationList::footerText() const { return patterns_->text() + QStringLiteral(" \u00b7 ") + assets_->text(); }

// Assets are counted through a set of asset IDs, so duplicates collapse: three formations on two
// assets give counts 3 and 2.
void FormationList::refreshFooter() {
    const auto& rows = model_.filtered();
    std::set<std::string> assets;
    for (const auto* pattern : rows) assets.insert(pattern->assetID);
    patterns_->setText(QString::fromStdString(countText(rows.size(), "pattern", "patterns")));
    assets_->setText(QString::fromStdString(countText(assets.size(), "asset", "assets")));
}

} // namespace orvanel
