#pragma once

#include "Models/AlertsModel.hpp"

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <memory>

namespace quorla {
class ZervClient;
}

namespace orvanel {

class AlertsView;
class SecretStore;

// The alerts window, shown as a sheet of the main window. It owns its model, so nothing of an
// earlier opening survives a close; it reloads the status when shown, when the application becomes
// active, and every 5 s (from the end of the last reload) while a Telegram link is pending.
// While there are unsaved changes only Done's discard dialog closes it.
class AlertsSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{5000};

    AlertsSheet(std::shared_ptr<quorla::ZervClient> client, AlertsModel::OpenURL openURL,
                std::shared_ptr<SecretStore> keyring, QWidget* parent = nullptr);

    AlertsModel& alerts() const { return *alerts_; }
    AlertsView& view() const { return *view_; }

    // Escape: Done.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void poll();

    AlertsModel* alerts_ = nullptr;
    AlertsView* view_ = nullptr;
    QTimer poll_;
};

} // namespace orvanel
