/*
 * Runs update checks against a configured feed. startUpdater enables checking and schedules
 * automatic checks, which run one minute after start and then hourly but fetch only when a day has
 * passed since the last recorded check. Each check marks the controller busy and records the time,
 * then fetches and parses the feed on a background worker. The callback then clears the busy flag
 * and emits the result signals. The stop source lets a fetch in flight end when the controller is
 * destroyed, and both automatic settings read as true until they are first saved.
 */
#include "Shell/UpdateController.hpp"

#include "Models/Background.hpp"
#include "Shell/SavedSetting.hpp"

#include "Store/DataError.hpp"

#include <QSettings>

namespace orvanel {
namespace {

constexpr const char* kAutomaticChecks = "SoftwareUpdate/automaticallyChecks";
constexpr const char* kAutomaticDownloads = "SoftwareUpdate/automaticallyDownloads";
constexpr const char* kLastCheck = "SoftwareUpdate/lastCheck";
constexpr std::size_t kFeedLimit = 64 * 1024;

} // namespace

UpdateController::UpdateController(Configuration configuration, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)) {
    // Due checks are looked for hourly, so a computer that slept still checks about once a day.
    automaticTimer_.setInterval(60 * 60 * 1000);
    connect(&automaticTimer_, &QTimer::timeout, this, &UpdateController::automaticCheckIfDue);
}

// Signals the stop token that every background fetch captured, so a send still running can give
// up.
UpdateController::~UpdateController() { stop_.request_stop(); }

bool UpdateController::automaticallyChecksForUpdates() const { return QSettings().value(kAutomaticChecks, true).toBool(); }

void UpdateController::setAutomaticallyChecksForUpdates(bool value) {
    // The changed signal fires even when saving failed, so the interface still shows the user's
    // choice for this session.
    if (const auto failure = saveSetting(kAutomaticChecks, value))
        emit settingNotSaved(QString::fromStdString(*failure));
    emit automaticallyChecksForUpdatesChanged(value);
}

bool UpdateController::automaticallyDownloadsUpdates() const {
    return QSettings().value(kAutomaticDownloads, true).toBool();
}

void UpdateController::setAutomaticallyDownloadsUpdates(bool value) {
    if (const auto failure = saveSetting(kAutomaticDownloads, value))
        emit settingNotSaved(QString::fromStdString(*failure));
    emit automaticallyDownloadsUpdatesChanged(value);
}

void UpdateController::startUpdater() {
    // A second call does nothing, so the timer and the first delayed check are set up only once.
    if (started_) return;
    started_ = true;
    // This is emitted before the feed test, so without a feed user checks still become possible
    // and can report that the feed is missing.
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    if (!hasFeed()) return;
    automaticTimer_.start();
    // The first automatic check comes one minute after start instead of waiting for the first
    // hourly tick.
    QTimer::singleShot(60 * 1000, this, &UpdateController::automaticCheckIfDue);
}

void UpdateController::checkForUpdates() {
    if (!canCheckForUpdates()) return;
    if (!hasFeed()) {
        emit checkFailed(QStringLiteral("This build of Orvanel has no update feed, so it cannot look for a newer "
                                        "version."),
                         true);
        return;
    }
    check(true);
}

void UpdateController::automaticCheckIfDue() {
    if (!hasFeed() || !canCheckForUpdates() || !automaticallyChecksForUpdates()) return;
    const QDateTime last = QSettings().value(kLastCheck).toDateTime();
    // A missing or unreadable last-check time counts as due; a check 23 hours ago is under 86400
    // seconds, so it is skipped until a later tick.
    if (last.isValid() && last.secsTo(QDateTime::currentDateTimeUtc()) < kAutomaticCheckSeconds) return;
    check(false);
}

void UpdateController::setChecking(bool checking) {
    checking_ = checking;
    emit canCheckForUpdatesChanged(canCheckForUpdates());
}

void UpdateController::check(bool userInitiated) {
    setChecking(true);
    // The time is recorded before the fetch, so a failed check also counts toward the daily
    // interval and does not repeat every hour.
    QSettings().setValue(kLastCheck, QDateTime::currentDateTimeUtc());
    quorla::HttpRequest request;
    request.url = configuration_.feedAddress;
    // The feed must answer directly at the configured address, and its body is capped at
    // kFeedLimit bytes.
    request.refuseRedirects = true;
    request.maximumBytes = kFeedLimit;
    request.totalTimeout = 60;
    runInBackground(
        this,
        [http = configuration_.http, request, stop = stop_.get_token()] {
            const auto response = http->send(request, stop);
            // Any status other than 200 throws the same DataError type that a feed failing to
            // parse throws.
            if (response.status != 200)
                throw quorla::DataError::invalid("The update feed answered with status " +
                                                 std::to_string(response.status) + ".");
            return parseUpdateFeed(response.body);
        },
        [this, userInitiated](Outcome<UpdateOffer>& outcome) {
            // The busy flag is cleared before any signal is emitted, so a handler can start
            // another check at once.
            setChecking(false);
            if (!outcome.ok()) {
                emit checkFailed(QString::fromStdString(describe(outcome.error())), userInitiated);
            } else if (isNewerVersion(outcome.get().version, configuration_.currentVersion)) {
                emit updateFound(outcome.get(), userInitiated);
            } else if (userInitiated) {
                emit noUpdateFound();
            }
        },
        BackgroundPool::waiting);
}

} // namespace orvanel
