#pragma once

#include <QWidget>

namespace orvanel {

class AppModel;

// Two segments, "Linear" and "Log", bound to the model's chart scale.
class ScalePicker : public QWidget {
    Q_OBJECT

public:
    explicit ScalePicker(AppModel& model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppModel& model_;
};

} // namespace orvanel
