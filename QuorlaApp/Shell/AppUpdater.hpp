#pragma once

#include "Shell/UpdateController.hpp"

#include <QObject>

#include <memory>

class QWidget;

namespace orvanel {

// The application's one software updater: it owns the update controller, starts it, and mirrors three
// of its settings so views can follow them. Only the controller's reports write the mirrors.
class AppUpdater : public QObject {
    Q_OBJECT
public:
    explicit AppUpdater(UpdateController::Configuration configuration, QObject* parent = nullptr);

    UpdateController& controller() { return *controller_; }
    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    bool automaticallyChecks() const { return automaticallyChecks_; }
    bool automaticallyInstalls() const { return automaticallyInstalls_; }

signals:
    void changed();

private:
    void assign(bool& member, bool value);

    bool canCheckForUpdates_ = false;
    bool automaticallyChecks_ = true;
    bool automaticallyInstalls_ = true;
    std::unique_ptr<UpdateController> controller_;
};

// The controller's own prompts: the offer of a newer version with its download page, for a check the user
// asked for, "up to date" or the failure, and a setting that could not be saved.
void presentUpdateOutcomes(UpdateController& controller, QWidget* window);

} // namespace orvanel
