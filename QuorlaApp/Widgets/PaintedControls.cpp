/*
 * Custom-painted text, chip buttons, symbol images and fills whose `AdaptiveColor` colours resolve
 * only inside `paintEvent`, so each repaint uses the appearance in effect at that moment.
 * `TextStyle` turns a widget's base font into the styled font, and `PaintedText` and `ChipButton`
 * derive both their size hints and their drawing from it, so measuring and painting agree. Wrapped
 * `PaintedText` shares `layOutLines` between `heightForWidth` and `paintEvent`. Setters that
 * change size call `updateGeometry` before `update` so that layouts re-measure.
 */
#include "Widgets/PaintedControls.hpp"

#include "Widgets/SymbolImage.hpp"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace orvanel {
namespace {

// Breaks the text into lines of the given width, `spacing` apart; returns the height they take.
double layOutLines(QTextLayout& layout, double width, double spacing, Qt::Alignment alignment) {
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    // `createLine` returns an invalid line once all the text is placed; each line sits `spacing`
    // below the one before it.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition({0, y});
        y += line.height() + spacing;
    }
    layout.endLayout();
    // The loop adds spacing after the last line too, so it is taken back. Empty text makes no
    // lines and yields 0 rather than -spacing.
    return std::max(0.0, y - spacing);
}

} // namespace

QFont TextStyle::font(const QFont& base) const {
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : base;
    // Pixel size must be whole, so 10.5 rounds to 11.
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    // Zero tracking leaves the base font's letter spacing untouched.
    if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

PaintedText::PaintedText(QString text, TextStyle style, std::optional<AdaptiveColor> color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(style), color_(color) {
    // The fixed vertical policy holds the one-line height; `setWrapping` relaxes it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PaintedText::setText(QString text) {
    // Equal text skips the relayout and the repaint.
    if (text == text_) return;
    text_ = std::move(text);
    updateGeometry();
    update();
}

QSize PaintedText::sizeHint() const {
    const QFontMetricsF metrics(style_.font(font()));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), static_cast<int>(std::ceil(metrics.height()))};
}

// Width may shrink to nothing because unwrapped text is elided to fit; the height stays one line.
QSize PaintedText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void PaintedText::setWrapping(bool wrapping) {
    wrapping_ = wrapping;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrapping);
    // Height-for-width lets a layout ask `heightForWidth` for the wrapped height, and the
    // preferred vertical policy lets the widget take that height.
    policy.setVerticalPolicy(wrapping ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

void PaintedText::setLeading(bool leading) {
    leading_ = leading;
    updateGeometry();
    update();
}

void PaintedText::setLineSpacing(double points) {
    lineSpacing_ = points;
    updateGeometry();
    update();
}

int PaintedText::heightForWidth(int width) const {
    QTextLayout layout(text_, style_.font(font()));
    // A layout may offer more than the widget takes: an aligned item is asked with the layout's whole width.
    const double height = layOutLines(layout, std::min(width, maximumWidth()), lineSpacing_,
                                      leading_ ? Qt::AlignLeft : Qt::AlignHCenter);
    // Rounds up so the last line is not cut off.
    return static_cast<int>(std::ceil(height));
}

void PaintedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = style_.font(this->font());
    painter.setFont(font);
    painter.setPen((color_ ? *color_ : Palette::primaryText).resolve());
    if (wrapping_) {
        QTextLayout layout(text_, font);
        const double height =
            layOutLines(layout, width(), lineSpacing_, leading_ ? Qt::AlignLeft : Qt::AlignHCenter);
        // Centres the laid-out block vertically when the widget is taller than the text; a shorter
        // widget draws from the top.
        layout.draw(&painter, {0, std::max(0.0, (this->height() - height) / 2)});
        return;
    }
    // Unwrapped text is a single line, with an ellipsis at the right when it is wider than the
    // widget.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width()));
}

