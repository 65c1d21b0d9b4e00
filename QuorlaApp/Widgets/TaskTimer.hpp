#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Support/Date.hpp"
#include <functional>
#endif

class QObject;

namespace orvanel {

// The clock and timer the window's loops sleep on; tests drive a fake one.
class TaskTimer {
public:
    virtual ~TaskTimer() = default;
    virtual quorla::Date now() = 0;
    virtual void after(double seconds, std::function<void()> fire) = 0;
};

// Wall clock and precise single-shot Qt timers on the calling thread.
class QtTaskTimer : public TaskTimer {
public:
    explicit QtTaskTimer(QObject* context) : context_(context) {}
    quorla::Date now() override { return quorla::Date::now(); }
    void after(double seconds, std::function<void()> fire) override;

private:
    QObject* context_;
};

// A state that shows until a task ends, and for `seconds` at least, so a fast task is still seen to run:
// `end` is called once both the returned function has been called and the time has passed.
std::function<void()> endAfterTaskAndAtLeast(TaskTimer& timer, double seconds, std::function<void()> end);

} // namespace orvanel
