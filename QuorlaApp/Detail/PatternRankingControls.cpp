/*
 * Keeps a row of two pickers and a caption in step with AppModel. Picking writes the choice to the
 * model; model notices for ranking, minimum or results call refresh, which rebuilds the ranking
 * list only when the offered set changes and then re-selects both pickers, shows the minimum only
 * for scored rankings and sets the caption. offered_ maps picker indices back to rankings.
 */
#include "Detail/PatternRankingControls.hpp"

#include "Models/AppModel.hpp"
#include "Models/QtText.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/SmallPicker.hpp"

#include <QComboBox>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanel {
namespace {

DetailLabel* controlCaption(const QString& value, QWidget* parent) {
    return new DetailLabel(value, 9, QFont::Medium, Palette::muted, parent);
}

} // namespace

std::vector<quorla::SignalRanking> offeredRankings(const std::vector<quorla::ScreenResult>& results,
                                                   quorla::SignalRanking stored) {
    // Probability-based rankings are offered only when some result has a signal, but the stored
    // ranking is always kept so the picker can still show it; order follows kAllSignalRankings.
    const bool anySignal = std::any_of(results.begin(), results.end(),
                                       [](const quorla::ScreenResult& result) { return result.signal().has_value(); });
    std::vector<quorla::SignalRanking> offered;
    for (const auto mode : quorla::kAllSignalRankings)
        if (anySignal || !quorla::usesProbability(mode) || mode == stored) offered.push_back(mode);
    return offered;
}

const std::vector<MinimumScoreOption>& minimumScoreOptions() {
    static const auto options = [] {
        // Built once: index 0 is "Any score" at 0, then 0.5 to 1.0, so picker indices map straight
        // to these entries.
        std::vector<MinimumScoreOption> list{{QStringLiteral("Any score"), 0}};
        for (const double value : {0.5, 0.6, 0.7, 0.8, 0.9, 1.0})
            list.push_back({QStringLiteral("At least ") + wholePercentText(value), value});
        return list;
    }();
    return options;
}

// Both pickers start empty; the minimum picker is filled once below and the ranking picker by
// refresh.
PatternRankingControls::PatternRankingControls(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), rank_(smallPicker({}, 214, {}, this)),
      minimumCaption_(controlCaption(QStringLiteral("MINIMUM"), this)), minimum_(smallPicker({}, 132, {}, this)),
      caption_(new DetailLabel({}, 10, QFont::Normal, Palette::muted, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(controlCaption(QStringLiteral("RANK BY"), this));
    rank_->setAccessibleName(QStringLiteral("Pattern ranking"));
    row->addWidget(rank_);
    row->addWidget(minimumCaption_);
    minimum_->setAccessibleName(QStringLiteral("Minimum score"));
    for (const auto& option : minimumScoreOptions()) minimum_->addItem(option.text);
    row->addWidget(minimum_);
    row->addWidget(caption_);
    row->addStretch(1);

    connect(rank_, &QComboBox::activated, this, [this](int index) {
        // Out-of-range indices, such as −1, are ignored rather than read past the list.
        if (index >= 0 && index < static_cast<int>(offered_.size()))
            model_.setPatternRanking(offered_[static_cast<std::size_t>(index)]);
    });
    connect(minimum_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(minimumScoreOptions().size()))
            model_.setMinimumAgreement(minimumScoreOptions()[static_cast<std::size_t>(index)].value);
    });
    connect(&model_, &AppModel::changed, this, [this](AppModel::Property property) {
        using P = AppModel::Property;
        if (property == P::patternRanking || property == P::minimumAgreement || property == P::results) refresh();
    });
    refresh();
}

QString PatternRankingControls::caption() const { return caption_->text(); }

bool PatternRankingControls::showsMinimum() const { return !minimum_->isHidden(); }

void PatternRankingControls::refresh() {
    const auto ranking = model_.patternRanking();
    const auto offered = offeredRankings(model_.results(), ranking);
    // Rebuilding only on change avoids clearing the picker, and its selection, on every model
    // notice.
    if (offered != offered_) {
        offered_ = offered;
        rank_->clear();
        for (const auto mode : offered_) rank_->addItem(qtext(quorla::rawValue(mode)));
    }
    rank_->setCurrentIndex(static_cast<int>(std::find(offered_.begin(), offered_.end(), ranking) - offered_.begin()));

    // Expected-return ranking has no score to threshold, so the minimum caption and picker are
    // hidden for it.
    const bool scored = ranking != quorla::SignalRanking::expectedReturn;
    minimumCaption_->setVisible(scored);
    minimum_->setVisible(scored);
    const auto& options = minimumScoreOptions();
    const auto chosen = std::find_if(options.begin(), options.end(), [this](const MinimumScoreOption& option) {
        // Values are compared with a 1e-9 tolerance; a stored minimum not in the list leaves the
        // picker at −1, with nothing selected.
        return std::abs(option.value - model_.minimumAgreement()) < 1e-9;
    });
    minimum_->setCurrentIndex(chosen == options.end() ? -1 : static_cast<int>(chosen - options.begin()));
    // Three captions: closeness for expected return, calibrated probability for probability
    // rankings, weighted agreement for the rest.
    caption_->setText(!scored                                ? QStringLiteral("5 closest paths \u00B7 weighted by closeness")
                      : quorla::usesProbability(ranking) ? QStringLiteral("Calibrated probability")
                                                         : QStringLiteral("Weighted historical agreement"));
}

} // namespace orvanel
