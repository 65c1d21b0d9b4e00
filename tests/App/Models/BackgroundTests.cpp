#include "Models/Background.hpp"

#include "ModelTestSupport.hpp"

#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <stdexcept>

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
    runInBackground(&context, []() -> int { throw std::runtime_error("disk full"); },
                    [&](Outcome<int>& outcome) { failure = describe(outcome.error()); });
    ASSERT_TRUE(test::waitUntil([&] { return value && !failure.empty(); }));
    EXPECT_EQ(*value, 42);
    EXPECT_EQ(failure, "disk full");
    EXPECT_EQ(heardOn, QCoreApplication::instance()->thread());

    // A context destroyed while its work runs hears nothing of it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool heard = false;
    {
        QObject gone;
        runInBackground(&gone, [released] {
            released.wait();
            return 1;
        }, [&](Outcome<int>&) { heard = true; });
    }
    release.set_value();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}

} // namespace
} // namespace orvanel
