#pragma once

#include <QWidget>

namespace orvanel {

class AppModel;

// Two segments, "Linear" and "Log", bound to the model's chart scale. Tab reaches it; the arrow keys
// choose a segment and Space switches to the other.
class ScalePicker : public QWidget {
    Q_OBJECT

public:
    explicit ScalePicker(AppModel& model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppModel& model_;
};

} // namespace orvanel
