#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace orvanel {

// Where the pointer hovers over a widget, in the widget's own coordinates. Hovering ends when the pointer
// leaves, and also when the widget or any widget holding it moves or hides: a pane scrolled under a still
// pointer has moved the chart away from it, so an old position would point at the wrong place.
class PointerHover : public QObject {
public:
    // `changed` runs after every change of the point.
    PointerHover(QWidget& target, std::function<void()> changed);

    const std::optional<QPointF>& point() const { return point_; }
    void set(std::optional<QPointF> point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();

    QWidget& target_;
    std::function<void()> changed_;
    std::optional<QPointF> point_;
    std::vector<QPointer<QWidget>> ancestors_;
};

} // namespace orvanel
