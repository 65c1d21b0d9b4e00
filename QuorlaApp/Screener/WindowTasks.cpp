/*
 * Runs two self-rescheduling loops, sync and quote refresh, through injected steps and a shared
 * timer. A pass calls its step and schedules the next pass only after the step calls done. Sync
 * waits the delay DataFreshness gives for the current time, and quotes wait quoteInterval. start()
 * and stop() bump a generation that every pending callback checks, so callbacks from a stopped
 * loop end quietly. A shared alive flag, cleared by the destructor, keeps late callbacks off a
 * destroyed object. One-off syncs on activation or wake reuse the sync step without starting a
 * loop.
 */
#include "Screener/WindowTasks.hpp"

#include "Models/AppModel.hpp"
#include "Models/MarketQuoteStore.hpp"

#include "Store/DataFreshness.hpp"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace orvanel {

WindowTasks::WindowTasks(std::shared_ptr<TaskTimer> timer, LoopStep sync, LoopStep refreshQuotes, QObject* parent)
    : QObject(parent), timer_(std::move(timer)), sync_(std::move(sync)), refreshQuotes_(std::move(refreshQuotes)) {}

// Callbacks hold their own copy of alive_, so they can still read this flag after the object is
// gone.
WindowTasks::~WindowTasks() { *alive_ = false; }

void WindowTasks::start() {
    // A second start() while running does not start a second pair of loops.
    if (running_) return;
    running_ = true;
    // Both loops share the new generation, which is higher than anything an older callback holds.
    const auto generation = ++generation_;
    syncPass(generation);
    quotePass(generation);
}

void WindowTasks::stop() {
    running_ = false;
    ++generation_; // pending sleeps and steps of the old loops find a newer generation and end
}

void WindowTasks::syncPass(std::uint64_t generation) {
    if (!running_ || generation != generation_) return;
    sync_([this, alive = alive_, generation] {
        // Checked again because stop() or destruction may happen while the step is in flight.
        // *alive is read first so members are touched only on a live object.
        if (!*alive || !running_ || generation != generation_) return;
        const double delay = quorla::DataFreshness::refreshDelay(timer_->now());
        timer_->after(delay, [this, alive, generation] {
            // Only liveness is checked here; syncPass checks running_ and the generation itself.
            if (*alive) syncPass(generation);
        });
    });
}

void WindowTasks::quotePass(std::uint64_t generation) {
    if (!running_ || generation != generation_) return;
    refreshQuotes_([this, alive = alive_, generation] {
        if (!*alive || !running_ || generation != generation_) return;
        timer_->after(quoteInterval, [this, alive, generation] {
            if (*alive) quotePass(generation);
        });
    });
}

void WindowTasks::startSingleSync() {
    // done does nothing, so no pass is scheduled and the loops are left as they are.
    sync_([] {});
}

void WindowTasks::prepareForSleep(bool goingToSleep) {
    // Only the wake side (false) triggers a sync.
    if (!goingToSleep) startSingleSync();
}

void WindowTasks::watchActivationAndWake() {
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) startSingleSync();
        });
    auto bus = QDBusConnection::systemBus();
    // Without a system bus, only activation is followed. The string-based connect needs
    // prepareForSleep to be a slot.
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
}

LoopStep modelSyncStep(AppModel& model, std::shared_ptr<quorla::ZervClient> client) {
    return [&model, client](std::function<void()> done) {
        // Reads the flag before the call, so a sync that was already running counts as not started
        // by this step.
        const bool alreadyRunning = model.sharedSyncing();
        model.syncSharedData(client);
        if (alreadyRunning || !model.sharedSyncing()) return done();
        // The connection is held in a shared_ptr so the handler can disconnect itself before
        // calling done; the model must outlive it.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&model, &AppModel::changed, &model,
                                       [&model, connection, done](AppModel::Property property) {
                                           if (property != AppModel::Property::sharedSyncing || model.sharedSyncing())
                                               return;
                                           QObject::disconnect(*connection);
                                           done();
                                       });
    };
}

LoopStep modelQuoteStep(AppModel& model, std::shared_ptr<quorla::ZervClient> client) {
    return [&model, client](std::function<void()> done) {
        // done follows as soon as refresh returns, without waiting for any quote request.
        model.quotes().refresh(client);
        done();
    };
}

} // namespace orvanel
