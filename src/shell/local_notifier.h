#pragma once

#include <QDBusConnection>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// Desktop notifications through the session bus's notification service
// (org.freedesktop.Notifications). Each notification carries our id, a title line, a body line
// and a payload that comes back through `tapped` when the user clicks it. A notification shown
// again under the same id replaces the earlier one. When no service answers, the fallback (the
// tray's balloon) shows it instead.
class LocalNotifier : public QObject {
    Q_OBJECT

public:
    static inline const QString appName = QStringLiteral("Tarvolt Mesh");
    // Registration values of the Windows notification facility; nothing on the session bus uses them.
    static inline const QString appUserModelId = QStringLiteral("ru.tarvolt.mesh");
    static inline const QString activationClassId = QStringLiteral("6c1c2f4e-3b8a-4f0e-9a51-2d7e5b8c4a10");

    // Shows title and body elsewhere; false when it cannot.
    using Fallback = std::function<bool(const QString& title, const QString& body, const QString& payload)>;

    explicit LocalNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~LocalNotifier() override;

    void setFallback(Fallback fallback) { _fallback = std::move(fallback); }

    // Subscribes to the clicks; only the first call does anything. Fails when there is neither a
    // session bus nor a fallback.
    [[nodiscard]] QFuture<void> init();
    // Shows one notification (after init). Fails when neither the service nor the fallback takes it.
    [[nodiscard]] QFuture<void> show(qint64 id, const QString& title, const QString& body, const QString& payload);
    // Answers whether notifications can be shown (after init): false with neither a session bus
    // nor a fallback.
    bool requestPermission();

    // Called by the fallback when its message was clicked: the payload it was given.
    void fallbackClicked(const QString& payload);

signals:
    // The payload of a clicked notification; never empty.
    void tapped(const QString& payload);

private slots:
    void _onActionInvoked(uint serverId, const QString& actionKey);

private:
    QDBusConnection _bus;
    Fallback _fallback;
    bool _initialized = false;
    QString _initError;
    // The service's id of our last notification under each of our ids, and the payloads by the
    // service's ids.
    QHash<qint64, uint> _serverIds;
    QHash<uint, QString> _payloads;
};
