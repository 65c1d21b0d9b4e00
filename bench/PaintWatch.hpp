#pragma once

// What the application benchmarks share: a watch on the interface thread's paints.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>

namespace orvanel::bench {

// Notes when the interface thread delivers a paint to any widget.
class PaintWatch : public QObject {
public:
    PaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints_;
        return false;
    }

    // Runs the event loop until nothing has been painted for `quietMilliseconds` (longer than any gap
    // between the queued refreshes of one change and their paints) and `done` holds; returns when the last
    // paint call ended, on `clock`. It waits for events rather than polling, so the interface thread's
    // own time is the screen's.
    qint64 settle(const QElapsedTimer& clock, const std::function<bool()>& done = {}, qint64 quietMilliseconds = 60) {
        qint64 lastPaintEnd = clock.nsecsElapsed();
        QElapsedTimer quiet;
        quiet.start();
        QTimer wake;
        wake.start(static_cast<int>(quietMilliseconds / 4));
        while (quiet.elapsed() < quietMilliseconds || (done && !done())) {
            const int before = paints_;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (paints_ != before) {
                lastPaintEnd = clock.nsecsElapsed();
                quiet.restart();
            }
        }
        return lastPaintEnd;
    }

private:
    int paints_ = 0;
};

} // namespace orvanel::bench
