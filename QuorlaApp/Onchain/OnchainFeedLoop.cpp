#include "Onchain/OnchainFeedLoop.hpp"

namespace orvanel {

OnchainFeedLoop::OnchainFeedLoop(OnchainModel& model, OnchainFeedFetcher fetch, std::shared_ptr<TaskTimer> timer)
    : model_(model), fetch_(std::move(fetch)), timer_(std::move(timer)) {}

OnchainFeedLoop::~OnchainFeedLoop() { stop(); }

void OnchainFeedLoop::start() {
    if (!fetch_ || run_) return;
    run_ = std::make_shared<Run>();
    pass(run_);
}

void OnchainFeedLoop::stop() {
    if (!run_) return;
    run_->stop.request_stop();
    run_.reset();
}

void OnchainFeedLoop::pass(std::shared_ptr<Run> run) {
    if (run->stop.stop_requested()) return;
    // The callbacks hold the run, not the loop, which may be gone by the time they fire.
    const std::weak_ptr<Run> weak = run;
    model_.load(fetch_, run->stop.get_token(), [this, weak] {
        const auto current = weak.lock();
        if (!current || current->stop.stop_requested()) return;
        timer_->after(kInterval, [this, weak] {
            if (const auto again = weak.lock()) pass(again);
        });
    });
}

} // namespace orvanel
