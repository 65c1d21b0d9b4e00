#pragma once

#include "Widgets/Palette.hpp"

#include <QAbstractButton>

namespace orvanel {

// A legend entry that shows or hides one match: a check icon and the match's name and weight in its
// palette colour, faded while hidden.
class MatchLegendButton : public QAbstractButton {
    Q_OBJECT
public:
    MatchLegendButton(const QString& text, AdaptiveColor color, double colorOpacity, QWidget* parent = nullptr);

    void setHiddenMatch(bool hidden);
    bool hiddenMatch() const { return hidden_; }
    QString symbolImage() const;
    // 0.4 while hidden, else 1.
    double displayOpacity() const { return hidden_ ? 0.4 : 1; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor color_;
    double colorOpacity_;
    bool hidden_ = false;
};

} // namespace orvanel
