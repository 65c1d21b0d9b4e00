#pragma once

#include "Shell/UpdateFeed.hpp"

#include "Support/HttpClient.hpp"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <stop_token>
#include <string>

namespace orvanel {

// The software-update service of this platform: it reads a configured feed over HTTPS and offers the
// download page of a newer version. It never downloads or runs anything. Without a feed address there are
// no automatic checks, and a check the user asks for fails at once with the reason. The two automatic
// settings persist in QSettings under the group "SoftwareUpdate".
class UpdateController : public QObject {
    Q_OBJECT
public:
    struct Configuration {
        std::string feedAddress; // empty: no feed configured
        std::string currentVersion;
        std::shared_ptr<quorla::HttpClient> http;
    };

    static constexpr int kAutomaticCheckSeconds = 24 * 60 * 60;

    explicit UpdateController(Configuration configuration, QObject* parent = nullptr);
    ~UpdateController() override;

    bool canCheckForUpdates() const { return started_ && !checking_; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool value);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool value);
    bool hasFeed() const { return !configuration_.feedAddress.empty(); }

    // Begins automatic checks (when enabled) and lets user-initiated checks start.
    void startUpdater();
    // A check the user asked for; its outcome is always reported.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged(bool value);
    void automaticallyChecksForUpdatesChanged(bool value);
    void automaticallyDownloadsUpdatesChanged(bool value);
    // An automatic check reports only a newer version; a user-initiated one reports every outcome.
    void updateFound(const orvanel::UpdateOffer& offer, bool userInitiated);
    void noUpdateFound();
    void checkFailed(const QString& message, bool userInitiated);
    // A choice of the user's that holds only until the application quits: its settings could not be written.
    void settingNotSaved(const QString& message);

private:
    void check(bool userInitiated);
    void automaticCheckIfDue();
    void setChecking(bool checking);

    Configuration configuration_;
    bool started_ = false;
    bool checking_ = false;
    QTimer automaticTimer_;
    // Stops the check in flight when the controller goes.
    std::stop_source stop_;
};

} // namespace orvanel
