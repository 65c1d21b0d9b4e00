#pragma once

#include "Widgets/Palette.hpp"

#include <QAbstractButton>
#include <QStringList>
#include <QMargins>
#include <QWidget>

#include <optional>


namespace orvanel {

// Font of the screener's texts: pixel size, weight, letter tracking, monospaced design.
struct TextStyle {
    double size = 11;
    QFont::Weight weight = QFont::Normal;
    double tracking = 0;
    bool monospaced = false;

    QFont font(const QFont& base) const;
};

// One line of plain text whose colour resolves when it is drawn.
class PaintedText : public QWidget {
    Q_OBJECT
public:
    PaintedText(QString text, TextStyle style, std::optional<AdaptiveColor> color, QWidget* parent = nullptr);
    void setText(QString text);
    const QString& text() const { return text_; }
    // Wrapped text breaks at words and centres its lines instead of eliding one line.
    void setWrapping(bool wrapping);
    // Wrapped lines at the leading edge instead, and extra points between them.
    void setLeading(bool leading);
    void setLineSpacing(double points);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrapping_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    TextStyle style_;
    std::optional<AdaptiveColor> color_; // none: the primary text colour
    bool wrapping_ = false;
    bool leading_ = false;
    double lineSpacing_ = 0;
};

// A flat button drawn as symbol + text on a rounded fill; every colour resolves at paint time.
class ChipButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        std::optional<AdaptiveColor> foreground; // none: primary text
        std::optional<AdaptiveColor> background; // none: clear
        double backgroundOpacity = 1;
        QMargins padding{13, 9, 13, 9};
        double radius = 6;
        double spacing = 6;
        TextStyle style;
        double symbolSize = 10;
        bool spinner = false; // an indeterminate indicator in place of the symbol
    };

    ChipButton(QString text, QString symbol, Look look, QWidget* parent = nullptr);
    void setContent(QString text, QString symbol);
    void setLook(Look look);
    // Shows the indeterminate indicator in place of the symbol, or the symbol again.
    void setSpinner(bool spinner);
    const Look& look() const { return look_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    Look look_;
};

// A chip that only labels: it takes neither the focus nor a click, and the pointer shows no hand over it.
ChipButton* badgeChip(QString text, ChipButton::Look look, QWidget* parent = nullptr);

// A symbol image, muted unless told otherwise.
class SymbolView : public QWidget {
public:
    SymbolView(QString name, int size, QWidget* parent, AdaptiveColor color = Palette::muted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    AdaptiveColor color_;
};

// A fill of a palette colour, optionally rounded and outlined: rules, bands, boxes.
class Fill : public QWidget {
public:
    Fill(AdaptiveColor color, QWidget* parent, double radius = 0, std::optional<AdaptiveColor> outline = {},
         double opacity = 1);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor color_;
    double radius_;
    std::optional<AdaptiveColor> outline_;
    double opacity_;
};

} // namespace orvanel
