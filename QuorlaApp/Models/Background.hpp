#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

namespace orvanel {

// What a background job gave back: its value, or the exception it threw.
template <class T>
struct Outcome {
    std::variant<T, std::exception_ptr> value;
    bool ok() const { return value.index() == 0; }
    T& get() { return std::get<0>(value); }
    std::exception_ptr error() const { return ok() ? nullptr : std::get<1>(value); }
};

// The user-facing text of a caught exception.
std::string describe(std::exception_ptr error);

// Where a background job runs; every pool has threads of the program's own. Qt's own drawing splits large fills
// across Qt's shared pool and waits for them, so no job of the program runs there: a job there could freeze the
// window on a machine with few cores. The computing pool computes (screening, scans, parsing, charts), on as many
// threads as the machine has cores. A job that waits on the network or on another process (its lock on a file or
// on the database, or a lock of this process that a job waiting on one holds) runs on the waiting pool, so that
// the computing jobs do not queue behind it. Jobs of both stop when asked, end soon anyway, or may be cut short
// at the end of the process, so quitting waits a moment for them. A kept job writes what the user asked to keep
// (a backup, an imported history being saved): quitting waits for it however long it takes, so it runs on
// threads of its own, where a long one holds up no other job. An unawaited job may never end (a call that cannot
// be interrupted) and runs on threads of its own that nothing waits for.
enum class BackgroundPool { computing, waiting, kept, unawaited };

void startBackgroundJob(BackgroundPool pool, std::function<void()> job);

// Waits for every kept job, however long it takes.
void finishKeptBackgroundWork();

// Waits for every kept job, then up to `bound` for the jobs of the computing and the waiting pool. True when
// no job of any pool still runs: only then may the process take down what jobs use (the fonts charts are
// drawn with, the HTTP and D-Bus libraries).
bool finishBackgroundWork(std::chrono::milliseconds bound);

// The computing pool's threads, as many as the machine has cores: a test sets fewer, as on a smaller machine,
// or waits for the jobs there.
QThreadPool& computingThreads();

// Runs work on a pool and hands its outcome to done on context's thread,
// unless context has been destroyed by then.
// The outcome goes to a relay object that only its own delivery removes: context itself may die on its
// thread at any moment, so the worker never touches it, and the guard is read on context's thread alone.
template <class Work, class Done>
void runInBackground(QObject* context, Work work, Done done, BackgroundPool pool = BackgroundPool::computing) {
    using T = std::invoke_result_t<Work>;
    QPointer<QObject> guard(context);
    auto* relay = new QObject;
    relay->moveToThread(context->thread());
    startBackgroundJob(pool, [guard, relay, work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = std::make_shared<Outcome<T>>();
        try {
            outcome->value.template emplace<0>(work());
        } catch (...) {
            outcome->value.template emplace<1>(std::current_exception());
        }
        QMetaObject::invokeMethod(
            relay,
            [guard, relay, outcome, done = std::move(done)]() mutable {
                relay->deleteLater();
                if (guard) done(*outcome);
            },
            Qt::QueuedConnection);
    });
}

} // namespace orvanel
