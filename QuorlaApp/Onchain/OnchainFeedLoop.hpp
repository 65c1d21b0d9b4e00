#pragma once

#include "Models/OnchainModel.hpp"
#include "Widgets/TaskTimer.hpp"

#include <memory>
#include <stop_token>

namespace orvanel {

// While the screen shows: loads the feed at once, then 300 s after each load ends, failed or not.
// Stopping cancels the load in flight and the pending sleep.
class OnchainFeedLoop {
public:
    static constexpr double kInterval = 300;

    OnchainFeedLoop(OnchainModel& model, OnchainFeedFetcher fetch, std::shared_ptr<TaskTimer> timer);
    ~OnchainFeedLoop();
    OnchainFeedLoop(const OnchainFeedLoop&) = delete;
    OnchainFeedLoop& operator=(const OnchainFeedLoop&) = delete;

    void start();
    void stop();

private:
    struct Run {
        std::stop_source stop;
    };
    void pass(std::shared_ptr<Run> run);

    OnchainModel& model_;
    OnchainFeedFetcher fetch_;
    std::shared_ptr<TaskTimer> timer_;
    std::shared_ptr<Run> run_;
};

} // namespace orvanel
