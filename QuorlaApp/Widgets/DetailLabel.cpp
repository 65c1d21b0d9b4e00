/*
 * DetailLabel is a plain-text QLabel whose AdaptiveColor resolves at each paint. It can draw a
 * symbol image in its left contents margin. With a line limit, its size hints, heightForWidth and
 * paintEvent all go through limitedLines, so a layout reserves exactly the lines that get painted.
 * The free functions build labels and rules, fill rounded shapes and empty layouts.
 */
#include "Widgets/DetailLabel.hpp"

#include "Widgets/SymbolImage.hpp"

#include <QFontDatabase>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace orvanel {
namespace {

class Rule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The rule's colour resolves at each paint, so it follows the appearance.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::line.resolve()); }
};

} // namespace

DetailLabel::DetailLabel(const QString& text, double size, QFont::Weight weight, AdaptiveColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setTextFormat(Qt::PlainText);
    QFont labelFont = font();
    // The pixel size truncates, so 9.5 becomes 9.
    labelFont.setPixelSize(static_cast<int>(size));
    labelFont.setWeight(weight);
    setFont(labelFont);
}

void DetailLabel::setColor(AdaptiveColor color, double opacity) {
    color_ = color;
    opacity_ = opacity;
    update();
}

void DetailLabel::setSymbolImage(const QString& name) {
    symbol_ = name;
    const int side = fontMetrics().height();
    // The margin reserves a square one line high plus a 5-point gap: a line height of 16 moves the
    // text 21 points right. The symbol paints into that space.
    setContentsMargins(name.isEmpty() ? 0 : side + 5, 0, 0, 0);
    update();
}

void DetailLabel::setTracking(double points) {
    QFont labelFont = font();
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, points);
    setFont(labelFont);
}

void DetailLabel::setMonospaced(bool monospaced) {
    QFont labelFont = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // Only the pixel size and weight carry over; letter spacing from setTracking does not, so
    // tracking comes after this call.
    labelFont.setPixelSize(font().pixelSize());
    labelFont.setWeight(font().weight());
    setFont(labelFont);
}

void DetailLabel::setWrapping(bool wrap) {
    setWordWrap(wrap);
    // A wrapped label's height follows its width. Its preferred shape is narrower and so a line or two
    // taller, which must be neither its height nor its minimum: a pane would keep that space empty.
    QSizePolicy policy = wrap ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                              : QSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    // An unwrapped label takes Maximum width, so it never stretches past its text.
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
}

void DetailLabel::setSelectable() {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
}

void DetailLabel::setLineLimit(int lines) {
    lineLimit_ = lines;
    QSizePolicy policy = sizePolicy();
    // Height depends on width whenever more than one line may show.
    policy.setHeightForWidth(lines > 1 || wordWrap());
    setSizePolicy(policy);
    // updateGeometry makes layouts ask for the new hints.
    updateGeometry();
    update();
}

QSize DetailLabel::sizeHint() const {
    if (lineLimit_ <= 0) return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    // The preferred size is the whole text on one line, one line high.
    return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize DetailLabel::minimumSizeHint() const {
    if (lineLimit_ <= 0) return QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // The minimum width is just an ellipsis, so the label can shrink to "…".
    return {fontMetrics().horizontalAdvance(QChar(0x2026)) + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

int DetailLabel::heightForWidth(int width) const {
    if (lineLimit_ <= 0) return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const auto shown = limitedLines(text(), font(), width - margins.left() - margins.right(), lineLimit_);
    // A text that would wrap to three lines under a limit of 2 takes two line heights.
    return static_cast<int>(shown.lines.size()) * fontMetrics().height() + margins.top() + margins.bottom();
}

void DetailLabel::paintEvent(QPaintEvent* event) {
    applyTextColor(*this, color_.resolve(opacity_));
    if (lineLimit_ > 0) {
        const QRect box = contentsRect();
        const auto shown = limitedLines(text(), font(), box.width(), lineLimit_);
        // The whole text goes into the tooltip while it is cut, unless the label has a tooltip of its own.
        if (shown.cut && toolTip().isEmpty()) {
            setToolTip(text());
            cutTip_ = true;
        } else if (!shown.cut && cutTip_) {
            setToolTip({});
            cutTip_ = false;
        }
        QPainter painter(this);
        // The text colour comes from the palette that applyTextColor has just set.
        style()->drawItemText(&painter, box, alignment(), palette(), isEnabled(), shown.lines.join(QLatin1Char('\n')),
                              foregroundRole());
    } else {
        QLabel::paintEvent(event);
    }
    if (symbol_.isEmpty()) return;
    QPainter painter(this);
    const int side = fontMetrics().height();
    // The symbol sits at the left edge, centred vertically.
    SymbolImage::paint(painter, symbol_, QRectF(0, (height() - side) / 2.0, side, side), color_.resolve(opacity_));
}

LimitedLines limitedLines(const QString& text, const QFont& font, int width, int limit) {
    LimitedLines shown;
    QString rest = text;
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The loop fills all lines but the last; the remaining text then becomes the last line.
    while (static_cast<int>(shown.lines.size()) + 1 < limit) {
        QTextLayout layout(rest, font);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const int length = line.textLength();
        layout.endLayout();
        // A line that takes nothing, or takes all the rest, ends the loop; in the second case the
        // rest fits on the last line uncut.
        if (length <= 0 || length >= rest.size()) break;
        QString head = rest.left(length);
        while (head.endsWith(QLatin1Char(' '))) head.chop(1);
        shown.lines << head;
        rest = rest.mid(length);
    }
    // With a limit of 1 or 0 the loop never runs, so the whole text is elided onto one line.
    const QString last = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    shown.cut = last != rest;
    shown.lines << last;
    return shown;
}

DetailLabel* detailLine(const DetailLine& line, double size, QWidget* parent) {
    auto* label = new DetailLabel(line.text, size, QFont::Normal, line.color, parent);
    label->setSymbolImage(line.symbolImage);
    label->setWrapping(true);
    return label;
}

QWidget* paletteRule(Qt::Orientation orientation, QWidget* parent) {
    auto* rule = new Rule(parent);
    if (orientation == Qt::Horizontal) {
        rule->setFixedHeight(1);
        rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // A vertical rule is 1×37.
        rule->setFixedSize(1, 37);
    }
    return rule;
}

void applyTextColor(QWidget& widget, const QColor& color) {
    // Only a changed colour touches the palette, so calling this from a paint event repaints nothing.
    if (widget.palette().color(QPalette::WindowText) == color) return;
    QPalette colours = widget.palette();
    colours.setColor(QPalette::WindowText, color);
    widget.setPalette(colours);
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, color);
    painter.restore();
}

void clearLayout(QLayout* layout) {
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // Hiding takes the widget off screen now, because deletion waits.
            widget->hide();
            widget->deleteLater();
        }
        // A nested layout is emptied first; deleting its item then deletes that layout itself.
        if (auto* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

DetailLabel* eyebrow(const QString& text, QWidget* parent) {
    auto* label = new DetailLabel(text, 9, QFont::Medium, Palette::muted, parent);
    // Captions are 9-pixel medium muted text with 1 point of tracking.
    label->setTracking(1);
    return label;
}

} // namespace orvanel
