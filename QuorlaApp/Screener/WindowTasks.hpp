#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Support/Date.hpp"
#include <functional>
#include <memory>
#endif


#include "Widgets/TaskTimer.hpp"

#include <QObject>


namespace quorla {
class ZervClient;
}

namespace orvanel {

class AppModel;

// One asynchronous step of a loop: it calls `done` when it has finished.
using LoopStep = std::function<void(std::function<void()> done)>;

// The main window's two loops (shared-history sync, then quotes every 300 s) and the single sync
// starts on activation and wake. They run while the window content is shown.
class WindowTasks : public QObject {
    Q_OBJECT
public:
    static constexpr double quoteInterval = 300;

    WindowTasks(std::shared_ptr<TaskTimer> timer, LoopStep sync, LoopStep refreshQuotes, QObject* parent = nullptr);
    ~WindowTasks() override;

    void start();
    // Ends both loops; a sync in flight runs to its end but the loop does not go on.
    void stop();
    bool running() const { return running_; }

    // One sync nobody waits for (activation, wake, the menu, the header).
    void startSingleSync();

    // Follows application activation, and wake-up through logind when a system bus exists.
    void watchActivationAndWake();

public slots:
    void prepareForSleep(bool goingToSleep);

private:
    void syncPass(std::uint64_t generation);
    void quotePass(std::uint64_t generation);

    std::shared_ptr<TaskTimer> timer_;
    LoopStep sync_;
    LoopStep refreshQuotes_;
    bool running_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The model's sync as a loop step: done once the sync this call started has ended, or at once when one
// was already running.
LoopStep modelSyncStep(AppModel& model, std::shared_ptr<quorla::ZervClient> client);
// The model's quote refresh as a loop step; the store spaces its own requests.
LoopStep modelQuoteStep(AppModel& model, std::shared_ptr<quorla::ZervClient> client);

} // namespace orvanel
