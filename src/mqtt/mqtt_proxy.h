#pragma once

#include "core/proto/messages.h"
#include "core/radio/radio_clock.h"
#include "mqtt/mqtt_inbound.h"
#include "mqtt/mqtt_proxy_config.h"
#include "mqtt/mqtt_proxy_state.h"

#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MqttClientLink;

// The radio's MQTT client. When the radio's MQTT module is set to hand its traffic to the
// client, the radio gives the client every message it would publish (uplink) and expects the
// messages of its subscriptions back (downlink), both as MqttClientProxyMessage. The proxy keeps
// one broker connection for its target, publishes the uplink, hands the downlink to the radio
// one message at a time after MqttDownlinkFilter has dropped echoes, forged senders, status
// topics and empty packets (publications too large for the radio the link drops unread; they
// count as dropped too), retries failed connections after 1, 2, 4, 8, 16 and then 30
// seconds, counts the traffic and reports its state, a status line and journal lines.
//
// Every attempt and every stop moves the generation number on; an attempt that resumes after a
// newer one started, or after a stop, neither changes the state nor writes a line.
//
// Listeners hear `changed` at once for changes of the state, the attempt and the last error, and
// at most once a second (and at most a second late) for changes of the counters.
class MqttProxy : public QObject {
    Q_OBJECT
    Q_PROPERTY(int state READ stateValue NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)
    Q_PROPERTY(int attempt READ attempt NOTIFY changed)
    Q_PROPERTY(qint64 sentToBroker READ sentToBroker NOTIFY changed)
    Q_PROPERTY(qint64 sentToRadio READ sentToRadio NOTIFY changed)
    Q_PROPERTY(qint64 dropped READ dropped NOTIFY changed)

public:
    // One journal line: its text, and the journal file's copy when that must differ (topics
    // without their channel names).
    using Log = std::function<void(const QString& text, const std::optional<QString>& fileText)>;
    // Writes one frame to the radio; the future fails when the write did.
    using SendToRadio = std::function<QFuture<void>(const durazodaze::ToRadio& message)>;

    // The link must outlive the proxy. Without a clock the system's is used.
    MqttProxy(MqttClientLink& link, Log log, SendToRadio sendToRadio, std::shared_ptr<RadioClock> clock = nullptr,
              QObject* parent = nullptr);
    ~MqttProxy() override;

    MqttProxy(const MqttProxy&) = delete;
    MqttProxy& operator=(const MqttProxy&) = delete;

    // Takes the own node number; then, unless the target equals the current one and the proxy
    // has not failed, drops the current connection and connects to the target afresh (attempt
    // 0, back-off 1 second, no last error). Never fails: failures become the state.
    void start(const MqttProxyConfig& target, std::optional<quint32> ownNum);
    // Drops the connection and the target; the state becomes inactive.
    void stop();
    // Uplink: publishes one message of the radio (its data, else the UTF-8 of its text) on its
    // own topic with its retain flag. Only while connected; anything else is ignored.
    void publish(const durazodaze::MqttClientProxyMessage& message);
    // Ends the proxy for good: timers stop, the link closes, nothing is heard any more.
    void dispose();

    MqttProxyState state() const { return _state; }
    int stateValue() const { return int(_state); }
    const QString& lastError() const { return _lastError; }
    // Connection attempts since the last start or success.
    int attempt() const { return _attempt; }
    // Never reset while the proxy lives.
    qint64 sentToBroker() const { return _sentToBroker; }
    qint64 sentToRadio() const { return _sentToRadio; }
    qint64 dropped() const { return _dropped; }
    const std::optional<MqttProxyConfig>& target() const { return _target; }
    const std::optional<quint32>& ownNum() const { return _ownNum; }
    // The wait before the next attempt should this one fail.
    std::chrono::milliseconds retryDelay() const { return _retryDelay; }
    // A downlink message is being written to the radio.
    bool inFlight() const { return _inFlight; }
    quint64 generation() const { return _generation; }
    // "Неактивно", "Подключение…", "Подключено", "Восстановление связи…" or "Восстановление
    // (попытка n) — " + the last error, "Отключено — " + the last error.
    QString statusText() const;

signals:
    void changed();

private:
    void _connect();
    void _onConnected(quint64 generation);
    void _onFailure(quint64 generation, const std::exception& error);
    void _scheduleRetry();
    void _stopLink();
    void _onLost();
    void _onSubscriptionRefused();
    // The connection dropped: journalled, and the next attempt planned.
    void _onDropped();
    void _onInbound(const MqttInbound& message);
    void _countersChanged();
    void _log(const QString& text, const std::optional<QString>& fileText = std::nullopt);
    void _notify();

    MqttClientLink& _link;
    Log _logFn;
    SendToRadio _send;
    std::shared_ptr<RadioClock> _clock;

    MqttProxyState _state = MqttProxyState::inactive;
    QString _lastError;
    int _attempt = 0;
    qint64 _sentToBroker = 0;
    qint64 _sentToRadio = 0;
    qint64 _dropped = 0;
    std::optional<MqttProxyConfig> _target;
    std::optional<quint32> _ownNum;
    std::chrono::milliseconds _retryDelay{1000};
    bool _inFlight = false;
    // Kinds of failure to reach the radio journalled since the connection was made.
    QSet<QString> _failuresJournalled;
    quint64 _generation = 0;
    bool _disposed = false;

    std::unique_ptr<RadioTimer> _retryTimer;
    std::unique_ptr<RadioTimer> _counterTimer;
    QList<QMetaObject::Connection> _subscriptions;
};
