/*
 * Turns an optional rank movement into a badge's texts and tint, measures them for one font and
 * paints them. The widget builds its RankBadgeLayout once in its constructor; sizeHint and
 * paintEvent both read that stored measure, while paintEvent takes the font anew for drawing. With
 * no movement the badge shows only "N/A"; with no earlier rank it shows the rank beside "N/A".
 */
#include "Widgets/RankMovementBadge.hpp"

#include "Widgets/PaintedControls.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvanel {

namespace RankMovementText {

QString change(const RankMovement& movement) {
    // Both a missing movement and a missing earlier rank give "N/A"; otherwise a delta of 3 gives
    // "↑ 3" and a delta of -2 gives "↓ 2".
    if (!movement || !movement->previousRank) return QStringLiteral("N/A");
    const int d = *movement->delta();
    if (d == 0) return QString::fromUtf8("\u2192 0");
    if (d > 0) return QString::fromUtf8("\u2191 ") + QString::number(d);
    return QString::fromUtf8("\u2193 ") + QString::number(-d);
}

QString help(const RankMovement& movement) {
    if (!movement) return QStringLiteral("Not enough price history to rank this timeframe.");
    const QString rank = QString::number(movement->currentRank);
    if (!movement->previousRank)
        return QStringLiteral("Rank ") + rank + QStringLiteral(". No comparable earlier rank is available.");
    // Reached only when an earlier rank exists, the same case in which change shows an arrow.
    const int d = *movement->delta();
    const QString moved = d == 0  ? QStringLiteral("Unchanged")
                          : d > 0 ? QStringLiteral("Up ") + QString::number(d) + QStringLiteral(" places")
                                  : QStringLiteral("Down ") + QString::number(-d) + QStringLiteral(" places");
    // With no comparison day the sentence falls back to naming "the comparison date".
    const QString day = movement->comparisonDay ? QString::fromStdString(*movement->comparisonDay)
                                                : QStringLiteral("the comparison date");
    return QStringLiteral("Rank ") + rank + QStringLiteral(", previously ") + QString::number(*movement->previousRank) +
           QStringLiteral(" as of ") + day + QStringLiteral(". ") + moved +
           QStringLiteral(". Ranked within the selected asset category, strongest return first. Search, watchlist, "
                          "and direction filters do not renumber ranks. Historical ranks use currently loaded assets.");
}

AdaptiveColor color(const RankMovement& movement) {
    // The cases follow change: no movement, no earlier rank or a zero delta are muted, a positive
    // delta is mint and a negative one is down.
    if (!movement || !movement->previousRank || *movement->delta() == 0) return Palette::muted;
    return *movement->delta() > 0 ? Palette::mint : Palette::down;
}

} // namespace RankMovementText

RankBadgeLayout::RankBadgeLayout(const RankMovement& movement, const QFont& font)
    : change(RankMovementText::change(movement)), tint(RankMovementText::color(movement)) {
    const QFontMetricsF metrics(font);
    if (movement) rank = QStringLiteral("#") + QString::number(movement->currentRank);
    // There are 5 points of padding on each side, plus a 5-point gap after the rank when there is
    // one: a change 20 wide beside a rank 12 wide gives 10 + 20 + 12 + 5 = 47.
    width = 10 + metrics.horizontalAdvance(change) + (rank.isEmpty() ? 0 : metrics.horizontalAdvance(rank) + 5);
    // Leaves 3 points above and below the text.
    height = metrics.height() + 6;
}

QFont rankBadgeFont(const QFont& base) { return TextStyle{9, QFont::DemiBold, 0, true}.font(base); }

void paintRankBadge(QPainter& painter, const RankBadgeLayout& badge, const QFont& font, QPointF origin) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(origin, QSizeF(badge.width, badge.height));
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    painter.fillPath(shape, badge.tint.resolve(0.08));
    painter.setFont(font);
    // Starts at the left padding that the layout's width counts.
    double x = box.left() + 5;
    if (!badge.rank.isEmpty()) {
        painter.setPen(Palette::muted.resolve());
        painter.drawText(QRectF(x, box.top(), box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter, badge.rank);
        // Advances by the same measure the layout used, so the change text lands where its width
        // was reserved.
        x += QFontMetricsF(font).horizontalAdvance(badge.rank) + 5;
    }
    painter.setPen(badge.tint.resolve());
    painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     badge.change);
    painter.restore();
}

RankMovementBadge::RankMovementBadge(const RankMovement& movement, QWidget* parent)
    : QWidget(parent), badge_(movement, rankBadgeFont(font())) {
    setToolTip(RankMovementText::help(movement));
    setAccessibleName(RankMovementText::help(movement));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RankMovementBadge::sizeHint() const {
    // Rounded up so that fractional advances are not clipped.
    return {static_cast<int>(std::ceil(badge_.width)), static_cast<int>(std::ceil(badge_.height))};
}

void RankMovementBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRankBadge(painter, badge_, rankBadgeFont(font()), QPointF(0, 0));
}

} // namespace orvanel
