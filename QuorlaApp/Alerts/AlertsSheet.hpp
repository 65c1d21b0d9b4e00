#pragma once

#include <QDialog>

#include <memory>

namespace quorla {
class ZervClient;
}

namespace orvanel {

// The alerts window, shown as a sheet of the main window. It talks to the backend through the
// application's one client; until the alerts views arrive it is an empty sheet the user dismisses.
class AlertsSheet : public QDialog {
    Q_OBJECT
public:
    explicit AlertsSheet(std::shared_ptr<quorla::ZervClient> client, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<quorla::ZervClient> client_;
};

} // namespace orvanel
