#pragma once

#include "Widgets/Palette.hpp"

#include <QLabel>

class QLayout;
class QPainter;

namespace orvanel {

// One line of a detail section: its text, colour and leading symbol image (empty for none).
struct DetailLine {
    QString text;
    AdaptiveColor color = Palette::muted;
    QString symbolImage;

    friend bool operator==(const DetailLine& a, const DetailLine& b) {
        return a.text == b.text && a.color.light == b.color.light && a.color.dark == b.color.dark &&
               a.symbolImage == b.symbolImage;
    }
};

// Plain text in a palette colour that follows the appearance at paint time, optionally led by a
// symbol image.
class DetailLabel : public QLabel {
    Q_OBJECT
public:
    DetailLabel(const QString& text, double size, QFont::Weight weight, AdaptiveColor color,
                QWidget* parent = nullptr);

    void setColor(AdaptiveColor color, double opacity = 1);
    void setSymbolImage(const QString& name);
    void setTracking(double points);
    void setMonospaced(bool monospaced);
    // Wraps to as many lines as the width needs.
    void setWrapping(bool wrap);
    // The user can select the text and copy it.
    void setSelectable();
    // At most `lines` lines (0: no limit): words wrap from one line to the next and the last line ends
    // in an ellipsis when the text runs on, with the whole text in the tooltip. The label then asks for
    // no more width than the ellipsis, so a long text never widens what holds it.
    void setLineLimit(int lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    AdaptiveColor color() const { return color_; }
    double opacity() const { return opacity_; }
    const QString& symbolImage() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor color_;
    double opacity_ = 1;
    QString symbol_;
    int lineLimit_ = 0;
    bool cutTip_ = false; // the tooltip is the text the label cut
};

// The lines a text takes at a width, at most `limit` of them: words wrap, and the last line ends in an
// ellipsis when the text runs on (`cut`).
struct LimitedLines {
    QStringList lines;
    bool cut = false;
};
LimitedLines limitedLines(const QString& text, const QFont& font, int width, int limit);

// A wrapping label of one detail line.
DetailLabel* detailLine(const DetailLine& line, double size, QWidget* parent = nullptr);

// A 1-point line in the separator colour: as wide as allowed (horizontal) or 37 points high (vertical).
QWidget* paletteRule(Qt::Orientation orientation, QWidget* parent = nullptr);

// Sets a widget's text colour just before it paints, so it follows the appearance in effect.
void applyTextColor(QWidget& widget, const QColor& color);

// Fills a rounded rectangle, antialiased.
void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color);

// Empties a layout, nested layouts included; the widgets go at the next turn of the event loop, so a
// control may rebuild the view that holds it from its own signal.
void clearLayout(QLayout* layout);

// The caption above each section of the detail pane.
DetailLabel* eyebrow(const QString& text, QWidget* parent = nullptr);

} // namespace orvanel
