/*
 * Shows the update preferences as two check boxes, a note and a manual-check button, all wired to
 * an AppUpdater. Clicks go to the updater's controller. The window shows state only through
 * refresh, which runs once at construction and again on each changed signal from the updater, so a
 * toggle reflects what the updater reports rather than the click itself.
 */
#include "Shell/SoftwareUpdateSettings.hpp"

#include "Shell/AppUpdater.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/UiFont.hpp"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanel {

SoftwareUpdateSettings::SoftwareUpdateSettings(AppUpdater& updater, QWidget* parent)
    : QWidget(parent), updater_(updater) {
    setWindowTitle("Settings");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    setFixedWidth(430);

    checks_ = new QCheckBox("Automatically check for updates", this);
    installs_ = new QCheckBox("Automatically download and install updates", this);
    auto* note = new QLabel("Orvanel checks daily while running. Downloaded updates can install when you quit. "
                            "You can check manually at any time.",
                            this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(uiFont(12));
    // Draws the note in the palette's placeholder-text colour rather than the normal text colour.
    note->setForegroundRole(QPalette::PlaceholderText);
    checkButton_ = new QPushButton("Check for Updates\u2026", this);

    layout->addWidget(checks_);
    layout->addWidget(installs_);
    layout->addWidget(note);
    layout->addWidget(checkButton_, 0, Qt::AlignLeft);

    // The toggles write the controller's settings; they show what it then reports.
    connect(checks_, &QCheckBox::clicked, this,
            [this](bool on) { updater_.controller().setAutomaticallyChecksForUpdates(on); });
    connect(installs_, &QCheckBox::clicked, this,
            [this](bool on) { updater_.controller().setAutomaticallyDownloadsUpdates(on); });
    connect(checkButton_, &QPushButton::clicked, this, [this] { updater_.controller().checkForUpdates(); });
    connect(&updater_, &AppUpdater::changed, this, &SoftwareUpdateSettings::refresh);
    refresh();
}

void SoftwareUpdateSettings::refresh() {
    checks_->setChecked(updater_.automaticallyChecks());
    installs_->setChecked(updater_.automaticallyInstalls());
    // Installing automatically can be changed only while automatic checks are on.
    installs_->setEnabled(updater_.automaticallyChecks());
    checkButton_->setEnabled(updater_.canCheckForUpdates());
}

void SoftwareUpdateSettings::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes the window; Escape with any modifier, and every other key, go to
    // the default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvanel
