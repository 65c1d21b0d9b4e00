/*
 * A proxy over Fusion that replaces focus drawing with the app's ring and strengthens control
 * edges on dark palettes. `polish` installs a `FocusFollower` that moves a single `QFocusFrame`
 * onto whatever control `FocusRing::control` picks. The style then sizes that frame through the
 * focus-frame margins, keeps it above the control, and paints the ring in `drawControl` when
 * `FocusRing::shows` agrees. On a dark palette, buttons, check boxes, radio buttons, line edits,
 * combo boxes and spin boxes are drawn from a copy of their option whose window colour is swapped,
 * so Fusion derives lighter edges.
 */
#include "Widgets/PaletteStyle.hpp"

#include "Widgets/FocusRing.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusFrame>
#include <QStyleFactory>
#include <QStyleOption>

namespace orvanel {
namespace {

// A window lightness below half of the 0–255 scale counts as dark.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// Fusion takes its edge colour from the window colour, 1.4 to 1.5 times darker; this window colour gives
// grey edges of about 40 % lightness, clear on the dark panels without outshining the text.
const QColor kDarkEdgeSource(0x8C, 0x93, 0x9E);

// A copy of the option, of its own type, whose window colour makes visible edges.
template <typename Option, typename Draw>
bool drawWithVisibleEdges(const QStyleOption* option, Draw draw) {
    // Returns false when the option is not of this type, so the caller can try a more general
    // type.
    const auto* typed = qstyleoption_cast<const Option*>(option);
    if (!typed) return false;
    Option copy(*typed);
    // Only the copy changes; the caller's option is left untouched.
    copy.palette.setColor(QPalette::Window, kDarkEdgeSource);
    draw(&copy);
    return true;
}

// Keeps one focus frame around the application's focused control; the frame moves into the control's window.
class FocusFollower : public QObject {
public:
    explicit FocusFollower(QApplication* application) : QObject(application) {
        // Every focus change reaches `follow`; when focus goes nowhere, `control` returns null and
        // the frame is detached.
        connect(application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        // Picks up any focus that already exists when the style is installed.
        follow(QApplication::focusWidget());
    }
    // The frame is parented to a window, not to this object, so it is deleted explicitly; the
    // `QPointer` reads null if the window has already destroyed it.
    ~FocusFollower() override { delete frame_; }

private:
    void follow(QWidget* focusWidget) {
        QWidget* control = FocusRing::control(focusWidget);
        if (!control) {
            // Detaching keeps the frame so it can be reused for the next control.
            if (frame_) frame_->setWidget(nullptr);
            return;
        }
        // Created once, in the window of the first control that takes focus.
        if (!frame_) frame_ = new QFocusFrame(control->window());
        frame_->setWidget(control);
        frame_->update();
    }

    QPointer<QFocusFrame> frame_;
};

} // namespace

PaletteStyle::PaletteStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void PaletteStyle::polish(QApplication* application) {
    QProxyStyle::polish(application);
    // Guarded so that a second `polish` does not add a second follower.
    if (!focusFollower_) focusFollower_ = new FocusFollower(application);
}

void PaletteStyle::unpolish(QApplication* application) {
    // Deleting the follower ends its `focusChanged` connection and deletes the frame.
    delete focusFollower_;
    QProxyStyle::unpolish(application);
}

int PaletteStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    // The focus frame reaches `kMargin` beyond the control on each side, which is the room `paint`
    // draws in.
    if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return FocusRing::kMargin;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int PaletteStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    // Above its control, parented to the window, the ring is not cut off by the control's containers.
    if (hint == SH_FocusFrame_AboveWidget) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void PaletteStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element == CE_FocusFrame) {
        const auto* frame = qobject_cast<const QFocusFrame*>(widget);
        const QWidget* control = frame ? frame->widget() : nullptr;
        // The keyboard-focus-change state is what lets `shows` tell a Tab apart from a click.
        if (control && FocusRing::shows(*control, option->state & State_KeyboardFocusChange))
            FocusRing::paint(*painter, QRectF(option->rect).marginsRemoved(QMarginsF(
                                                FocusRing::kMargin, FocusRing::kMargin, FocusRing::kMargin,
                                                FocusRing::kMargin)));
        // Returns even when no ring shows, so Fusion's own focus frame is never drawn.
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void PaletteStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    const auto draw = [&](const QStyleOption* changed) { QProxyStyle::drawPrimitive(element, changed, painter, widget); };
    // A button's faint inner focus mark would sit inside the ring.
    if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton*>(widget)) return;
    if (option && isDark(option->palette)) {
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton:
        case PE_PanelButtonCommand:
            // Tries the specific option type first so its extra fields survive the copy, then a
            // plain `QStyleOption`. If neither matches, the control is drawn unchanged below.
            if (drawWithVisibleEdges<QStyleOptionButton>(option, draw) || drawWithVisibleEdges<QStyleOption>(option, draw))
                return;
            break;
        case PE_FrameLineEdit:
            if (drawWithVisibleEdges<QStyleOptionFrame>(option, draw) || drawWithVisibleEdges<QStyleOption>(option, draw))
                return;
            break;
        default: break;
        }
    }
    draw(option);
}

void PaletteStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
    const auto draw = [&](const QStyleOption* changed) {
        // Only the original option, or copies of complex option types, reach this cast.
        QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex*>(changed), painter, widget);
    };
    if (option && isDark(option->palette)) {
        // Only combo boxes and spin boxes get lighter edges; other complex controls draw as Fusion
        // draws them.
        if (control == CC_ComboBox && drawWithVisibleEdges<QStyleOptionComboBox>(option, draw)) return;
        if (control == CC_SpinBox && drawWithVisibleEdges<QStyleOptionSpinBox>(option, draw)) return;
    }
    draw(option);
}

} // namespace orvanel
