#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace orvanel::test {

// Runs the event loop of the existing application until the condition holds or the time is up.
inline bool processEventsUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace orvanel::test
