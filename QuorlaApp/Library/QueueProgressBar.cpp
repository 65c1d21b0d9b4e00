#include "Library/QueueProgressBar.hpp"

#include "Models/AppModel.hpp"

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
}

} // namespace orvanel
