#pragma once

#include "Widgets/TaskTimer.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace orvanel {

// A screen's loop: a step every so many seconds on the task timer while the screen shows. Stopping or
// restarting it drops the sleeps already scheduled, and none fires after the owner is gone.
class RepeatingTask {
public:
    explicit RepeatingTask(std::shared_ptr<TaskTimer> timer) : timer_(std::move(timer)) {}
    ~RepeatingTask() { stop(); }
    RepeatingTask(const RepeatingTask&) = delete;
    RepeatingTask& operator=(const RepeatingTask&) = delete;

    // Starts afresh: the step runs at once when `stepFirst`, then after every interval.
    void start(double intervalSeconds, std::function<void()> step, bool stepFirst);
    void stop();
    bool running() const { return running_; }

private:
    void schedule();

    std::shared_ptr<TaskTimer> timer_;
    double interval_ = 0;
    std::function<void()> step_;
    bool running_ = false;
    // Bumped by every start and stop; a sleep of an earlier generation does nothing when it ends.
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

} // namespace orvanel
