/*
 * Drives the alerts window. Each operation sets busy, sends one JSON "action" to the alerts
 * function on the waiting pool, and handles the reply back on the GUI thread. Every path ends in
 * finish(), which clears busy and emits operationFinished. load fetches the status, and
 * applyStatus merges it into the edited and saved preferences. A pending Telegram link is tracked
 * through pendingUntil_ and waitingForTelegram_. Both are cleared when a status shows the
 * connection, or when expireLinkIfDue finds the deadline has passed. Failures clear verified_ and
 * become a single user message.
 */
#include "Models/AlertsModel.hpp"

#include "Models/AlertsError.hpp"
#include "Models/Background.hpp"
#include "Models/Link.hpp"

#include "Support/Json.hpp"

#include "Acquisition/ZervNetworkError.hpp"
#include "Store/ProductConfiguration.hpp"

#include <QRegularExpression>

namespace orvanel {

namespace {

constexpr const char* kExpiredNotice = "The Telegram link expired. Create a new link below.";

std::string text(std::string_view view) { return std::string(view); }

} // namespace

// Matches by exception type. AlertsError is matched by kind, and backend rejections by code and
// then by status. Any other ZervNetworkError kind and any other exception fall through to the last
// message.
std::string alertsFailureMessage(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AlertsError& error) {
        if (error.kind() == AlertsError::Kind::browserUnavailable)
            return "Could not open your browser. Set a default browser in your desktop settings, then refresh and "
                   "try again.";
        return "Alerts need the system keyring to identify this computer. Unlock or set up a keyring, then refresh.";
    } catch (const quorla::ZervNetworkError& error) {
        if (error.kind() == quorla::ZervNetworkError::Kind::rejected) {
            if (error.code() == "alerts_not_enabled")
                return "Alerts setup is temporarily unavailable. Please refresh in a moment.";
            if (error.code() == "telegram_not_connected") return "Connect Telegram before saving preferences.";
            // This runs after the code checks, so a 403 that carries "telegram_not_connected"
            // still gets the Telegram message.
            if (error.status() == 401 || error.status() == 403)
                return "The alerts service did not accept this app's credentials. Update Orvanel, then refresh.";
            return "Could not complete that request. Refresh and try again.";
        }
    } catch (...) {
    }
    return "Could not confirm the latest Alerts status. Check your connection and refresh before trying again.";
}

AlertsModel::AlertsModel(AlertsRequest request, OpenURL openURL, std::function<Clock::time_point()> now,
                         QObject* parent)
    : QObject(parent), request_(std::move(request)), openURL_(std::move(openURL)), now_(std::move(now)) {}

// This only signals the token. Requests already running see it, and request_ decides how soon they
// stop.
AlertsModel::~AlertsModel() { stop_.request_stop(); }

void AlertsModel::setAcceptedTelegram(bool value) { assign(acceptedTelegram_, value, Property::acceptedTelegram); }
void AlertsModel::setPreferences(AlertPreferences value) { assign(preferences_, std::move(value), Property::preferences); }
void AlertsModel::setPaused(bool value) { assign(paused_, value, Property::paused); }

