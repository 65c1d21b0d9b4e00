/*
 * A two-segment toggle that reads and writes the chart scale in the shared AppModel and stores
 * none of its own. Clicks and keys call setChartScale; the model's changed signal for chartScale
 * triggers the repaint, so the highlight follows the model whoever changes the scale.
 */
#include "Widgets/ScalePicker.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/DetailLabel.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvanel {

ScalePicker::ScalePicker(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(130, 22);
    setCursor(Qt::PointingHandCursor);
    // Only Tab gives focus, so a click switches the scale without taking focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Chart scale"));
    setToolTip(QStringLiteral(
        "Display prices linearly or logarithmically. Match selection and projected returns do not change."));
    connect(&model_, &AppModel::changed, this, [this](AppModel::Property property) {
        if (property == AppModel::Property::chartScale) update();
    });
}

void ScalePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, QRectF(rect()), 6, Palette::raised.resolve(0.6));
    QFont font = painter.font();
    font.setPixelSize(11);
    const double half = width() / 2.0;
    // Segments follow the order of kAllChartScales, each half the width: at the fixed width of
    // 130, segment 0 spans x 0 to 65 and segment 1 spans x 65 to 130.
    for (std::size_t i = 0; i < quorla::kAllChartScales.size(); ++i) {
        const auto scale = quorla::kAllChartScales[i];
        const QRectF segment(half * static_cast<double>(i), 0, half, height());
        const bool selected = scale == model_.chartScale();
        if (selected) fillRoundedRect(painter, segment.adjusted(2, 2, -2, -2), 5, Palette::ink.resolve());
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(selected ? Palette::primaryText.resolve() : Palette::muted.resolve());
        painter.drawText(segment, Qt::AlignCenter, QString::fromUtf8(quorla::rawValue(scale)));
    }
}

void ScalePicker::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the widget, as after dragging away, changes nothing.
    if (!rect().contains(event->position().toPoint())) return;
    // The split matches the painting: x below 65 picks the first scale, anything else the second.
    model_.setChartScale(quorla::kAllChartScales[event->position().x() < width() / 2.0 ? 0 : 1]);
}

void ScalePicker::keyPressEvent(QKeyEvent* event) {
    const auto& scales = quorla::kAllChartScales;
    const bool first = model_.chartScale() == scales[0];
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: model_.setChartScale(scales[0]); break;
    case Qt::Key_Right:
    case Qt::Key_Down: model_.setChartScale(scales[1]); break;
    // From the first scale Space moves to the second; from any other it moves to the first.
    case Qt::Key_Space: model_.setChartScale(scales[first ? 1 : 0]); break;
    // Other keys go to the base class, so they keep their usual handling.
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace orvanel
