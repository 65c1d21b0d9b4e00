#include "Widgets/TaskTimer.hpp"

#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdint>

namespace orvanel {

void QtTaskTimer::after(double seconds, std::function<void()> fire) {
    auto* timer = new QTimer(context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
        timer->deleteLater();
        fire();
    });
    timer->start(std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000))));
}

} // namespace orvanel
