/*
 * Checks that runInBackground runs a job off the interface thread and hands its outcome back on
 * it. A value or a thrown error both arrive through the Outcome passed to the callback. The
 * callback is dropped when its context object is gone before the job ends. Each BackgroundPool
 * also runs its jobs outside Qt's global pool.
 */
#include "Models/Background.hpp"

#include "ModelTestSupport.hpp"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvanel {
namespace {

TEST(RunInBackground, HandsTheOutcomeToTheInterfaceThreadOnlyWhileTheContextLives) {
    test::application();
    QObject context;
    std::optional<int> value;
    std::string failure;
    QThread* heardOn = nullptr;
    runInBackground(&context, [] { return 42; }, [&](Outcome<int>& outcome) {
        value = outcome.get();
        heardOn = QThread::currentThread();
    });
    // A throwing job reaches the callback as an error, whose describe text is the exception's
    // message.
    runInBackground(&context, []() -> int { throw std::runtime_error("disk full"); },
                    [&](Outcome<int>& outcome) { failure = describe(outcome.error()); });
    ASSERT_TRUE(test::waitUntil([&] { return value && !failure.empty(); }));
    EXPECT_EQ(*value, 42);
    EXPECT_EQ(failure, "disk full");
    EXPECT_EQ(heardOn, QCoreApplication::instance()->thread());

    // A context destroyed while its work runs hears nothing of it.
    std::promise<void> release;
    // Shared, so the job's copy can block on it until the context is already destroyed.
    std::shared_future<void> released = release.get_future().share();
    bool heard = false;
    {
        QObject gone;
        runInBackground(&gone, [released] {
            released.wait();
            return 1;
        }, [&](Outcome<int>&) { heard = true; });
    }
    // Released only after the scope closes, so the job finishes after its context died.
    release.set_value();
    // Lets the job end, then delivers anything queued; nothing must arrive.
    computingThreads().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}

// Qt's drawing splits large fills across Qt's own pool and waits for them: no job of the program may hold a
// thread there.
TEST(RunInBackground, LeavesQtsOwnPoolToItsDrawing) {
    test::application();
    QObject context;
    // One slot per pool, left empty until that pool's callback runs.
    std::vector<std::optional<bool>> onQtsPool(4);
    const BackgroundPool pools[] = {BackgroundPool::computing, BackgroundPool::waiting, BackgroundPool::kept,
                                    BackgroundPool::unawaited};
    for (std::size_t i = 0; i < std::size(pools); ++i)
        runInBackground(
            &context, [] { return QThreadPool::globalInstance()->contains(QThread::currentThread()); },
            [&onQtsPool, i](Outcome<bool>& outcome) { onQtsPool[i] = outcome.get(); }, pools[i]);
    ASSERT_TRUE(test::waitUntil([&] { return std::ranges::none_of(onQtsPool, [](const auto& ran) { return !ran; }); }));
    // False in every slot means no pool borrowed a thread from Qt's global pool.
    EXPECT_EQ(onQtsPool, std::vector<std::optional<bool>>(4, false));
}

} // namespace
} // namespace orvanel
