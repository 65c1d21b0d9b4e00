#pragma once

#include "Models/AlertPreferences.hpp"
#include "Models/AlertsDeviceKey.hpp"
#include "Models/AlertsStatus.hpp"
#include "Models/PublishedValues.hpp"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace orvanel {

// The state behind the alerts window and the alert command-line modes: the backend's alert status,
// the preferences the user edits next to the copy last loaded or saved, a pending Telegram link, and
// the last error and notice. It lives on the GUI thread; calls run on the waiting pool and end back
// here. Nothing is stored locally. Every published member announces each assignment through changed().
class AlertsModel : public QObject, private PublishedValues<AlertsModel> {
    Q_OBJECT
    friend class PublishedValues<AlertsModel>;
public:
    enum class Property {
        status, verified, busy, error, notice, pendingUntil, waitingForTelegram, acceptedTelegram, preferences, paused,
    };
    Q_ENUM(Property)

    using Clock = std::chrono::system_clock;
    // Asks the desktop to open the link; false when it did not.
    using OpenURL = std::function<bool(const QUrl& url)>;

    static constexpr const char* kFunction = "zerv-alerts";

    // `request` blocks and runs off the GUI thread; it is asked to stop when the model goes.
    AlertsModel(AlertsRequest request, OpenURL openURL, std::function<Clock::time_point()> now = Clock::now,
                QObject* parent = nullptr);
    ~AlertsModel() override;

    // Published state.
    const std::optional<AlertsStatus>& status() const { return status_; }
    bool verified() const { return verified_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& notice() const { return notice_; }
    const std::optional<Clock::time_point>& pendingUntil() const { return pendingUntil_; }
    bool waitingForTelegram() const { return waitingForTelegram_; }
    bool acceptedTelegram() const { return acceptedTelegram_; }
    const AlertPreferences& preferences() const { return preferences_; }
    bool paused() const { return paused_; }

    void setAcceptedTelegram(bool value);
    void setPreferences(AlertPreferences value);
    void setPaused(bool value);

    // Derived on every read.
    bool connected() const { return verified_ && status_ && status_->connected; }
    bool dirty() const { return preferences_ != savedPreferences_ || paused_ != savedPaused_; }
    bool canLink() const { return verified_ && status_ && !connected() && acceptedTelegram_ && !busy_; }
    bool canSave() const { return connected() && preferences_.isValid() && dirty() && !busy_; }
    Clock::time_point now() const { return now_(); }

    // The four operations. Each returns at once; its outcome arrives in the published state, and
    // operationFinished() follows when a started one has ended. One runs at a time.
    void refresh();
    void linkTelegram();
    void save();
    void disconnect();

    // The link only when it is exactly "https://t.me/<alerts bot>?start=" and 64 hexadecimal digits.
    static std::optional<QUrl> telegramURL(const std::string& text);
    // The alerts bot's public Telegram address.
    static QUrl botURL();
    // "@" and the alerts bot's handle.
    static std::string botMention();

signals:
    void changed(orvanel::AlertsModel::Property property);
    void operationFinished();

private:
    using Step = std::function<void(std::exception_ptr failure)>;

    // Sends one call and hands its reply (or failure) to `done` on the GUI thread.
    void call(const nlohmann::json& body, std::function<void(std::string reply)> done, Step failed);
    void load(Step done);
    void applyStatus(AlertsStatus next);
    void expireLinkIfDue();
    void fail(std::exception_ptr failure);
    void begin(bool clearMessages);
    void finish();

    AlertsRequest request_;
    OpenURL openURL_;
    std::function<Clock::time_point()> now_;
    std::stop_source stop_;

    std::optional<AlertsStatus> status_;
    bool verified_ = false;
    bool busy_ = false;
    std::optional<std::string> error_;
    std::optional<std::string> notice_;
    std::optional<Clock::time_point> pendingUntil_;
    bool waitingForTelegram_ = false;
    bool acceptedTelegram_ = false;
    AlertPreferences preferences_;
    bool paused_ = false;
    AlertPreferences savedPreferences_;
    bool savedPaused_ = false;
};

// The message the window shows for a failed alerts operation.
std::string alertsFailureMessage(std::exception_ptr failure);

} // namespace orvanel
