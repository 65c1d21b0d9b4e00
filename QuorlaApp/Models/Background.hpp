#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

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

// Runs work on the shared pool and hands its outcome to done on context's thread,
// unless context has been destroyed by then.
// The outcome goes to a relay object that only its own delivery removes: context itself may die on its
// thread at any moment, so the worker never touches it, and the guard is read on context's thread alone.
template <class Work, class Done>
void runInBackground(QObject* context, Work work, Done done) {
    using T = std::invoke_result_t<Work>;
    QPointer<QObject> guard(context);
    auto* relay = new QObject;
    relay->moveToThread(context->thread());
    QThreadPool::globalInstance()->start([guard, relay, work = std::move(work), done = std::move(done)]() mutable {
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
