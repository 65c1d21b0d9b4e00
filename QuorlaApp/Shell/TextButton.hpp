#pragma once

#include "Shell/Palette.hpp"

#include <QAbstractButton>

namespace orvanel {

// A plain button that is only its title, in a palette colour resolved when painted.
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    TextButton(const QString& title, QFont font, AdaptiveColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor color_;
};

} // namespace orvanel
