/*
 * Paints the token column as 100-pixel rows and turns clicks and Up/Down presses into picked
 * signals. The list never changes its own highlight: its owner answers a pick by calling setRows
 * again with the new highlighted id. setRows fixes the widget's height to the row count so an
 * enclosing QScrollArea does the scrolling. paintEvent draws only the rows that meet the damaged
 * rectangle.
 */
#include "Onchain/OnchainTokenList.hpp"

#include "Onchain/OnchainList.hpp"
#include "Onchain/OnchainTexts.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/UiFont.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace orvanel {
namespace {

// Wraps at words into at most two lines; the second is elided when the text runs on.
void drawTwoLines(QPainter& painter, const QString& text, const QRect& box) {
    // Lays out only the first line at the box width, to find where the word wrap falls. The rest
    // of the text becomes the second line, elided to fit.
    const QFontMetrics metrics = painter.fontMetrics();
    QTextLayout layout(text, painter.font());
    layout.beginLayout();
    QTextLine first = layout.createLine();
    // Empty text yields no valid line, so nothing is drawn.
    if (!first.isValid()) {
        layout.endLayout();
        return;
    }
    first.setLineWidth(box.width());
    const int split = first.textLength();
    layout.endLayout();
    const QString head = text.left(split), rest = text.mid(split);
    painter.drawText(QRect(box.left(), box.top(), box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     rest.isEmpty() ? head : head.trimmed());
    if (!rest.isEmpty())
        painter.drawText(QRect(box.left(), box.top() + metrics.height(), box.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(rest, Qt::ElideRight, box.width()));
}

} // namespace

OnchainTokenList::OnchainTokenList(QWidget* parent) : QWidget(parent) {
    // The height is set from the rows, not the layout. Strong focus lets the arrow keys reach
    // keyPressEvent.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void OnchainTokenList::setRows(std::vector<quorla::OnchainToken> rows, std::string timeframe,
                               std::optional<std::string> highlighted) {
    rows_ = std::move(rows);
    timeframe_ = std::move(timeframe);
    highlighted_ = std::move(highlighted);
    // For example, 12 rows make the widget 1200 pixels tall.
    setFixedHeight(static_cast<int>(rows_.size()) * kRowHeight);
    update();
}

QSize OnchainTokenList::sizeHint() const { return {250, static_cast<int>(rows_.size()) * kRowHeight}; }

void OnchainTokenList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int first = std::max(0, event->rect().top() / kRowHeight);
    // A damaged rectangle from 250 to 449 paints rows 2 to 4. With no rows, last is -1 and the
    // loop does not run.
    const int last = std::min(static_cast<int>(rows_.size()) - 1, event->rect().bottom() / kRowHeight);
    const QFont symbolFont = uiFont(15, QFont::DemiBold), amountFont = uiFont(12), chainFont = uiFont(10),
                signalFont = uiFont(11);
    const QColor primary = Palette::primaryText.resolve(), muted = Palette::muted.resolve();
    for (int i = first; i <= last; ++i) {
        const auto& row = rows_[static_cast<std::size_t>(i)];
        const QRect box(0, i * kRowHeight, width(), kRowHeight);
        // The fill stops one pixel short, so the divider drawn at the row's bottom stays visible.
        if (highlighted_ == row.id) painter.fillRect(box.adjusted(0, 0, 0, -1), Palette::selection.resolve());
        const QRect content = box.adjusted(14, 10, -14, -10);

        painter.setFont(amountFont);
        const QString liquidity = onchainUSD(row.liquidity);
        // Liquidity is measured and drawn first; the symbol then gets the width left after it,
        // less an 8-pixel gap.
        const int liquidityWidth = painter.fontMetrics().horizontalAdvance(liquidity);
        painter.setPen(muted);
        painter.drawText(QRect(content.left(), content.top(), content.width(), 20), Qt::AlignRight | Qt::AlignVCenter,
                         liquidity);
        painter.setFont(symbolFont);
        painter.setPen(primary);
        painter.drawText(QRect(content.left(), content.top(), content.width() - liquidityWidth - 8, 20),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(QString::fromStdString(row.symbol), Qt::ElideRight,
                                                          content.width() - liquidityWidth - 8));

        painter.setFont(chainFont);
        painter.setPen(muted);
        const QString chain = chainName(row.network) + QStringLiteral(" \u00B7 ") + onchainUSD(row.marketCap) +
                              QStringLiteral(" ") + QString::fromStdString(row.valuationBasis);
        painter.drawText(QRect(content.left(), content.top() + 26, content.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(chain, Qt::ElideRight, content.width()));

        painter.setFont(signalFont);
        // The analysis used is the one for the timeframe passed to setRows. Its text gets a
        // 32-pixel box starting 46 pixels into the content.
        drawTwoLines(painter, onchainSignalLine(row.analysis(timeframe_)),
                     QRect(content.left(), content.top() + 46, content.width(), 32));

        painter.fillRect(QRect(0, box.bottom(), width(), 1), Palette::line.resolve());
    }
}

void OnchainTokenList::mouseReleaseEvent(QMouseEvent* event) {
    // Row from the release height: y = 250 gives row 2. A release below the last row picks
    // nothing.
    const int index = static_cast<int>(event->position().y()) / kRowHeight;
    if (index >= 0 && index < static_cast<int>(rows_.size())) emit picked(rows_[static_cast<std::size_t>(index)].id);
}

void OnchainTokenList::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    // Keys other than Up and Down, and any key on an empty list, go to QWidget.
    if (step == 0 || rows_.empty()) return QWidget::keyPressEvent(event);
    const auto highlighted = std::find_if(rows_.begin(), rows_.end(),
                                          [&](const quorla::OnchainToken& row) { return row.id == highlighted_; });
    // With no highlighted row, current is -1, so both Down and Up clamp to row 0 and pick it.
    const int current = highlighted == rows_.end() ? -1 : static_cast<int>(highlighted - rows_.begin());
    const int next = std::clamp(current + step, 0, static_cast<int>(rows_.size()) - 1);
    // At the first or last row a further step in that direction does nothing.
    if (next == current) return;
    // The list scrolls in its column; the picked row comes into sight.
    for (QWidget* above = parentWidget(); above; above = above->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            const QPoint row = mapTo(area->widget(), QPoint(0, next * kRowHeight));
            // Asks for the row's vertical centre with a half-row margin, so the full 100-pixel row
            // comes into view.
            area->ensureVisible(row.x(), row.y() + kRowHeight / 2, 0, kRowHeight / 2);
            break;
        }
    // Only the signal is sent; the highlight moves when the owner calls setRows.
    emit picked(rows_[static_cast<std::size_t>(next)].id);
}

} // namespace orvanel
