#pragma once

#include "Widgets/Palette.hpp"

#include <QAbstractButton>
#include <QMargins>

#include <optional>

namespace orvanel {

// A plain button of a segmented control or a list of choices: content in primaryText when it is the
// current choice and muted otherwise, on a rounded background that marks the current one.
// The current one is the checked one (so accessibility reports it as selected); a click never changes
// that by itself: the owner decides from the value it stores. Subclasses lay out and paint the content.
class ChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        std::optional<AdaptiveColor> currentBackground; // none: clear
        std::optional<AdaptiveColor> otherBackground;   // none: clear
        double cornerRadius = 6;
        QMargins padding;
    };

    explicit ChoiceButton(Look look, QWidget* parent = nullptr);

    bool isCurrent() const { return isChecked(); }
    void setCurrent(bool current) { setChecked(current); }
    // The colours the button paints with now.
    AdaptiveColor foreground() const { return isCurrent() ? Palette::primaryText : Palette::muted; }
    std::optional<AdaptiveColor> background() const {
        return isCurrent() ? look_.currentBackground : look_.otherBackground;
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    virtual QSize contentSize() const = 0;
    virtual void paintContent(QPainter& painter, const QRectF& content, const QColor& foreground) = 0;
    void paintEvent(QPaintEvent* event) final;
    void nextCheckState() override {}

private:
    Look look_;
};

} // namespace orvanel
