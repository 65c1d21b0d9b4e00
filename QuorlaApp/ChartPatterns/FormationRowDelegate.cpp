/*
 * Paints each formation row directly from the model, finding the formation by row in the filtered
 * list rather than through the item model's roles, and turns a left-button release on a row into a
 * selection change. Rows have a fixed height and three lines: icon, symbol and quality; the
 * formation's kind; then status dot and word, direction and event date.
 */
#include "ChartPatterns/FormationRowDelegate.hpp"

#include "ChartPatterns/ChartPatternStyle.hpp"
#include "ChartPatterns/ChartPatternTexts.hpp"
#include "Models/QtText.hpp"
#include "Widgets/AssetIdentityIcon.hpp"
#include "Widgets/NumberText.hpp"
#include "Widgets/PaintedControls.hpp"

#include "Models/ChartPatternModel.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace orvanel {
namespace {

constexpr double kPaddingX = 15;
constexpr double kPaddingY = 13;
constexpr double kIcon = 30;

// Null for an invalid index or a row past the filtered list's end; paint then draws nothing and a
// click selects nothing.
const quorla::TechnicalPattern* rowPattern(ChartPatternModel& model, const QModelIndex& index) {
    const auto& rows = model.filtered();
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return nullptr;
    return rows[static_cast<std::size_t>(index.row())];
}

// Draws a run of texts left to right on one baseline box, returning where the next one starts.
double drawRun(QPainter& painter, double x, const QRectF& line, const QString& value, const QColor& color) {
    painter.setPen(color);
    painter.drawText(QRectF(x, line.top(), line.right() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter, value);
    return x + QFontMetricsF(painter.font()).horizontalAdvance(value);
}

} // namespace

FormationRowDelegate::FormationRowDelegate(ChartPatternModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// The width follows the view's option; the height is always rowHeight.
QSize FormationRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight};
}

void FormationRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* pattern = rowPattern(model_, index);
    if (!pattern) return;
    const auto* scan = model_.scan(*pattern);
    if (!scan || !scan->asset) return; // counted in the footer, drawn as nothing
    const auto& asset = *scan->asset;
    const QRectF row = option.rect;
    const auto* selected = model_.selected();

    // Pen, brush, font and antialiasing all change below, so the painter state is saved here and
    // restored at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Selection is matched by formation ID, not by pointer.
    if (selected && selected->id == pattern->id) painter->fillRect(row, Palette::selection.resolve(0.65));
    // A one-point separator along the row's bottom edge.
    painter->fillRect(QRectF(row.left(), row.bottom() - 1, row.width(), 1), Palette::line.resolve());

    const double left = row.left() + kPaddingX, right = row.right() - kPaddingX;
    double top = row.top() + kPaddingY;
    // Line 1: icon, symbol, quality.
    painter->save();
    // The icon is painted at the origin of a translated painter, then restored so later
    // coordinates are in row space again.
    painter->translate(left, top);
    paintIconFace(*painter, chooseIconFace(qtext(asset.symbol), asset.category), kIcon);
    painter->restore();
    const QFont qualityFont = TextStyle{12, QFont::Medium, 0, true}.font(option.font);
    const QString quality = roundedText(pattern->quality);
    // Quality is measured first so the symbol gets what remains: in a 300-point row, left is 15
    // and right 285; a 24-point quality leaves the symbol from 54 with 285 − 24 − 9 − 54 = 198
    // points before eliding.
    const double qualityWidth = QFontMetricsF(qualityFont).horizontalAdvance(quality);
    painter->setFont(qualityFont);
    painter->setPen(Palette::muted.resolve());
    painter->drawText(QRectF(right - qualityWidth, top, qualityWidth, kIcon), Qt::AlignRight | Qt::AlignVCenter, quality);
    const QFont symbolFont = TextStyle{13, QFont::DemiBold}.font(option.font);
    const double symbolLeft = left + kIcon + 9;
    // Clamped to zero so a very narrow row elides the symbol away instead of getting a negative
    // width.
    const double symbolWidth = std::max(0.0, right - qualityWidth - 9 - symbolLeft);
    painter->setFont(symbolFont);
    painter->setPen(Palette::primaryText.resolve());
    painter->drawText(QRectF(symbolLeft, top, symbolWidth, kIcon), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(symbolFont).elidedText(qtext(asset.symbol), Qt::ElideRight, symbolWidth));
    // The second line starts 8 points below the icon.
    top += kIcon + 8;

    // Line 2: the formation's name.
    const QFont kindFont = TextStyle{11, QFont::Medium}.font(option.font);
    const double kindHeight = QFontMetricsF(kindFont).height();
    painter->setFont(kindFont);
    painter->drawText(QRectF(left, top, right - left, kindHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(kindFont).elidedText(qtext(quorla::rawValue(pattern->kind)), Qt::ElideRight,
                                                         right - left));
    top += kindHeight + 8;

    // Line 3: status dot and word, direction, event date at the trailing edge.
    const QFont smallFont = TextStyle{9}.font(option.font);
    const QRectF line(left, top, right - left, QFontMetricsF(smallFont).height());
    painter->setFont(smallFont);
    const QColor status = statusColor(pattern->status).resolve();
    painter->setPen(Qt::NoPen);
    painter->setBrush(status);
    painter->drawEllipse(QRectF(left, line.center().y() - 2.5, 5, 5));
    // The status word starts 11 points from the dot's left edge, past the 5-point dot; its
    // returned end places the direction 6 points further on.
    double x = drawRun(*painter, left + 11, line, qtext(quorla::rawValue(pattern->status)), status);
    drawRun(*painter, x + 6, line, QStringLiteral("\u00b7 ") + qtext(quorla::rawValue(pattern->direction)),
            technicalColor(pattern->direction).resolve());
    painter->setPen(Palette::muted.resolve());
    // The event date is right-aligned in the whole line box.
    painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter, eventText(*pattern));
    painter->restore();
}

bool FormationRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&,
                                       const QModelIndex& index) {
    // Events other than left-button releases return false, leaving them to the view's default
    // handling.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    if (const auto* pattern = rowPattern(model_, index)) model_.setSelectedID(pattern->id);
    // The click is consumed even when the row has no formation.
    return true;
}

} // namespace orvanel
