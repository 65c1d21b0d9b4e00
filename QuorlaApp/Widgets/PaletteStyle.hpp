#pragma once

#include <QPointer>
#include <QProxyStyle>

namespace orvanel {

// The application's widget style: Fusion, with control edges that show in both appearances. Fusion draws
// the edges of check boxes, radio buttons, push buttons, pickers, text and spin fields a shade darker than
// the window, which on a dark window is a black line on near-black; on a dark palette they are drawn from
// a light grey instead.
// The focused control of every window, painted ones included, carries the focus ring (Widgets/FocusRing):
// a focus frame follows the application's focus and this style draws it.
class PaletteStyle : public QProxyStyle {
public:
    PaletteStyle();

    void polish(QApplication* application) override;
    void unpolish(QApplication* application) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    QPointer<QObject> focusFollower_;
};

} // namespace orvanel
