/*
 * Tests how DesktopColorScheme learns the desktop's light or dark preference from the settings
 * portal over D-Bus. A private dbus-daemon hosts FakePortal, which answers Read calls for the
 * colour scheme and broadcasts SettingChanged signals on request. The tests check how raw portal
 * values are read, that the preference and its changed signal follow the portal, and that a
 * missing portal or bus leaves the scheme light. A final test checks that the constructor returns
 * before a slow connector finishes.
 */
#include "Shell/DesktopColorScheme.hpp"

#include "ShellTestSupport.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace orvanel {
namespace {

// A message bus of the test's own, so nothing touches the user's session.
struct PrivateBus {
    QProcess daemon;
    QString address;

    PrivateBus() {
        // Without dbus-daemon the address stays empty and the fixture skips.
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        // --print-address writes the bus address as the first line of output; waits up to ten
        // seconds for it.
        if (daemon.waitForReadyRead(10000)) address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(address, name); }
};

// The settings interface of the desktop portal, answering "color-scheme" the way older portals do
// (the value wrapped in a second variant).
class FakePortal : public QDBusVirtualObject {
public:
    explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}
    // The value returned for color-scheme; 1 reads as dark.
    uint scheme = 1;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves every member except Read unhandled.
        if (message.member() != "Read") return false;
        const auto arguments = message.arguments();
        if (arguments.value(0) == "org.freedesktop.appearance" && arguments.value(1) == "color-scheme")
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(scheme))))));
        else
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting"));
        return true;
    }
    // Broadcasts a change with the value wrapped in a single variant, unlike the doubly wrapped
    // Read reply.
    void announce(const QString& group, const QString& key, uint value) {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                 "SettingChanged");
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

private:
    QDBusConnection bus_;
};

// Only an unsigned 1, bare or doubly wrapped, means dark. A string or an empty value counts as
// light.
TEST(DesktopColorScheme, PortalValues) {
    EXPECT_FALSE(colorSchemePrefersDark(QVariant(0u)));
    EXPECT_TRUE(colorSchemePrefersDark(QVariant(1u)));
    EXPECT_FALSE(colorSchemePrefersDark(QVariant(2u)));
    EXPECT_TRUE(colorSchemePrefersDark(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))));
    EXPECT_FALSE(colorSchemePrefersDark(QVariant("dark")));
    EXPECT_FALSE(colorSchemePrefersDark(QVariant()));
}

// A private bus with the portal on it.
class DesktopColorSchemeOnABus : public ::testing::Test {
protected:
    // Skips before touching the bus when there is none. The object is registered before the
    // service name is taken.
    void SetUp() override {
        test::application();
        if (bus.address.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (package dbus)";
        ASSERT_TRUE(portalSide.isConnected());
        ASSERT_TRUE(portalSide.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
        ASSERT_TRUE(portalSide.registerService("org.freedesktop.portal.Desktop"));
    }
    void TearDown() override { QDBusConnection::disconnectFromBus("portal"); }

    PrivateBus bus;
    // The declaration order matters: bus is built first, so its address exists when portalSide
    // connects, and portal is handed that connection.
    QDBusConnection portalSide = bus.connect("portal");
    FakePortal portal{portalSide};
};

TEST_F(DesktopColorSchemeOnABus, FollowsThePortal) {
    {
        DesktopColorScheme scheme(bus.connect("application"));
        QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
        EXPECT_FALSE(scheme.prefersDark()) << "light until the portal answers";
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_TRUE(scheme.prefersDark());

        // The accent-color change must not emit changed, so only the first read and this
        // colour-scheme change make the two signals counted below.
        portal.announce("org.freedesktop.appearance", "accent-color", 2);
        portal.announce("org.freedesktop.appearance", "color-scheme", 2);
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_FALSE(scheme.prefersDark());
        EXPECT_EQ(changed.size(), 2);
    }
    QDBusConnection::disconnectFromBus("application");

    // A bus without the portal, and no bus at all: light, quietly.
    portalSide.unregisterService("org.freedesktop.portal.Desktop");
    DesktopColorScheme withoutPortal(bus.connect("second"));
    DesktopColorScheme withoutBus(QDBusConnection("not connected"));
    // Gives the failing calls time to return before checking that both stay light.
    for (int i = 0; i < 20; ++i) test::processEvents();
    EXPECT_FALSE(withoutPortal.prefersDark());
    EXPECT_FALSE(withoutBus.prefersDark());
    QDBusConnection::disconnectFromBus("second");
}

// Without a session bus but with a display, connecting starts a bus first; the window never waits for it.
TEST_F(DesktopColorSchemeOnABus, ConnectsWithoutHoldingTheInterfaceThread) {
    // The promise is fulfilled once the constructor has returned, which releases the connector.
    std::promise<void> constructed;
    std::shared_future<void> returned = constructed.get_future().share();
    std::atomic<bool> connectorWaitedInVain = false;
    {
        DesktopColorScheme scheme([&] {
            // A bus that answers only once the constructor has returned.
            if (returned.wait_for(std::chrono::seconds(30)) != std::future_status::ready) connectorWaitedInVain = true;
            return bus.connect("application");
        });
        constructed.set_value();
        EXPECT_FALSE(connectorWaitedInVain) << "the constructor waited for the bus";
        EXPECT_FALSE(scheme.prefersDark()) << "light until the bus and the portal answer";
        QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_TRUE(scheme.prefersDark());
    }
    QDBusConnection::disconnectFromBus("application");
}

} // namespace
} // namespace orvanel
