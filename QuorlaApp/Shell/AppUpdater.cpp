/*
 * Wraps an update controller. The constructor copies three of the controller's boolean settings
 * into members, connects the controller's change signals to keep them current, and only then
 * starts the controller. Every write goes through assign(), which emits changed().
 * presentUpdateOutcomes() works on its own: it connects the controller's outcome signals to
 * message boxes shown over the active window, and each box deletes itself on close.
 */
#include "Shell/AppUpdater.hpp"

#include "Store/ProductConfiguration.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace orvanel {

AppUpdater::AppUpdater(UpdateController::Configuration configuration, QObject* parent) : QObject(parent) {
    controller_ = std::make_unique<UpdateController>(std::move(configuration));
    // Observe with the current values first, then start, so every change from the first one is seen.
    assign(canCheckForUpdates_, controller_->canCheckForUpdates());
    assign(automaticallyChecks_, controller_->automaticallyChecksForUpdates());
    assign(automaticallyInstalls_, controller_->automaticallyDownloadsUpdates());
    connect(controller_.get(), &UpdateController::canCheckForUpdatesChanged, this,
            [this](bool value) { assign(canCheckForUpdates_, value); });
    connect(controller_.get(), &UpdateController::automaticallyChecksForUpdatesChanged, this,
            [this](bool value) { assign(automaticallyChecks_, value); });
    connect(controller_.get(), &UpdateController::automaticallyDownloadsUpdatesChanged, this,
            [this](bool value) { assign(automaticallyInstalls_, value); });
    controller_->startUpdater();
}

// changed() is emitted even when the value is unchanged. One signal covers all three settings, so
// listeners reread the getters.
void AppUpdater::assign(bool& member, bool value) {
    member = value;
    emit changed();
}

namespace {

// Over the window the user is in (the settings window when its button asked), else the main window.
QMessageBox* prompt(QWidget* window, const QString& text, const QString& detail) {
    // Falls back to the given window when no application window is active.
    QWidget* active = QApplication::activeWindow();
    auto* box = new QMessageBox(active ? active : window);
    // The box deletes itself when closed, so callers need not keep it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QString::fromUtf8(quorla::ProductConfiguration::displayName.data(),
                                          static_cast<int>(quorla::ProductConfiguration::displayName.size())));
    // Plain text, so a controller message is shown literally rather than read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setInformativeText(detail);
    return box;
}

} // namespace

void presentUpdateOutcomes(UpdateController& controller, QWidget* window) {
    // The second argument is unused, so an offer is shown whether or not the user asked for the
    // check.
    QObject::connect(&controller, &UpdateController::updateFound, window, [window](const UpdateOffer& offer, bool) {
        auto* box = prompt(window, "A new version of Orvanel is available.",
                           QString("Orvanel %1 can be downloaded from its web page.")
                               .arg(QString::fromStdString(offer.version)));
        auto* open = box->addButton("Open Download Page", QMessageBox::AcceptRole);
        box->addButton("Later", QMessageBox::RejectRole);
        const QUrl page(QString::fromStdString(offer.downloadPage));
        // There is no context object; the connection lasts as long as the button, which is
        // destroyed with the box.
        QObject::connect(open, &QPushButton::clicked, [page] { QDesktopServices::openUrl(page); });
        // open() shows the box window-modal and returns at once.
        box->open();
    });
    QObject::connect(&controller, &UpdateController::noUpdateFound, window, [window] {
        auto* box = prompt(window, "You\u2019re up to date.", "This is the newest version of Orvanel.");
        box->addButton(QMessageBox::Ok);
        box->open();
    });
    QObject::connect(&controller, &UpdateController::checkFailed, window,
                     [window](const QString& message, bool userInitiated) {
                         // Failures of checks the user did not ask for are dropped silently.
                         if (!userInitiated) return;
                         auto* box = prompt(window, "The update check did not complete.", message);
                         box->addButton(QMessageBox::Ok);
                         box->open();
                     });
    // The controller's message is the main text, with no detail.
    QObject::connect(&controller, &UpdateController::settingNotSaved, window, [window](const QString& message) {
        auto* box = prompt(window, message, {});
        box->addButton(QMessageBox::Ok);
        box->open();
    });
}

} // namespace orvanel
