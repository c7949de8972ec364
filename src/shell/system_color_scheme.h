#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

// Whether the desktop prefers a dark colour scheme, read from the freedesktop settings portal
// ("org.freedesktop.appearance" "color-scheme": 1 prefers dark, 2 light, 0 no preference) and
// followed through the portal's change signal. Without a portal (no session bus, no answer)
// it stays light.
class SystemColorScheme : public QObject {
    Q_OBJECT

public:
    static inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

    explicit SystemColorScheme(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Asks the portal once and subscribes to its changes; the answer arrives later.
    void start();

    bool dark() const { return _dark; }

signals:
    void darkChanged(bool dark);

private slots:
    void _onSettingChanged(const QDBusMessage& message);

private:
    void _take(const QVariant& value);

    QDBusConnection _bus;
    bool _dark = false;
    bool _started = false;
};
