/*
 * Follows the desktop's light or dark preference through the XDG desktop portal's Settings
 * interface over D-Bus. Both constructors end in listen, which subscribes to SettingChanged and
 * sends an asynchronous Read of the appearance colour-scheme key. Both the first answer and later
 * changes are decoded by colorSchemePrefersDark and pass through assign. assign stores the value
 * and emits changed only when it differs.
 */
#include "Shell/DesktopColorScheme.hpp"

#include "Models/Background.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <optional>

namespace orvanel {
namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kGroup = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

} // namespace

// Example: a QDBusVariant wrapping the unsigned 1 unwraps to 1 and gives dark. A value of 2, or
// one that does not convert to a number, gives light.
bool colorSchemePrefersDark(const QVariant& portalValue) {
    // Older portals wrap the value in a second variant.
    QVariant value = portalValue;
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok && scheme == 1;
}

DesktopColorScheme::DesktopColorScheme(BusConnector connect, QObject* parent) : QObject(parent) {
    runInBackground(
        this, [connect = std::move(connect)] { return std::optional<QDBusConnection>(connect()); },
        [this](Outcome<std::optional<QDBusConnection>>& bus) {
            // If the connector failed, nothing is listened to and the preference stays light.
            if (bus.ok()) listen(std::move(*bus.get()));
        },
        BackgroundPool::unawaited);
}

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject* parent) : QObject(parent) {
    listen(std::move(bus));
}

void DesktopColorScheme::listen(QDBusConnection bus) {
    bus_ = std::move(bus);
    // With no usable bus there is no subscription and no read, so prefersDark_ keeps its light
    // default.
    if (!bus_.isConnected()) return;
    // Known by name, the variant type lets the slot below connect and nested values decode as variants.
    qRegisterMetaType<QDBusVariant>();
    bus_.connect(kService, kPath, kInterface, "SettingChanged", this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Asked without waiting: the window opens light and turns dark when the answer says so.
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
    message << QString(kGroup) << QString(kKey);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // The watcher is parented to this object, so without deleteLater each one would stay until
        // the object is destroyed.
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // An error reply or an empty one leaves the current value as it is.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            assign(colorSchemePrefersDark(reply.arguments().constFirst()));
    });
}

void DesktopColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The portal reports every setting that changes, so only the appearance colour-scheme key is
    // acted on.
    if (group == kGroup && key == kKey) assign(colorSchemePrefersDark(value.variant()));
}

void DesktopColorScheme::assign(bool prefersDark) {
    // The default is light, so a first answer of light emits nothing.
    if (prefersDark == prefersDark_) return;
    prefersDark_ = prefersDark;
    emit changed(prefersDark);
}

} // namespace orvanel
