/*
 * Holds small views and texts that several screens share. The horizon picker builds one
 * text-choice segment per option and keeps segments_ index-aligned with options_, so setSelection
 * marks the current segment by position. A click only emits picked; the highlight moves only when
 * the owner calls setSelection. The metric card stores its texts, repaints on setContent and lays
 * them out in paintEvent.
 */
#include "Widgets/SharedViews.hpp"

#include "Widgets/AssetIdentityIcon.hpp"
#include "Widgets/TextChoiceButton.hpp"
#include "Widgets/SymbolImage.hpp"
#include "Widgets/UiFont.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace orvanel {

QString horizonTooltip(quorla::Horizon horizon) {
    // Twelve months also reads as a year; any other horizon gives its raw value, so a raw value of
    // n gives "n months".
    if (horizon == quorla::Horizon::twelveMonths) return "12 months / 1 year";
    return QString::number(rawValue(horizon)) + " months";
}

QString watchlistEmptyHint(const QString& button) {
    return QStringLiteral("Only starred assets are shown while the Watchlist filter is on. Click Watchlist in the "
                          "sidebar or \u201C") +
           button + QStringLiteral("\u201D to see every asset.");
}

HorizonPicker::HorizonPicker(std::vector<quorla::Horizon> options, quorla::Horizon selection, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(selection) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    for (const auto horizon : options_) {
        auto* segment = new TextChoiceButton(QString::fromStdString(label(horizon)),
                                             {Palette::raised, std::nullopt, 4, QMargins(8, 7, 8, 7)}, this);
        segment->setToolTip(horizonTooltip(horizon));
        segment->setFont(uiFont(10, QFont::DemiBold));
        // The selection is not changed here; the owner answers picked by calling setSelection.
        connect(segment, &QAbstractButton::clicked, this, [this, horizon] { emit picked(horizon); });
        layout->addWidget(segment);
        segments_.push_back(segment);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Runs once all the segments exist, so the initial selection is marked; a selection that is
    // not among the options leaves every segment unmarked.
    setSelection(selection);
}

void HorizonPicker::setSelection(quorla::Horizon horizon) {
    selection_ = horizon;
    for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setCurrent(options_[i] == selection_);
}

void HorizonPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, Palette::panel.resolve());
}

MetricCard::MetricCard(QString title, QString value, QString note, QString icon, AdaptiveColor color, QWidget* parent)
    : QWidget(parent) {
    setContent(std::move(title), std::move(value), std::move(note), std::move(icon), color);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MetricCard::setContent(QString title, QString value, QString note, QString icon, AdaptiveColor color) {
    title_ = std::move(title);
    value_ = std::move(value);
    note_ = std::move(note);
    icon_ = std::move(icon);
    color_ = color;
    update();
}

// The height is 36 points of content between 9-point margins, 54 in all; the width of 200 is only
// a hint under the Expanding policy.
QSize MetricCard::sizeHint() const { return {200, 9 + 36 + 9}; }

void MetricCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Palette::panel.resolve());
    painter.setPen(QPen(Palette::line.resolve(), 1));
    painter.drawPath(shape);

    // The content rectangle keeps 15 points of margin on each side and 9 at the top and bottom,
    // which the size hint counts.
    const QRectF content = QRectF(rect()).adjusted(15, 9, -15, -9);
    // A 16-point icon at the left, centred vertically.
    SymbolImage::paint(painter, icon_, QRectF(content.left(), content.center().y() - 8, 16, 16), color_.resolve(0.8));

    const QFont valueFont = uiFont(22, QFont::DemiBold);
    // The value is measured first, so the text column knows how much room is left beside it.
    const double valueWidth = QFontMetricsF(valueFont).horizontalAdvance(value_);
    painter.setFont(valueFont);
    painter.setPen(color_.resolve());
    painter.drawText(QRectF(content.right() - valueWidth, content.top(), valueWidth, content.height()),
                     Qt::AlignVCenter | Qt::AlignRight, value_);

    const double textLeft = content.left() + 16 + 12;
    // A card 300 wide has content from 15 to 285; with a value 60 wide, textLeft = 15 + 28 = 43
    // and textWidth = 285 - 60 - 8 - 43 = 174. The width is clamped at 0 when the value takes the
    // whole row.
    const double textWidth = std::max(0.0, content.right() - valueWidth - 8 - textLeft);
    const QFont titleFont = uiFont(8, QFont::Medium, 1);
    const QFont noteFont = uiFont(9);
    const double titleHeight = QFontMetricsF(titleFont).height(), noteHeight = QFontMetricsF(noteFont).height();
    // Title and note are stacked with a 4-point gap, and the block is centred vertically.
    const double top = content.center().y() - (titleHeight + 4 + noteHeight) / 2;
    painter.setPen(Palette::muted.resolve());
    painter.setFont(titleFont);
    painter.drawText(QRectF(textLeft, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, textWidth));
    painter.setFont(noteFont);
    painter.drawText(QRectF(textLeft, top + titleHeight + 4, textWidth, noteHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(noteFont).elidedText(note_, Qt::ElideRight, textWidth));
}

AssetBadge::AssetBadge(const quorla::Asset& asset, bool small, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The badge holds only the identity icon, with no margins, so it takes the icon's size.
    layout->addWidget(new AssetIdentityIcon(QString::fromStdString(asset.symbol), asset.category, iconSize(small), this));
}

} // namespace orvanel
