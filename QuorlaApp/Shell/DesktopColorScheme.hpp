#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

namespace orvanel {

// Whether the portal's "color-scheme" value (0 no preference, 1 prefer dark, 2 prefer light) asks for dark.
bool colorSchemePrefersDark(const QVariant& portalValue);

// The desktop's colour-scheme preference, read from the XDG desktop portal's settings and followed as it
// changes. Without a session bus or a portal that answers, the desktop counts as light.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    explicit DesktopColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    bool prefersDark() const { return prefersDark_; }

signals:
    void changed(bool prefersDark);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void assign(bool prefersDark);

    QDBusConnection bus_;
    bool prefersDark_ = false;
};

} // namespace orvanel
