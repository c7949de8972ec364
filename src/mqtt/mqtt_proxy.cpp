/*
 * Keeps a broker connection up for the current target and carries messages between it and the
 * radio. start leads to _connect, whose continuations end in _onConnected, _onFailure or
 * _onDropped; the last two plan another _connect through _scheduleRetry, except after a fatal
 * refusal, which leaves the proxy failed until start or stop is called. _generation tells a late
 * continuation that its attempt is over, while _state decides whether traffic and link signals
 * count. State changes are announced directly, counter changes through a timer that gathers them.
 */
#include "mqtt/mqtt_proxy.h"

#include "core/async/future_outcome.h"
#include "core/radio/journal_redaction.h"
#include "core/transport/transport.h"
#include "mqtt/mqtt_client_link.h"
#include "mqtt/mqtt_downlink_filter.h"
#include "mqtt/mqtt_link_error.h"
#include "mqtt/mqtt_rejected.h"
#include "store/sql/error_text.h"

#include <QStringList>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds firstRetry{1000};
// Below this the wait doubles; from it on every wait is the longest one.
constexpr milliseconds doubleBelow{15000};
constexpr milliseconds longestRetry{30000};
constexpr milliseconds counterPeriod{1000};

}  // namespace

MqttProxy::MqttProxy(MqttClientLink& link, Log log, SendToRadio sendToRadio, std::shared_ptr<RadioClock> clock,
                     QObject* parent)
    : QObject(parent),
      _link(link),
      _logFn(std::move(log)),
      _send(std::move(sendToRadio)),
      _clock(clock ? std::move(clock) : std::make_shared<SystemRadioClock>()) {
    _retryTimer = _clock->makeTimer();
    _retryTimer->setAction([this] { _connect(); });
    _counterTimer = _clock->makeTimer();
    _counterTimer->setAction([this] { _notify(); });
    // The connection handles are kept so that dispose can cut them while the proxy object still
    // exists.
    _subscriptions.append(QObject::connect(&_link, &MqttClientLink::inbound, this, &MqttProxy::_onInbound));
    _subscriptions.append(QObject::connect(&_link, &MqttClientLink::lost, this, &MqttProxy::_onLost));
    // Publications too large for the radio are counted, not journalled one by one.
    _subscriptions.append(QObject::connect(&_link, &MqttClientLink::oversized, this, [this] {
        // Outside the connected state nothing is counted, the same rule that _onInbound follows.
        if (_state != MqttProxyState::connected) return;
        ++_dropped;
        _countersChanged();
    }));
    _subscriptions.append(
        QObject::connect(&_link, &MqttClientLink::subscriptionRefused, this, &MqttProxy::_onSubscriptionRefused));
}

MqttProxy::~MqttProxy() { dispose(); }

QString MqttProxy::statusText() const {
    switch (_state) {
        case MqttProxyState::inactive:
            return QStringLiteral("Неактивно");
        case MqttProxyState::connecting:
            return QStringLiteral("Подключение…");
        case MqttProxyState::connected:
            return QStringLiteral("Подключено");
        case MqttProxyState::reconnecting:
            // The bare text covers a refusal that came with an empty message.
            if (_lastError.isEmpty()) return QStringLiteral("Восстановление связи…");
            return QStringLiteral("Восстановление (попытка %1) — %2").arg(_attempt).arg(_lastError);
        case MqttProxyState::failed:
            return QStringLiteral("Отключено — ") + _lastError;
    }
    return QString();
}

// ---- Starting and stopping ------------------------------------------------------------------

void MqttProxy::start(const MqttProxyConfig& target, std::optional<quint32> ownNum) {
    if (_disposed) return;
    // Taken before the early return, so a changed number reaches the downlink filter even when the
    // connection stays up. The client id is made from it only at the next _connect.
    _ownNum = ownNum;
    if (_target && *_target == target && _state != MqttProxyState::failed) return;
    _stopLink();
    _target = target;
    _attempt = 0;
    _retryDelay = firstRetry;
    _lastError.clear();
    _connect();
}

void MqttProxy::stop() {
    if (_disposed || (!_target && _state == MqttProxyState::inactive)) return;
    // The counter timer is left running: counts that changed just before the stop are still
    // announced.
    _stopLink();
    _target.reset();
    _lastError.clear();
    _state = MqttProxyState::inactive;
    _notify();
}

void MqttProxy::_stopLink() {
    // Moved on first, so a continuation that runs during or after the disconnect finds a different
    // number and leaves. The timer must stop too, or a retry planned for the old target would
    // start a second attempt beside the one start makes.
    ++_generation;
    _retryTimer->stop();
    _link.disconnect();
}

