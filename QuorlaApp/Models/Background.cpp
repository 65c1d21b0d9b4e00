#include "Models/Background.hpp"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <utility>

namespace orvanel {
namespace {

std::atomic<int> unawaitedJobs{0};

// Never deleted, so never joined; its idle threads stay (no expiry), so none is ending while the process
// tears down.
QThreadPool* poolOfItsOwn(int maximumThreads) {
    auto* created = new QThreadPool;
    created->setExpiryTimeout(-1);
    created->setMaxThreadCount(maximumThreads);
    return created;
}

// Its jobs mostly wait, so it has threads enough for every request the window can have in flight at once.
QThreadPool& waitingPool() {
    static QThreadPool* pool = poolOfItsOwn(16);
    return *pool;
}

QThreadPool& keptPool() {
    static QThreadPool* pool = poolOfItsOwn(QThread::idealThreadCount());
    return *pool;
}

QThreadPool& unawaitedPool() {
    static QThreadPool* pool = poolOfItsOwn(QThread::idealThreadCount());
    return *pool;
}

} // namespace

QThreadPool& computingThreads() {
    static QThreadPool* pool = poolOfItsOwn(QThread::idealThreadCount());
    return *pool;
}

void startBackgroundJob(BackgroundPool pool, std::function<void()> job) {
    switch (pool) {
    case BackgroundPool::computing:
        computingThreads().start(std::move(job));
        return;
    case BackgroundPool::waiting:
        waitingPool().start(std::move(job));
        return;
    case BackgroundPool::kept:
        keptPool().start(std::move(job));
        return;
    case BackgroundPool::unawaited:
        unawaitedJobs.fetch_add(1);
        unawaitedPool().start([job = std::move(job)]() mutable {
            // The job and all it holds are gone before it counts as ended.
            std::exchange(job, nullptr)();
            unawaitedJobs.fetch_sub(1);
        });
        return;
    }
}

void finishKeptBackgroundWork() { keptPool().waitForDone(); }

bool finishBackgroundWork(std::chrono::milliseconds bound) {
    finishKeptBackgroundWork();
    const QDeadlineTimer deadline(bound);
    const auto left = [&deadline] { return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)); };
    const bool computingEnded = computingThreads().waitForDone(left());
    const bool waitingEnded = waitingPool().waitForDone(left());
    return computingEnded && waitingEnded && unawaitedJobs.load() == 0;
}

} // namespace orvanel
