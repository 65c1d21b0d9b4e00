/*
 * Spins a nested event loop in short timed slices so queued work on this thread keeps running
 * while the caller polls its condition.
 */
#include "Models/RunLoop.hpp"

#include <QEventLoop>
#include <QTimer>

namespace orvanel::RunLoop {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds step,
               std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(step, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Checked again after the deadline, so a condition met during the last slice still counts.
    return condition();
}

} // namespace orvanel::RunLoop
