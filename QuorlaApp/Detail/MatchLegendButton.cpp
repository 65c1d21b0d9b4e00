/*
 * A legend button for one pattern match, drawn as a status icon and one line of text in the
 * match's colour. Hiding a match swaps the filled checkmark for an empty circle and repaints. The
 * tooltip is the help text, preceded by the full label whenever the label does not fit beside the
 * icon. resizeEvent and setHelp both refresh the tooltip, since either can change what it shows.
 */
#include "Detail/MatchLegendButton.hpp"

#include "Widgets/DetailLabel.hpp"
#include "Widgets/SymbolImage.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvanel {
namespace {
// Icon side and icon-to-text gap in pixels, shared by sizeHint, paintEvent and textBox.
constexpr double kIcon = 10;
constexpr double kGap = 5;
} // namespace

MatchLegendButton::MatchLegendButton(const QString& text, AdaptiveColor color, double colorOpacity, QWidget* parent)
    : QAbstractButton(parent), color_(color), colorOpacity_(colorOpacity) {
    setText(text);
    QFont buttonFont = font();
    buttonFont.setPixelSize(10);
    buttonFont.setWeight(QFont::Medium);
    setFont(buttonFont);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void MatchLegendButton::setHiddenMatch(bool hidden) {
    hidden_ = hidden;
    update();
}

void MatchLegendButton::setHelp(QString help) {
    help_ = std::move(help);
    refreshToolTip();
}

QString MatchLegendButton::symbolImage() const {
    return hidden_ ? QStringLiteral("circle") : QStringLiteral("checkmark.circle.fill");
}

QSize MatchLegendButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Width rounds up icon, gap and text advance, then adds one pixel: a 40.3 pixel label gives
    // ceil(55.3) + 1 = 57. Height is the larger of the icon and the font height.
    return {static_cast<int>(std::ceil(kIcon + kGap + metrics.horizontalAdvance(text()))) + 1,
            static_cast<int>(std::ceil(std::max(kIcon, metrics.height())))};
}

void MatchLegendButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = color_.resolve();
    // The final alpha is the match's own opacity times displayOpacity(), and both icon and text
    // use it.
    color.setAlphaF(static_cast<float>(colorOpacity_ * displayOpacity()));
    SymbolImage::paint(painter, symbolImage(), QRectF(0, (height() - kIcon) / 2, kIcon, kIcon), color);
    painter.setFont(font());
    painter.setPen(color);
    // The text is cut to one line at the text box width, the same test refreshToolTip uses.
    painter.drawText(textBox(), Qt::AlignLeft | Qt::AlignVCenter,
                     limitedLines(text(), font(), static_cast<int>(textBox().width()), 1).lines.front());
}

void MatchLegendButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // A new width can change whether the label is cut, so the tooltip is recomputed.
    refreshToolTip();
}

QRectF MatchLegendButton::textBox() const { return QRectF(kIcon + kGap, 0, width() - kIcon - kGap, height()); }

void MatchLegendButton::refreshToolTip() {
    const bool cut = limitedLines(text(), font(), static_cast<int>(textBox().width()), 1).cut;
    // When the label is cut, the full label leads the tooltip on its own line, followed by the
    // help text.
    setToolTip(cut ? text() + QLatin1Char('\n') + help_ : help_);
}

} // namespace orvanel
