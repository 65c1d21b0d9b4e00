#include "Widgets/PaletteStyle.hpp"

#include <QStyleFactory>
#include <QStyleOption>

namespace orvanel {
namespace {

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// Fusion takes its edge colour from the window colour, 1.4 to 1.5 times darker; this window colour gives
// grey edges of about 40 % lightness, clear on the dark panels without outshining the text.
const QColor kDarkEdgeSource(0x8C, 0x93, 0x9E);

// A copy of the option, of its own type, whose window colour makes visible edges.
template <typename Option, typename Draw>
bool drawWithVisibleEdges(const QStyleOption* option, Draw draw) {
    const auto* typed = qstyleoption_cast<const Option*>(option);
    if (!typed) return false;
    Option copy(*typed);
    copy.palette.setColor(QPalette::Window, kDarkEdgeSource);
    draw(&copy);
    return true;
}

} // namespace

PaletteStyle::PaletteStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void PaletteStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    const auto draw = [&](const QStyleOption* changed) { QProxyStyle::drawPrimitive(element, changed, painter, widget); };
    if (option && isDark(option->palette)) {
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton:
        case PE_PanelButtonCommand:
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
        QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex*>(changed), painter, widget);
    };
    if (option && isDark(option->palette)) {
        if (control == CC_ComboBox && drawWithVisibleEdges<QStyleOptionComboBox>(option, draw)) return;
        if (control == CC_SpinBox && drawWithVisibleEdges<QStyleOptionSpinBox>(option, draw)) return;
    }
    draw(option);
}

} // namespace orvanel
