#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace orvanel {

// The model announces a change before it drops its cached list, so views redraw from the event loop,
// once for any burst of changes.
class CoalescedRefresh {
public:
    CoalescedRefresh(QObject* owner, std::function<void()> refresh)
        : owner_(owner), refresh_(std::move(refresh)), pending_(std::make_shared<bool>(false)) {}

    void operator()() const {
        if (*pending_) return;
        *pending_ = true;
        QMetaObject::invokeMethod(
            owner_,
            [pending = pending_, refresh = refresh_] {
                *pending = false;
                refresh();
            },
            Qt::QueuedConnection);
    }

private:
    QObject* owner_;
    std::function<void()> refresh_;
    std::shared_ptr<bool> pending_;
};

} // namespace orvanel
