#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace orvanel {

class AppUpdater;

// The settings window: the two automatic-update toggles, a note and "Check for Updates…".
class SoftwareUpdateSettings : public QWidget {
    Q_OBJECT
public:
    explicit SoftwareUpdateSettings(AppUpdater& updater, QWidget* parent = nullptr);

    QCheckBox* automaticChecksToggle() const { return checks_; }
    QCheckBox* automaticInstallsToggle() const { return installs_; }
    QPushButton* checkButton() const { return checkButton_; }

protected:
    // Escape closes the window, as it does a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    AppUpdater& updater_;
    QCheckBox* checks_;
    QCheckBox* installs_;
    QPushButton* checkButton_;
};

} // namespace orvanel
