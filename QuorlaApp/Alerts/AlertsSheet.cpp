/*
 * Hosts an AlertsView over its own AlertsModel as a fixed-size dialog and keeps the status current
 * by reloading when shown, when the application becomes active and on a single-shot poll. The poll
 * is re-armed only by the end of an operation or by a poll that found nothing to do, while the
 * dialog is visible. Escape and Done go through the view, which asks before discarding unsaved
 * changes, and a close request is ignored while the model is dirty.
 */
#include "Alerts/AlertsSheet.hpp"

#include "Alerts/AlertsView.hpp"

#include "Acquisition/ZervClient.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace orvanel {

AlertsSheet::AlertsSheet(std::shared_ptr<quorla::ZervClient> client, AlertsModel::OpenURL openURL,
                         std::shared_ptr<SecretStore> keyring, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Alerts"));
    alerts_ = new AlertsModel(alertsBackend(std::move(client), std::make_shared<AlertsDeviceKey>(std::move(keyring))),
                              std::move(openURL), AlertsModel::Clock::now, this);
    // The view dismisses through QDialog::done directly, not through reject(), which would send
    // the request back to the view.
    view_ = new AlertsView(*alerts_, [this] { QDialog::done(QDialog::Rejected); }, {}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFixedSize(AlertsView::kSize);

    // The poll sleeps from the end of each operation, so reloads never overlap and never bunch up.
    poll_.setSingleShot(true);
    poll_.setInterval(kPollInterval);
    connect(&poll_, &QTimer::timeout, this, &AlertsSheet::poll);
    connect(alerts_, &AlertsModel::operationFinished, this, [this] {
        // A hidden dialog does not re-arm the timer, so polling stops once it is hidden.
        if (isVisible()) poll_.start();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) alerts_->refresh();
    });
}

void AlertsSheet::poll() {
    // With no pending link, or while an operation runs, the timer is simply re-armed for another
    // interval.
    if (alerts_->pendingUntil() && !alerts_->busy()) alerts_->refresh(); // its end starts the next sleep
    else poll_.start();
}

void AlertsSheet::reject() { view_->done(); }

void AlertsSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    alerts_->refresh();
}

void AlertsSheet::closeEvent(QCloseEvent* event) {
    if (alerts_->dirty()) {
        // Ignored while dirty, so only the view's discard path can close the sheet then.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace orvanel
