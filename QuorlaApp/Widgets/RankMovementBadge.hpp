#pragma once

#include "Widgets/Palette.hpp"

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

#include "Screening/RelativeStrengthRankMovement.hpp"

class QPainter;

namespace orvanel {

using RankMovement = std::optional<quorla::RelativeStrengthRankMovement>;

// The texts and tint of a rank-movement badge.
namespace RankMovementText {
QString change(const RankMovement& movement);
QString help(const RankMovement& movement);
AdaptiveColor color(const RankMovement& movement);
} // namespace RankMovementText

// A badge measured for one font: "#4" (when ranked) beside the change, padded 5 by 3 points.
struct RankBadgeLayout {
    QString rank, change;
    AdaptiveColor tint;
    double width = 0, height = 0;

    RankBadgeLayout(const RankMovement& movement, const QFont& font);
};

// 9-point semibold monospaced, from the widget's own font.
QFont rankBadgeFont(const QFont& base);
// Paints the badge with its top-left corner at `origin`.
void paintRankBadge(QPainter& painter, const RankBadgeLayout& badge, const QFont& font, QPointF origin);

// A rank and its movement since the comparison day, with the long explanation as tooltip.
class RankMovementBadge : public QWidget {
    Q_OBJECT
public:
    explicit RankMovementBadge(const RankMovement& movement, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const RankBadgeLayout& badge() const { return badge_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RankBadgeLayout badge_;
};

} // namespace orvanel