void MqttProxy::dispose() {
    if (_disposed) return;
    _counterTimer->stop();
    _stopLink();
    for (const QMetaObject::Connection& connection : std::as_const(_subscriptions)) QObject::disconnect(connection);
    _subscriptions.clear();
    // From here on _connect, _log and _notify do nothing, and a second dispose returns at once.
    _disposed = true;
}

// ---- Connecting -----------------------------------------------------------------------------

void MqttProxy::_connect() {
    if (!_target || _disposed) return;
    const quint64 generation = ++_generation;
    const int previous = _attempt;
    _attempt = previous + 1;
    // Only the first attempt after a start or a success shows as connecting: it finds previous at
    // 0, the next one finds 1 and shows as reconnecting.
    _state = previous > 0 ? MqttProxyState::reconnecting : MqttProxyState::connecting;
    _log(QStringLiteral("MQTT-прокси: подключение к %1 (#%2)").arg(_target->description()).arg(_attempt));
    _notify();

    const QStringList topics = _target->topics;
    // With the proxy as context both continuations run in its thread. The failure handler also
    // receives a std::exception that escapes the step before it, not just a failed connect.
    _link.connect(*_target, MqttClientLink::clientId(_ownNum))
        .then(this,
              [this, generation, topics] {
                  if (generation != _generation) return;
                  // Dropped again before this step ran: the loss was not heard while connecting.
                  if (!_link.isConnected()) {
                      _onDropped();
                      return;
                  }
                  // The subscription is handed over at once: the state is connected before
                  // anything the broker delivers on it (retained messages) is looked at. A
                  // refusal in the broker's answer comes later (_onSubscriptionRefused).
                  const QFuture<void> subscribed = _link.subscribe(topics);
                  try {
                      resultOf(subscribed);
                  } catch (const std::exception& error) {
                      // Lost between the acceptance and the subscription: a dropped connection,
                      // retried as one, not a fault of the proxy.
                      if (!_link.isConnected()) {
                          _onDropped();
                          return;
                      }
                      _onFailure(generation, error);
                      return;
                  }
                  _onConnected(generation);
              })
        .onFailed(this, [this, generation](const std::exception& error) { _onFailure(generation, error); });
}

void MqttProxy::_onConnected(quint64 generation) {
    if (generation != _generation || !_target) return;
    // Success clears the back-off, so a later loss is again followed by a wait of 1 second,
    // however long the waits had grown.
    _attempt = 0;
    _retryDelay = firstRetry;
    _lastError.clear();
    QStringList fileTopics;
    for (const QString& topic : std::as_const(_target->topics)) fileTopics.append(redactMqttTopic(topic));
    const QString prefix = QStringLiteral("MQTT-прокси: подключено, темы: ");
    // Two versions of one line: the first names the topics in full, the second, for the journal
    // file, has them redacted.
    _log(prefix + _target->topics.join(QStringLiteral(", ")), prefix + fileTopics.join(QStringLiteral(", ")));
    _state = MqttProxyState::connected;
    // Each new connection may report each kind of radio failure once more.
    _failuresJournalled.clear();
    _notify();
}

void MqttProxy::_onFailure(quint64 generation, const std::exception& error) {
    if (generation != _generation) return;
    // The attempt may have connected and failed only at the subscription, so the link is closed
    // before a retry or the failed state.
    _link.disconnect();
    // Casting the address gives null for other exception types, where casting the reference would
    // throw.
    if (const auto* rejected = dynamic_cast<const MqttRejected*>(&error)) {
        _lastError = rejected->message();
        _log(QStringLiteral("MQTT-прокси: ") + rejected->message());
        // No timer is started here, so a fatal refusal is not retried by itself.
        if (rejected->fatal()) {
            _state = MqttProxyState::failed;
            _notify();
            return;
        }
    } else {
        _lastError = QStringLiteral("Сбой MQTT-прокси: ") + errorText(error);
        _log(_lastError);
    }
    _scheduleRetry();
}

void MqttProxy::_scheduleRetry() {
    _state = MqttProxyState::reconnecting;
    _retryTimer->stop();
    _retryTimer->start(_retryDelay);
    // The timer already has the current wait; this sets the one after it. 8 s is below 15 s and
    // becomes 16 s, 16 s is not and becomes 30 s, where it stays.
    _retryDelay = _retryDelay < doubleBelow ? _retryDelay * 2 : longestRetry;
    _notify();
}

