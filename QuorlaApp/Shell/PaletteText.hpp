#pragma once

#include "Shell/Palette.hpp"

#include <QWidget>

namespace orvanel {

// One line of plain text in a palette colour, resolved when painted; cut with "…" when it does not fit.
class PaletteText : public QWidget {
    Q_OBJECT
public:
    PaletteText(QString text, QFont font, AdaptiveColor color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);
    void setColor(AdaptiveColor color);
    AdaptiveColor color() const { return color_; }
    void setAlignment(Qt::Alignment alignment);
    // Lets the text shrink below its width and be cut; by default it keeps its ideal width.
    void setTruncatable(bool truncatable);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    AdaptiveColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool truncatable_ = false;
};

} // namespace orvanel