ChipButton::ChipButton(QString text, QString symbol, Look look, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), look_(look) {
    setText(std::move(text));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ChipButton* badgeChip(QString text, ChipButton::Look look, QWidget* parent) {
    auto* badge = new ChipButton(std::move(text), {}, look, parent);
    badge->setFocusPolicy(Qt::NoFocus);
    // Mouse events pass through to whatever lies beneath the badge.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->unsetCursor();
    return badge;
}

void ChipButton::setContent(QString text, QString symbol) {
    if (text == this->text() && symbol == symbol_) return;
    setText(std::move(text));
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

void ChipButton::setLook(Look look) {
    look_ = look;
    updateGeometry();
    update();
}

void ChipButton::setSpinner(bool spinner) {
    if (look_.spinner == spinner) return;
    look_.spinner = spinner;
    updateGeometry();
    update();
}

QSize ChipButton::sizeHint() const {
    const QFontMetricsF metrics(look_.style.font(font()));
    double width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const bool hasSymbol = !symbol_.isEmpty() || look_.spinner;
    // The gap is added only when both a symbol and text exist. Text 40 wide with a 10-pixel symbol
    // and spacing 6 gives 56, and 13 + 13 of padding makes 82.
    if (hasSymbol) width += look_.symbolSize + (text().isEmpty() ? 0 : look_.spacing);
    // The height is the taller of the text line and the symbol.
    const double height = std::max(metrics.height(), hasSymbol ? look_.symbolSize : 0.0);
    return {static_cast<int>(std::ceil(width)) + look_.padding.left() + look_.padding.right(),
            static_cast<int>(std::ceil(height)) + look_.padding.top() + look_.padding.bottom()};
}

void ChipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled chip draws everything, fill included, at 45% opacity.
    if (!isEnabled()) painter.setOpacity(0.45);
    if (look_.background) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look_.radius, look_.radius);
        painter.fillPath(shape, look_.background->resolve(look_.backgroundOpacity));
    }
    const QColor foreground = (look_.foreground ? *look_.foreground : Palette::primaryText).resolve();
    const QFont font = look_.style.font(this->font());
    const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(look_.padding));
    const double textWidth = text().isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text());
    const bool hasSymbol = !symbol_.isEmpty() || look_.spinner;
    const double total = textWidth + (hasSymbol ? look_.symbolSize + (text().isEmpty() ? 0 : look_.spacing) : 0);
    // Symbol and text are centred as one group in the padded area, starting half the group's width
    // left of centre.
    double x = content.center().x() - total / 2;
    if (hasSymbol) {
        const QRectF box(x, content.center().y() - look_.symbolSize / 2, look_.symbolSize, look_.symbolSize);
        if (look_.spinner) {
            painter.setPen(QPen(foreground, 1.5, Qt::SolidLine, Qt::RoundCap));
            // Angles are in sixteenths of a degree, counted counter-clockwise from three o'clock.
            // This draws a 270-degree arc starting at the top, which leaves a quarter gap.
            painter.drawArc(box.adjusted(1, 1, -1, -1), 90 * 16, 270 * 16);
        } else {
            SymbolImage::paint(painter, symbol_, box, foreground);
        }
        // With empty text the added spacing has no effect, since nothing is drawn after it.
        x += look_.symbolSize + look_.spacing;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, content.top(), textWidth + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

SymbolView::SymbolView(QString name, int size, QWidget* parent, AdaptiveColor color)
    : QWidget(parent), name_(std::move(name)), color_(color) {
    // The widget is a fixed square, and the symbol is painted to fill it.
    setFixedSize(size, size);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolImage::paint(painter, name_, QRectF(rect()), color_.resolve());
}

Fill::Fill(AdaptiveColor color, QWidget* parent, double radius, std::optional<AdaptiveColor> outline, double opacity)
    : QWidget(parent), color_(color), radius_(radius), outline_(outline), opacity_(opacity) {}

void Fill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A square fill with no outline is drawn as a plain rectangle, without a path or antialiasing.
    if (radius_ == 0 && !outline_) {
        painter.fillRect(rect(), color_.resolve(opacity_));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel outline's stroke inside the widget instead of half
    // outside its edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(shape, color_.resolve(opacity_));
    if (outline_) {
        painter.setPen(QPen(outline_->resolve(), 1));
        painter.drawPath(shape);
    }
}

} // namespace orvanel
