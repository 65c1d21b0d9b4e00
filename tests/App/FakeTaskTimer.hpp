/*
 * Replaces the task timer with a clock that moves only through advance, which fires due callbacks
 * in deadline order, setting the clock to each deadline first. Every delay passed to after is
 * recorded in delays.
 */
#pragma once

#include "Widgets/TaskTimer.hpp"

#include <functional>
#include <map>
#include <vector>

namespace orvanel::test {

// Time stands still until the test moves it; due timers fire in deadline order.
class FakeTimer : public TaskTimer {
public:
    explicit FakeTimer(quorla::Date start) : now_(start) {}
    quorla::Date now() override { return now_; }
    void after(double seconds, std::function<void()> fire) override {
        pending_.emplace(now_.secondsSinceReferenceDate + seconds, std::move(fire));
        delays.push_back(seconds);
    }
    void advance(double seconds) {
        const double end = now_.secondsSinceReferenceDate + seconds;
        // The earliest deadline is rechecked each pass, so a callback that schedules another due
        // before the end also fires in this advance.
        while (!pending_.empty() && pending_.begin()->first <= end) {
            auto node = pending_.extract(pending_.begin());
            now_ = quorla::Date{node.key()};
            node.mapped()();
        }
        now_ = quorla::Date{end};
    }
    std::vector<double> delays;

private:
    quorla::Date now_;
    std::multimap<double, std::function<void()>> pending_;
};

} // namespace orvanel::test
