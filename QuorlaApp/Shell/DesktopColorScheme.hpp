#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

class QDBusVariant;

namespace orvanel {

// Whether the portal's "color-scheme" value (0 no preference, 1 prefer dark, 2 prefer light) asks for dark.
bool colorSchemePrefersDark(const QVariant& portalValue);

// The desktop's colour-scheme preference, read from the XDG desktop portal's settings and followed as it
// changes. Without a session bus or a portal that answers, the desktop counts as light.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    using BusConnector = std::function<QDBusConnection()>;

    // Connects in the background: with a display and no session bus, libdbus starts a bus first (or waits
    // for one), and the window must not wait for that. Until then the desktop counts as light. A bus that
    // never answers holds its thread for good, so that thread is one quitting does not wait for.
    explicit DesktopColorScheme(BusConnector connect = [] { return QDBusConnection::sessionBus(); },
                                QObject* parent = nullptr);
    explicit DesktopColorScheme(QDBusConnection bus, QObject* parent = nullptr);
    bool prefersDark() const { return prefersDark_; }

signals:
    void changed(bool prefersDark);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void listen(QDBusConnection bus);
    void assign(bool prefersDark);

    QDBusConnection bus_{QString()};
    bool prefersDark_ = false;
};

} // namespace orvanel
