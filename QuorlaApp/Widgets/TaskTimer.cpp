/*
 * Schedules callbacks on single-shot Qt timers parented to a context object, and builds a
 * completion that waits for both a task and a minimum time.
 */
#include "Widgets/TaskTimer.hpp"

#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

namespace orvanel {

void QtTaskTimer::after(double seconds, std::function<void()> fire) {
    auto* timer = new QTimer(context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
        timer->deleteLater();
        fire();
    });
    // Rounded up, so 0.0004 s waits 1 ms, never less than asked.
    timer->start(std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000))));
}

std::function<void()> endAfterTaskAndAtLeast(TaskTimer& timer, double seconds, std::function<void()> end) {
    // There are two parts, the timer's call and the caller's, and end runs at the second.
    auto remaining = std::make_shared<int>(2);
    auto partDone = [remaining, end = std::move(end)] {
        if (--*remaining == 0) end();
    };
    timer.after(seconds, partDone);
    return partDone;
}

} // namespace orvanel
