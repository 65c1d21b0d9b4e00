#include "Widgets/DetailLabel.hpp"

#include "Widgets/SymbolImage.hpp"

#include <QFontDatabase>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace orvanel {
namespace {

class Rule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::line.resolve()); }
};

} // namespace

DetailLabel::DetailLabel(const QString& text, double size, QFont::Weight weight, AdaptiveColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setTextFormat(Qt::PlainText);
    QFont labelFont = font();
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
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
}

void DetailLabel::setSelectable() {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
}

void DetailLabel::paintEvent(QPaintEvent* event) {
    applyTextColor(*this, color_.resolve(opacity_));
    QLabel::paintEvent(event);
    if (symbol_.isEmpty()) return;
    QPainter painter(this);
    const int side = fontMetrics().height();
    SymbolImage::paint(painter, symbol_, QRectF(0, (height() - side) / 2.0, side, side), color_.resolve(opacity_));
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
            widget->hide();
            widget->deleteLater();
        }
        if (auto* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

DetailLabel* eyebrow(const QString& text, QWidget* parent) {
    auto* label = new DetailLabel(text, 9, QFont::Medium, Palette::muted, parent);
    label->setTracking(1);
    return label;
}

} // namespace orvanel
