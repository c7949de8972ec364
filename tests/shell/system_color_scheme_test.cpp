#include "shell/system_color_scheme.h"
#include "support/private_bus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// The settings interface of the desktop portal, answering the colour scheme it holds.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 0;
    int reads = 0;

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        ++reads;
        if (group != "org.freedesktop.appearance" || key != "color-scheme") return QDBusVariant(QVariant());
        // The portal wraps the value twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }
};

bool waitForScheme(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired()) QTest::qWait(10);
    return condition();
}

}  // namespace

TEST(SystemColorScheme, FollowsThePortalAndItsChanges) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection portalBus = bus.connect("portal");
    ASSERT_TRUE(portalBus.isConnected());
    FakePortal portal;
    portal.scheme = 1;
    ASSERT_TRUE(portalBus.registerObject(SystemColorScheme::portalPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(SystemColorScheme::portalService));

    QDBusConnection clientBus = bus.connect("client");
    SystemColorScheme scheme(clientBus);
    EXPECT_FALSE(scheme.dark());
    QSignalSpy changed(&scheme, &SystemColorScheme::darkChanged);
    scheme.start();
    ASSERT_TRUE(waitForScheme([&] { return scheme.dark(); })) << "the portal's dark preference was not read";
    EXPECT_EQ(portal.reads, 1);

    // The desktop turns light, then dark again; other settings are ignored. The bus installs the
    // client's subscription on its own time: a change is announced until it is seen.
    const auto announce = [&](const QString& key, uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(SystemColorScheme::portalPath,
                                                         SystemColorScheme::settingsInterface, "SettingChanged");
        signal << QString("org.freedesktop.appearance") << key
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        portalBus.send(signal);
    };
    const auto announceUntil = [&](uint value, bool dark) {
        QDeadlineTimer deadline(60000);
        while (scheme.dark() != dark && !deadline.hasExpired()) {
            announce("accent-color", dark ? 2 : 1);
            announce("color-scheme", value);
            QTest::qWait(50);
        }
        return scheme.dark() == dark;
    };
    ASSERT_TRUE(announceUntil(2, false));
    ASSERT_TRUE(announceUntil(1, true));
    // No preference counts as light.
    ASSERT_TRUE(announceUntil(0, false));
    EXPECT_EQ(changed.count(), 4);
}

TEST(SystemColorScheme, StaysLightWithoutAPortal) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection clientBus = bus.connect("client");
    SystemColorScheme scheme(clientBus);
    QSignalSpy changed(&scheme, &SystemColorScheme::darkChanged);
    scheme.start();
    // The bus answers at once that nobody owns the portal's name: a round trip to the bus made
    // after the start comes back after that answer.
    clientBus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetId"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(scheme.dark());
    EXPECT_EQ(changed.count(), 0);

    // Without any bus at all.
    SystemColorScheme offline(QDBusConnection(QStringLiteral("no-such-connection")));
    offline.start();
    EXPECT_FALSE(offline.dark());
}

#include "system_color_scheme_test.moc"
