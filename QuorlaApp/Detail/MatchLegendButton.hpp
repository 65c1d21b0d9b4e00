#pragma once

#include "Widgets/Palette.hpp"

#include <QAbstractButton>

namespace orvanel {

// A legend entry that shows or hides one match: a check icon and the match's name and weight in its
// palette colour, faded while hidden. A text too long for the entry ends in an ellipsis, and the tooltip
// then leads with the whole text.
class MatchLegendButton : public QAbstractButton {
    Q_OBJECT
public:
    MatchLegendButton(const QString& text, AdaptiveColor color, double colorOpacity, QWidget* parent = nullptr);

    void setHiddenMatch(bool hidden);
    bool hiddenMatch() const { return hidden_; }
    // What the tooltip says the entry does.
    void setHelp(QString help);
    QString symbolImage() const;
    // 0.4 while hidden, else 1.
    double displayOpacity() const { return hidden_ ? 0.4 : 1; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF textBox() const;
    void refreshToolTip();

    AdaptiveColor color_;
    double colorOpacity_;
    bool hidden_ = false;
    QString help_;
};

} // namespace orvanel
