#pragma once

#include "Widgets/ChoiceButton.hpp"

namespace orvanel {

// A choice shown by its text alone, centred: the segment of a segmented row.
class TextChoiceButton : public ChoiceButton {
    Q_OBJECT
public:
    TextChoiceButton(const QString& text, Look look, QWidget* parent = nullptr);

protected:
    QSize contentSize() const override;
    void paintContent(QPainter& painter, const QRectF& content, const QColor& foreground) override;
};

} // namespace orvanel
