/*
 * Follows the pointer over one widget through an event filter installed on the widget and on each
 * ancestor up to its window. Moves and leaves on the target set or clear the point; a move or hide
 * of the target or of any watched ancestor clears it; a reparent clears it and rebuilds the
 * ancestor chain. set reports only real changes through the callback.
 */
#include "Widgets/PointerHover.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace orvanel {

PointerHover::PointerHover(QWidget& target, std::function<void()> changed)
    : QObject(&target), target_(target), changed_(std::move(changed)) {
    // Mouse tracking makes moves arrive without a button held.
    target_.setMouseTracking(true);
    target_.installEventFilter(this);
    watchAncestors();
}

void PointerHover::set(std::optional<QPointF> point) {
    // An equal point skips the callback, so repeated clears or moves to the same spot cause no
    // repaint.
    if (point == point_) return;
    point_ = point;
    changed_();
}

void PointerHover::watchAncestors() {
    // A deleted ancestor leaves a null QPointer here, hence the check.
    for (const auto& ancestor : ancestors_)
        if (ancestor) ancestor->removeEventFilter(this);
    ancestors_.clear();
    for (QWidget* ancestor = target_.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        ancestors_.emplace_back(ancestor);
        // The window itself is watched, but nothing above it.
        if (ancestor->isWindow()) break;
    }
}

bool PointerHover::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        if (watched == &target_) set(static_cast<QMouseEvent*>(event)->position());
        break;
    case QEvent::Leave:
        if (watched == &target_) set(std::nullopt);
        break;
    case QEvent::Move:
    case QEvent::Hide:
        set(std::nullopt);
        break;
    case QEvent::ParentChange:
        set(std::nullopt);
        watchAncestors();
        break;
    default: break;
    }
    // Returning false lets every event go on to its widget; the filter only observes.
    return false;
}

} // namespace orvanel
