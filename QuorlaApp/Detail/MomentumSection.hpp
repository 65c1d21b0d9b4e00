#pragma once

#include "Widgets/Palette.hpp"
#include "Widgets/RankMovementBadge.hpp"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "Screening/ScreenResult.hpp"
#include "Store/RankChangePeriod.hpp"
#include "Store/StrengthPeriod.hpp"

namespace orvanel {

// One return period of the momentum section.
struct MomentumRow {
    quorla::StrengthPeriod period;
    QString label;        // "1D"
    QString returnText;   // "+1.23%", "—" without a usable return
    AdaptiveColor color;
    double barFraction = 0; // of the bar's width, before the 2-point minimum
    RankMovement movement;
};

struct MomentumContent {
    std::vector<double> closes; // the last 180
    AdaptiveColor sparklineColor;
    std::vector<MomentumRow> rows;
    QString note;
};

MomentumContent momentumContent(const quorla::ScreenResult& result, quorla::RankChangePeriod rankChange,
                                const std::function<RankMovement(quorla::StrengthPeriod)>& movement);

// The drawn width of a return bar: the fraction of the width, whole at most and 2 points at least.
double momentumBarWidth(double fraction, double width);

// The pane's section on Relative Strength: recent closes, returns by period and rank movements.
class MomentumSection : public QWidget {
    Q_OBJECT
public:
    MomentumSection(const MomentumContent& content, QWidget* parent = nullptr);
};

} // namespace orvanel
