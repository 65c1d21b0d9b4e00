#include "Models/Background.hpp"

#include <atomic>
#include <utility>

namespace orvanel {
namespace {

std::atomic<int> unawaitedJobs{0};

// Never deleted, so never joined; its idle threads stay (no expiry), so none is ending while the process
// tears down.
QThreadPool& unawaitedPool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setExpiryTimeout(-1);
        return created;
    }();
    return *pool;
}

} // namespace

void startBackgroundJob(BackgroundPool pool, std::function<void()> job) {
    if (pool == BackgroundPool::shared) {
        QThreadPool::globalInstance()->start(std::move(job));
        return;
    }
    unawaitedJobs.fetch_add(1);
    unawaitedPool().start([job = std::move(job)]() mutable {
        // The job and all it holds are gone before it counts as ended.
        std::exchange(job, nullptr)();
        unawaitedJobs.fetch_sub(1);
    });
}

bool finishBackgroundWork(std::chrono::milliseconds bound) {
    const bool sharedEnded = QThreadPool::globalInstance()->waitForDone(static_cast<int>(bound.count()));
    return sharedEnded && unawaitedJobs.load() == 0;
}

} // namespace orvanel