std::optional<QUrl> AlertsModel::telegramURL(const std::string& text) {
    // The pattern is compiled once. Host and handle are escaped, so a dot in the host matches only
    // a dot. \A and \z anchor the whole text, so trailing text or a newline fails. A "?start="
    // followed by 63 hex digits fails as well.
    static const QRegularExpression pattern(
        QStringLiteral("\\Ahttps://%1/%2\\?start=[0-9A-Fa-f]{64}\\z")
            .arg(QRegularExpression::escape(QString::fromUtf8(quorla::ProductConfiguration::telegramHost.data(),
                                                              quorla::ProductConfiguration::telegramHost.size())),
                 QRegularExpression::escape(QString::fromUtf8(quorla::ProductConfiguration::alertsBotHandle.data(),
                                                              quorla::ProductConfiguration::alertsBotHandle.size()))));
    const QString candidate = QString::fromStdString(text);
    if (!pattern.match(candidate).hasMatch()) return std::nullopt;
    // StrictMode parsing is a second check on the text the pattern accepted.
    QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

QUrl AlertsModel::botURL() {
    return QUrl(QString::fromStdString("https://" + text(quorla::ProductConfiguration::telegramHost) + "/" +
                                       text(quorla::ProductConfiguration::alertsBotHandle)));
}

std::string AlertsModel::botMention() { return "@" + text(quorla::ProductConfiguration::alertsBotHandle); }

void AlertsModel::call(const quorla::Json& body, std::function<void(std::string reply)> done, Step failed) {
    runInBackground(
        this,
        [request = request_, body, token = stop_.get_token()] {
            return request(kFunction, body, token);
        },
        [done = std::move(done), failed = std::move(failed)](Outcome<std::string>& outcome) {
            // A request failure goes to failed. So does any throw from done, such as a parse error
            // in linkTelegram's reply. Each call therefore ends in a single handler.
            if (!outcome.ok()) return failed(outcome.error());
            try {
                done(std::move(outcome.get()));
            } catch (...) {
                failed(std::current_exception());
            }
        },
        BackgroundPool::waiting);
}

void AlertsModel::load(Step done) {
    call(
        quorla::Json{{"action", "status"}},
        [this, done](std::string reply) {
            AlertsStatus next;
            try {
                next = quorla::Json::parse(reply).get<AlertsStatus>();
                // A connected status must carry valid preferences. Otherwise the whole reply
                // counts as invalid and nothing of it is applied.
                if (next.connected && (!next.preferences || !next.preferences->isValid()))
                    throw quorla::ZervNetworkError::invalidResponse();
            } catch (...) {
                return done(std::current_exception());
            }
            applyStatus(std::move(next));
            done(nullptr);
        },
        done);
}

void AlertsModel::applyStatus(AlertsStatus next) {
    // Unsaved edits survive a reload as long as the connection state stays the same.
    const bool keepEdits = dirty() && status_ && status_->connected == next.connected;
    if (!keepEdits) {
        setPreferences(next.preferences.value_or(AlertPreferences{}));
        setPaused(next.paused);
        // The saved copy now equals what is shown, so dirty() reads false.
        savedPreferences_ = preferences_;
        savedPaused_ = paused_;
    }
    const bool nowConnected = next.connected;
    assign(status_, std::optional<AlertsStatus>(std::move(next)), Property::status);
    // verified_ becomes true only after a load succeeds; fail() sets it back to false.
    assign(verified_, true, Property::verified);
    // The link worked. Reset acceptedTelegram so a later link needs a new acceptance. The return
    // skips the expiry check, so the expired notice cannot replace this one.
    if (nowConnected && waitingForTelegram_) {
        assign(notice_, std::optional<std::string>("Telegram connected. Send /test to " + botMention() +
                                                   " to check delivery."),
               Property::notice);
        assign(pendingUntil_, std::optional<Clock::time_point>(), Property::pendingUntil);
        assign(waitingForTelegram_, false, Property::waitingForTelegram);
        assign(acceptedTelegram_, false, Property::acceptedTelegram);
        return;
    }
    expireLinkIfDue();
}

void AlertsModel::expireLinkIfDue() {
    // The deadline counts as reached when now equals it. With pendingUntil at 12:10:00, a check at
    // 12:10:00 expires the link.
    if (!pendingUntil_ || *pendingUntil_ > now_()) return;
    assign(notice_, std::optional<std::string>(kExpiredNotice), Property::notice);
    assign(pendingUntil_, std::optional<Clock::time_point>(), Property::pendingUntil);
    assign(waitingForTelegram_, false, Property::waitingForTelegram);
}

void AlertsModel::fail(std::exception_ptr failure) {
    assign(verified_, false, Property::verified);
    assign(error_, std::optional<std::string>(alertsFailureMessage(failure)), Property::error);
}

void AlertsModel::begin(bool clearMessages) {
    assign(busy_, true, Property::busy);
    if (!clearMessages) return;
    assign(error_, std::optional<std::string>(), Property::error);
    assign(notice_, std::optional<std::string>(), Property::notice);
}

void AlertsModel::finish() {
    assign(busy_, false, Property::busy);
    emit operationFinished();
}

void AlertsModel::refresh() {
    if (busy_) return;
    expireLinkIfDue();
    // false keeps the previous error and notice visible during the reload. The error is cleared
    // only once the load succeeds.
    begin(false);
    load([this](std::exception_ptr failure) {
        if (failure) fail(failure);
        else assign(error_, std::optional<std::string>(), Property::error);
        finish();
    });
}

void AlertsModel::linkTelegram() {
    if (!canLink()) return;
    begin(true);
    call(
        quorla::Json{{"action", "link"}, {"acceptedTelegram", true}},
        [this](std::string reply) {
            // A parse error here, or a failed check, is thrown into call's handler and arrives at
            // the failure lambda.
            const auto link = quorla::Json::parse(reply).get<Link>();
            const auto url = telegramURL(link.url);
            // expiresIn must lie between 1 and 600 seconds. For example, 300 puts the deadline
            // five minutes after now_().
            if (!url || link.expiresIn < 1 || link.expiresIn > 600) throw quorla::ZervNetworkError::invalidResponse();
            // The backend has already issued the link. If the browser does not open it, no waiting
            // state is set.
            if (!openURL_(*url)) throw AlertsError(AlertsError::Kind::browserUnavailable);
            assign(waitingForTelegram_, true, Property::waitingForTelegram);
            assign(pendingUntil_, std::optional<Clock::time_point>(now_() + std::chrono::seconds(link.expiresIn)),
                   Property::pendingUntil);
            assign(notice_,
                   std::optional<std::string>("Press Start in Telegram to finish connecting. Keep this window open; "
                                              "it will confirm the connection automatically."),
                   Property::notice);
            finish();
        },
        [this](std::exception_ptr failure) {
            fail(failure);
            finish();
        });
}

void AlertsModel::save() {
    if (!canSave()) return;
    // Edits made while the call runs are not sent; they stay in the model.
    const AlertPreferences sent = preferences_;
    const bool sentPaused = paused_;
    begin(true);
    // Converted through to_json, then "paused" is added beside the five preference keys.
    quorla::Json preferences = sent;
    preferences["paused"] = sentPaused;
    const auto failed = [this](std::exception_ptr failure) {
        fail(failure);
        finish();
    };
    call(
        quorla::Json{{"action", "preferences"}, {"preferences", preferences}},
        [this, sent, sentPaused, failed](std::string) {
            // The saved copy becomes what was sent, so edits made during the call stay dirty after
            // the reload below.
            savedPreferences_ = sent;
            savedPaused_ = sentPaused;
            // The reload runs even though the save already succeeded. If the reload fails, the
            // error is shown, but the saved copy keeps the sent values.
            load([this, sentPaused, failed](std::exception_ptr failure) {
                if (failure) return failed(failure);
                assign(notice_,
                       std::optional<std::string>(sentPaused
                                                      ? "Alert preferences saved. Telegram alerts are paused."
                                                      : "Alert preferences saved."),
                       Property::notice);
                finish();
            });
        },
        failed);
}

void AlertsModel::disconnect() {
    // It needs a verified connection and no running operation. canLink and canSave are not
    // involved.
    if (!connected() || busy_) return;
    begin(true);
    const auto failed = [this](std::exception_ptr failure) {
        fail(failure);
        finish();
    };
    call(
        quorla::Json{{"action", "disconnect"}},
        [this, failed](std::string) {
            // The link state is cleared before the reload, so applyStatus neither reports a
            // connection nor expires a link.
            assign(pendingUntil_, std::optional<Clock::time_point>(), Property::pendingUntil);
            assign(waitingForTelegram_, false, Property::waitingForTelegram);
            load([this, failed](std::exception_ptr failure) {
                if (failure) return failed(failure);
                assign(notice_,
                       std::optional<std::string>("Telegram disconnected. Alerts are no longer sent to Telegram."),
                       Property::notice);
                finish();
            });
        },
        failed);
}

} // namespace orvanel
