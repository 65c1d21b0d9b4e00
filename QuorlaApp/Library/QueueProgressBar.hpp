#pragma once

#include <QProgressBar>

namespace orvanel {

class AppModel;

// The download queue's thin progress bar: completed downloads against the queue's total, at least 1. When
// every finished instrument failed, the bar is drawn in the failure colour: a full bar is no success then.
class QueueProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit QueueProgressBar(QWidget* parent = nullptr);
    void follow(const AppModel& model);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool failed_ = false;
};

} // namespace orvanel
