/*
 * Chains single sleeps on the task timer. Each sleep captures the generation current when it was
 * scheduled and a weak pointer to the counter, and does nothing once the counter has moved on or
 * the task is gone.
 */
#include "Widgets/RepeatingTask.hpp"

namespace orvanel {

void RepeatingTask::start(double intervalSeconds, std::function<void()> step, bool stepFirst) {
    // Bumps the generation first, so sleeps left from an earlier start are dropped.
    stop();
    interval_ = intervalSeconds;
    step_ = std::move(step);
    running_ = true;
    if (stepFirst) step_();
    schedule();
}

void RepeatingTask::stop() {
    ++*generation_;
    running_ = false;
}

void RepeatingTask::schedule() {
    std::weak_ptr<std::uint64_t> generation = generation_;
    timer_->after(interval_, [this, generation, expected = *generation_] {
        if (const auto current = generation.lock(); !current || *current != expected) return;
        // Runs a copy, so the call survives a step that restarts the task, which replaces step_,
        // or destroys it.
        const auto step = step_;
        step();
        // The step may have stopped, restarted or destroyed the task.
        const auto after = generation.lock();
        if (after && *after == expected) schedule();
    });
}

} // namespace orvanel
