#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "Screening/ScreenResult.hpp"
#include "Screening/SignalRanking.hpp"

class QComboBox;

namespace orvanel {

class AppModel;
class DetailLabel;

// The ranking modes the picker lists. The probability modes need a calibrated signal, which only some
// results carry: they are offered when one does. A stored mode that is not offered stays listed, so the
// picker shows it and nothing rewrites it.
std::vector<quorla::SignalRanking> offeredRankings(const std::vector<quorla::ScreenResult>& results,
                                                   quorla::SignalRanking stored);

struct MinimumScoreOption {
    QString text; // "Any score", "At least 50%", …
    double value = 0;
};
const std::vector<MinimumScoreOption>& minimumScoreOptions();

// "RANK BY" and, for the modes that rank by a score, "MINIMUM" of the Pattern Match list. The pickers
// write the model only when the user picks, so showing the model's values writes nothing.
class PatternRankingControls : public QWidget {
    Q_OBJECT
public:
    explicit PatternRankingControls(AppModel& model, QWidget* parent = nullptr);

    QComboBox* rankPicker() const { return rank_; }
    QComboBox* minimumPicker() const { return minimum_; }
    // The caption beside the pickers: the score being filtered, or the note of the forecast-return order.
    QString caption() const;
    bool showsMinimum() const;

private:
    void refresh();

    AppModel& model_;
    std::vector<quorla::SignalRanking> offered_;
    QComboBox* rank_;
    QWidget* minimumCaption_;
    QComboBox* minimum_;
    DetailLabel* caption_;
};

} // namespace orvanel
