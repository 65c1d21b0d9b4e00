#include "Library/QueueProgressBar.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/Palette.hpp"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <algorithm>

namespace orvanel {

QueueProgressBar::QueueProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setFixedHeight(8);
}

void QueueProgressBar::follow(const AppModel& model) {
    // An empty queue has a total of 0: the bar then reads 0 of 1 rather than busy.
    setRange(0, std::max(model.syncTotal(), 1));
    setValue(std::clamp(model.syncCompleted(), 0, maximum()));
    const bool failed =
        model.syncCompleted() > 0 && model.syncErrors().size() >= static_cast<std::size_t>(model.syncCompleted());
    if (failed != failed_) {
        failed_ = failed;
        update();
    }
}

// The colour resolves at paint time, so the bar follows an appearance change at once.
void QueueProgressBar::paintEvent(QPaintEvent* event) {
    if (!failed_) return QProgressBar::paintEvent(event);
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.palette.setColor(QPalette::Highlight, Palette::down.resolve());
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

} // namespace orvanel
