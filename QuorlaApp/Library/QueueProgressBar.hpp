#pragma once

#include <QProgressBar>

namespace orvanel {

class AppModel;

// The download queue's thin progress bar: completed downloads against the queue's total, at least 1.
class QueueProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit QueueProgressBar(QWidget* parent = nullptr);
    void follow(const AppModel& model);
};

} // namespace orvanel
