/*
 * Builds the empty detail pane. Equal stretches above and below centre a chart symbol on a fixed
 * square and the muted hint text in a vertical layout. SymbolView paints the named symbol to fill
 * its whole square.
 */
#include "Shell/DetailPlaceholder.hpp"

#include "Shell/PaletteText.hpp"
#include "Shell/SymbolImage.hpp"
#include "Shell/UiFont.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace orvanel {
namespace {

class SymbolView : public QWidget {
public:
    SymbolView(QString name, int side, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The muted colour is resolved on every paint, so each repaint uses whatever colour
        // resolve gives then.
        SymbolImage::paint(painter, name_, QRectF(rect()), Palette::muted.resolve());
    }

private:
    QString name_;
};

} // namespace

DetailPlaceholder::DetailPlaceholder(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);
    // The large-title text style is 26 points.
    layout->addWidget(new SymbolView("chart.xyaxis.line", 26, this), 0, Qt::AlignHCenter);
    layout->addWidget(new PaletteText(kText, uiFont(12), Palette::muted, this), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Expanding both ways lets the placeholder fill the detail area so the stretches can centre
    // its content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

} // namespace orvanel