// Connected without the topics it is there for, the proxy would pass nothing on: a failure,
// tried again like any other.
void MqttProxy::_onSubscriptionRefused() {
    if (!_target || _state != MqttProxyState::connected) return;
    // The current generation is passed so that _onFailure accepts the call. The error is not an
    // MqttRejected, so it is always retried.
    _onFailure(_generation, MqttLinkError(QStringLiteral("брокер отклонил подписку на темы")));
}

void MqttProxy::_onLost() {
    // A loss while connecting is left to the continuation in _connect, which asks the link itself;
    // handling it here as well would plan two retries.
    if (!_target || _state != MqttProxyState::connected) return;
    _onDropped();
}

void MqttProxy::_onDropped() {
    _link.disconnect();
    _lastError = QStringLiteral("MQTT: соединение потеряно");
    _log(_lastError);
    _scheduleRetry();
}

// ---- Traffic --------------------------------------------------------------------------------

void MqttProxy::publish(const durazodaze::MqttClientProxyMessage& message) {
    if (_state != MqttProxyState::connected) return;
    QByteArray payload;
    switch (message.payload_variant_case()) {
        case durazodaze::MqttClientProxyMessage::kData:
            payload = QByteArray::fromStdString(message.data());
            break;
        case durazodaze::MqttClientProxyMessage::kText:
            payload = QByteArray::fromStdString(message.text());
            break;
        default:
            // A message with neither variant set is not published and not counted.
            return;
    }
    _link.publish(QString::fromStdString(message.topic()), payload, message.retained());
    // Counts messages handed to the link; no confirmation from the broker is awaited.
    ++_sentToBroker;
    _countersChanged();
}

void MqttProxy::_onInbound(const MqttInbound& inbound) {
    if (_state != MqttProxyState::connected) return;
    // Nothing is queued: while one write to the radio is under way, further publications are
    // dropped without being judged.
    if (_inFlight || MqttDownlinkFilter::decide(inbound.topic, inbound.payload, _ownNum) != MqttDownlink::forward) {
        ++_dropped;
        _countersChanged();
        return;
    }

    // The message is built whole before it is measured, because the topic and the field overhead
    // count towards the frame limit as well as the payload.
    durazodaze::ToRadio toRadio;
    durazodaze::MqttClientProxyMessage& message = *toRadio.mutable_mqtt_client_proxy_message();
    message.set_topic(inbound.topic.toStdString());
    message.set_retained(inbound.retained);
    if (inbound.topic.contains(QLatin1String("/json/")))
        message.set_text(QString::fromUtf8(inbound.payload).toStdString());
    else
        message.set_data(inbound.payload.toStdString());
    // The radio takes no larger frame: such a publication is dropped here, counted like the
    // others, and never tried.
    if (toRadio.ByteSizeLong() > size_t(Transport::maxFramePayload)) {
        ++_dropped;
        _countersChanged();
        return;
    }

    // Set before _send is called, so a publication that arrives during the call is already turned
    // away. The counter moves at the same point and is not taken back if the write fails.
    _inFlight = true;
    ++_sentToRadio;
    _countersChanged();

    QFuture<void> sent;
    try {
        sent = _send(toRadio);
    } catch (const std::exception& error) {
        // A throw becomes a failed future, so both kinds of failure end in the handler below.
        // Without that _inFlight would stay set and block the downlink from then on.
        sent = failedFuture(LinkError(errorText(error)));
    }
    whenFinished(sent, this, [this](const QFuture<void>& done) {
        // One line for each kind of failure while connected, not one for every publication.
        if (const std::optional<LinkError> error = futureError(done);
            error && !_failuresJournalled.contains(error->message())) {
            _failuresJournalled.insert(error->message());
            _log(QStringLiteral("MQTT-прокси: в ноду не ушло: ") + error->message());
        }
        // Cleared after success and failure alike, with no look at the generation: the write
        // belongs to the radio, and a broker reconnect meanwhile does not end it.
        _inFlight = false;
    });
}

void MqttProxy::_countersChanged() {
    // A running timer is not restarted, as steady traffic would then put the signal off again and
    // again. Fifty changes within 300 ms give one signal, a second after the first of them.
    if (!_counterTimer->isActive()) _counterTimer->start(counterPeriod);
}

// ---- Reporting ------------------------------------------------------------------------------

void MqttProxy::_log(const QString& text, const std::optional<QString>& fileText) {
    // An empty log function is allowed; calling it unchecked would throw std::bad_function_call.
    if (_logFn && !_disposed) _logFn(text, fileText);
}

void MqttProxy::_notify() {
    if (!_disposed) emit changed();
}
