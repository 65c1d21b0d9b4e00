#pragma once

#include <QProxyStyle>

namespace orvanel {

// The application's widget style: Fusion, with control edges that show in both appearances. Fusion draws
// the edges of check boxes, radio buttons, push buttons, pickers, text and spin fields a shade darker than
// the window, which on a dark window is a black line on near-black; on a dark palette they are drawn from
// a light grey instead.
class PaletteStyle : public QProxyStyle {
public:
    PaletteStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

} // namespace orvanel
