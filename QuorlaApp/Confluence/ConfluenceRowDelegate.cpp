/*
 * Draws each row of the confluence list and turns a left click on a row into the store's
 * selection. The only link between a Qt item and its data is the model index's row, which picks
 * from the vector that rows_ returns at that moment. The list model's row count must therefore
 * match that vector, and rows past its end are skipped. Each painted row also needs the store to
 * find a screen result for the row's id.
 */
#include "Confluence/ConfluenceRowDelegate.hpp"

#include "Widgets/ConfluenceStanceStyle.hpp"
#include "Widgets/PaintedControls.hpp"

#include "Models/AppModel.hpp"
#include "Models/SignalConfluenceModel.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace orvanel {

// rows and selected are called on every paint and every click, so they must keep answering for as
// long as the delegate lives. model and store are held by reference.
ConfluenceRowDelegate::ConfluenceRowDelegate(AppModel& model, SignalConfluenceModel& store,
                                             std::function<const std::vector<quorla::ConfluenceResult>&()> rows,
                                             std::function<std::string()> selected, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), store_(store), rows_(std::move(rows)), selected_(std::move(selected)) {}

QSize ConfluenceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row has the fixed rowHeight and spans the full width the view offers.
    return {option.rect.width(), rowHeight};
}

void ConfluenceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto& rows = rows_();
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return;
    const auto& row = rows[static_cast<std::size_t>(index.row())];
    // A row whose id has no screen result in the store is left unpainted.
    const auto* result = store_.screen(model_, row.id);
    if (!result) return;
    const QRectF rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The highlight follows whatever id selected_ reports; in the confluence view that is the
    // first row when the stored selection is not among the rows.
    if (selected_() == row.id) painter->fillRect(rect, Palette::selection.resolve(0.65));
    // A 1-pixel divider runs along the bottom edge, inset 12 on each side.
    painter->fillRect(QRectF(rect.left() + 12, rect.bottom() - 1, rect.width() - 24, 1), Palette::line.resolve());
    const QRectF inner = rect.adjusted(16, 16, -16, -16);
    const QFont symbolFont = TextStyle{13, QFont::DemiBold}.font(option.font);
    const QFont stanceFont = TextStyle{11}.font(option.font);
    const QFont countFont = TextStyle{14, QFont::DemiBold}.font(option.font);
    const QString count = QString::number(row.activeCount()) + QStringLiteral(" / 4");
    // The count is measured and drawn first, right-aligned, so its width can be taken out of the
    // names column.
    const double countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
    painter->setFont(countFont);
    painter->setPen(Palette::primaryText.resolve());
    painter->drawText(QRectF(inner.right() - countWidth, inner.top(), countWidth, inner.height()),
                      Qt::AlignRight | Qt::AlignVCenter, count);
    const double symbolHeight = QFontMetricsF(symbolFont).height();
    // The names column gets what is left after the count and a 9-unit gap. For example, an inner
    // width of 198 with a 30-wide count leaves 159.
    const QRectF names(inner.left(), inner.top(), inner.width() - countWidth - 9, inner.height());
    painter->setFont(symbolFont);
    painter->drawText(QRectF(names.left(), names.top(), names.width(), symbolHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::fromStdString(result->asset().symbol));
    painter->setFont(stanceFont);
    painter->setPen(confluenceStanceColor(row.stance).resolve());
    // The stance word sits 5 below the symbol line, in the stance's colour, and fills the rest of
    // the inner height.
    painter->drawText(QRectF(names.left(), names.top() + symbolHeight + 5, names.width(), names.height() - symbolHeight - 5),
                      Qt::AlignLeft | Qt::AlignTop, confluenceStanceWord(row.stance));
    // This restore pairs with the save above, so the antialiasing hint, font and pen do not carry
    // over into later rows.
    painter->restore();
}

bool ConfluenceRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&,
                                        const QModelIndex& index) {
    // Only a left-button release selects a row; returning false hands every other event back to
    // the view.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    const auto& rows = rows_();
    if (index.isValid() && index.row() < static_cast<int>(rows.size()))
        store_.setSelectedID(rows[static_cast<std::size_t>(index.row())].id);
    // A release on a row past the end of the rows is still consumed but selects nothing.
    return true;
}

} // namespace orvanel
