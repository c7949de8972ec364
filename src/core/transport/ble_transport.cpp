/*
 * Carries one radio link over a BleCentral, as a chain of asynchronous steps. connect goes through
 * device connection, service discovery with retries, the MTU request and the notification
 * subscriptions; the _connecting promise is settled by the last step or by the first failure.
 * After that, send writes to the radio, while data comes in by reading: a finished write or a
 * from-number notification calls _drain, which reads until an empty value. _draining and
 * _drainAgain keep those reads in a single loop. An object connects once.
 */
#include "core/transport/ble_transport.h"

#include "core/async/future_outcome.h"

#include <QTimer>

#include <algorithm>

const QString BleTransport::serviceUuid = QStringLiteral("6ba1b218-15a8-461f-9fa8-5dcae273eafd");
const QString BleTransport::toRadioUuid = QStringLiteral("f75c76d2-129e-4dad-a1dd-7866124401e7");
const QString BleTransport::fromRadioUuid = QStringLiteral("2c55e69e-4993-11ed-b878-0242ac120002");
const QString BleTransport::fromNumberUuid = QStringLiteral("ed9da18c-a800-4f66-a670-aa7547e34453");
const QString BleTransport::logRecordUuid = QStringLiteral("5a3d6e49-06e6-4423-9944-e9de8cdf9547");

BleTransport::BleTransport(std::shared_ptr<BleCentral> central, const QString& deviceId, const QString& name,
                           LogAction log, Timings timings, QObject* parent)
    : Transport(parent),
      _central(std::move(central)),
      _deviceId(deviceId),
      _name(name),
      _logAction(std::move(log)),
      _timings(timings) {}

// QObject would drop these connections too, but only after this class's members are gone; a signal
// in between would reach a half-destroyed object.
BleTransport::~BleTransport() {
    for (const QMetaObject::Connection& c : std::as_const(_subscriptions)) QObject::disconnect(c);
}

QString BleTransport::description() const { return QStringLiteral("BLE %1 (%2)").arg(_name, _deviceId); }

// Only letter case is ignored: "6BA1B218-…" equals "6ba1b218-…", but a short or braced form of the
// same UUID does not match.
bool BleTransport::_sameUuid(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

void BleTransport::_log(const QString& line) const {
    if (_logAction) _logAction(line);
}

// Does nothing once the connect is settled, so the first failure is the one reported. Moving the
// promise out empties _connecting before those waiting on it are told.
void BleTransport::_failConnect(const LinkError& error) {
    if (!_connecting) return;
    if (_connectTimer) _connectTimer->stop();
    auto promise = std::move(_connecting);
    promise->setException(error);
    promise->finish();
}

QFuture<void> BleTransport::connect() {
    // One attempt per object: a second call is refused even if the first one failed.
    if (_connectCalled) return failedFuture(LinkError(QStringLiteral("BLE: соединение уже открывалось")));
    _connectCalled = true;
    if (isClosed()) return failedFuture(LinkError(*closeReason()));

    _connecting = std::make_unique<QPromise<void>>();
    _connecting->start();
    // Taken now, because a failure during the steps below may have emptied _connecting before the
    // return.
    const QFuture<void> result = _connecting->future();

    // 1. Any report of the device as not connected ends the link, also during connect.
    _subscriptions.append(QObject::connect(_central.get(), &BleCentral::connectionStateChanged, this,
                                           [this](const QString& id, bool connected) {
                                               // The central reports on devices by identifier, so
                                               // reports about other devices are skipped.
                                               if (id == _deviceId && !connected)
                                                   _finish(QStringLiteral("BLE: соединение разорвано"));
                                           }));
    _log(QStringLiteral("BLE: подключение…"));

    // 3. Connect, limited in time.
    _connectTimer = new QTimer(this);
    _connectTimer->setSingleShot(true);
    QObject::connect(_connectTimer, &QTimer::timeout, this, [this] {
        // The limit is in milliseconds and shown in seconds: 2500 reads as 2.5.
        _failConnect(LinkError(
            QStringLiteral("BLE: нет соединения за %1 с").arg(double(_timings.connectTimeout.count()) / 1000.0),
            LinkError::Kind::timeout));
    });
    // The timer covers the device connection only; it is stopped before service discovery starts,
    // and the later steps have no limit from it.
    _connectTimer->start(_timings.connectTimeout);
    whenFinished(_central->connectDevice(_deviceId), this, [this](const QFuture<void>& connected) {
        // An answer that comes after the timeout or a close must not carry the connect on.
        if (!_stillConnecting()) return;
        _connectTimer->stop();
        if (const auto error = futureError(connected)) {
            _failConnect(*error);
            return;
        }
        _onDeviceConnected();
    });
    return result;
}

void BleTransport::_onDeviceConnected() {
    _log(QStringLiteral("BLE: подключено, поиск сервисов…"));
    _discoverWithRetry(1);
}

// Attempts count from 1. With discoveryAttempts at 3, failures 1 and 2 are logged and retried
// after the delay, and failure 3 fails the connect with its own error.
void BleTransport::_discoverWithRetry(int attempt) {
    whenFinished(_central->discoverServices(_deviceId), this,
                 [this, attempt](const QFuture<QList<BleService>>& discovered) {
                     if (!_stillConnecting()) return;
                     const auto error = futureError(discovered);
                     if (!error) {
                         _onServices(discovered.result());
                         return;
                     }
                     if (attempt >= _timings.discoveryAttempts || isClosed()) {
                         _failConnect(*error);
                         return;
                     }
                     _log(QStringLiteral("BLE: сервисы ещё не готовы (%1/%2), жду…")
                              .arg(attempt)
                              .arg(_timings.discoveryAttempts));
                     QTimer::singleShot(_timings.discoveryRetryDelay, this, [this, attempt] {
                         // The state is tested again because the link can end during the delay.
                         if (!_stillConnecting()) return;
                         if (isClosed()) {
                             _failConnect(LinkError(*closeReason()));
                             return;
                         }
                         _discoverWithRetry(attempt + 1);
                     });
                 });
}

void BleTransport::_onServices(const QList<BleService>& services) {
    const BleService* radio = nullptr;
    for (const BleService& service : services) {
        if (_sameUuid(service.uuid, serviceUuid)) {
            radio = &service;
            break;
        }
    }
    if (!radio) {
        _failConnect(LinkError(QStringLiteral("сервис Durazodaze не найден")));
        return;
    }
    // `radio` points into the list, which need not outlive this call, so the UUID is copied. It
    // keeps the device's own spelling for later calls, and send refuses to write while it is
    // empty.
    _service = radio->uuid;
    // The log characteristic is optional; without it the connect still succeeds.
    _hasLogRadio = std::any_of(radio->characteristics.begin(), radio->characteristics.end(),
                               [](const QString& c) { return _sameUuid(c, logRecordUuid); });

    whenFinished(_central->requestMtu(_deviceId, requestedMtu), this,
                 [this](const QFuture<int>& granted) { _onMtu(granted); });
}

void BleTransport::_onMtu(const QFuture<int>& granted) {
    if (!_stillConnecting()) return;
    // A refused MTU is only logged, and the connect goes on with the size the link already has.
    if (const auto error = futureError(granted))
        _log(QStringLiteral("BLE: MTU не изменён (%1)").arg(error->message()));
    else
        _log(QStringLiteral("BLE: MTU %1").arg(granted.result()));

    // 9. Every from-number notification starts a read loop.
    _subscriptions.append(QObject::connect(_central.get(), &BleCentral::characteristicNotified, this,
                                           [this](const QString& id, const QString& characteristic, const QByteArray&) {
                                               if (id == _deviceId && _sameUuid(characteristic, fromNumberUuid))
                                                   _drain();
                                           }));
    // The handler is attached above before notifications are switched on, so the first one is not
    // missed.
    whenFinished(_central->setNotifications(_deviceId, _service, fromNumberUuid, true), this,
                 [this](const QFuture<void>& enabled) {
                     if (!_stillConnecting()) return;
                     if (const auto error = futureError(enabled)) {
                         _failConnect(*error);
                         return;
                     }
                     _subscribeLogRadio();
                 });
}

void BleTransport::_subscribeLogRadio() {
    // Success is the one way out of the connect that does not go through _failConnect. Like there,
    // the promise is moved out first, so _connecting is already empty when the caller hears of it.
    const auto done = [this] {
        auto promise = std::move(_connecting);
        promise->finish();
    };
    if (!_hasLogRadio) {
        _log(QStringLiteral("BLE: logRadio нет (старая прошивка) — лог только через FromRadio"));
        done();
        return;
    }
    _subscriptions.append(
        QObject::connect(_central.get(), &BleCentral::characteristicNotified, this,
                         [this](const QString& id, const QString& characteristic, const QByteArray& value) {
                             if (id == _deviceId && _sameUuid(characteristic, logRecordUuid))
                                 emit logs(NodeLogRecord{value});
                         }));
    whenFinished(_central->setNotifications(_deviceId, _service, logRecordUuid, true), this,
                 [this, done](const QFuture<void>& enabled) {
                     if (!_stillConnecting()) return;
                     if (const auto error = futureError(enabled)) {
                         // A device that offers the log characteristic but refuses its
                         // notifications fails the whole connect, unlike a device without it.
                         _failConnect(*error);
                         return;
                     }
                     _log(QStringLiteral("BLE: подписка на logRadio"));
                     done();
                 });
}

// Oversized data and a link without a known service are refused before anything is written.
// Otherwise the result follows the write with response.
QFuture<void> BleTransport::send(const QByteArray& bytes) {
    if (const auto oversize = _oversizeError(bytes)) return failedFuture(LinkError(*oversize));
    if (_service.isEmpty()) return failedFuture(LinkError(QStringLiteral("BLE: соединение не открыто")));

    // The completion handler shares the promise, which has to outlive this call.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenFinished(_central->writeCharacteristic(_deviceId, _service, toRadioUuid, bytes), this,
                 [this, promise](const QFuture<void>& written) {
                     if (const auto error = futureError(written)) {
                         promise->setException(*error);
                         promise->finish();
                         return;
                     }
                     // The sender is told first, so its result does not wait for the reads that
                     // follow. A failed write starts no reads.
                     promise->finish();
                     _drain();
                 });
    return promise->future();
}

// Keeps one read loop at a time. A trigger during a running loop only sets _drainAgain, so three
// notifications in that time cost one more pass, not three.
void BleTransport::_drain() {
    if (_draining) {
        _drainAgain = true;
        return;
    }
    _draining = true;
    _drainAgain = false;
    _readPass();
}

// Reads one value and calls itself again until an empty value ends the pass. The closed check
// comes before each read, so a link closed by a fromRadio handler stops the loop.
void BleTransport::_readPass() {
    if (isClosed()) {
        _endDrain();
        return;
    }
    whenFinished(_central->readCharacteristic(_deviceId, _service, fromRadioUuid), this,
                 [this](const QFuture<QByteArray>& read) {
                     // A read error ends the loop but not the link; the next notification or
                     // finished write starts a new loop.
                     if (const auto error = futureError(read)) {
                         _log(QStringLiteral("BLE: ошибка чтения fromRadio: ") + error->message());
                         _endDrain();
                         return;
                     }
                     const QByteArray value = read.result();
                     if (!value.isEmpty()) {
                         // The value is handed on before the next read is asked for, which keeps
                         // the order in which the radio gave them.
                         emit fromRadio(value);
                         _readPass();
                         return;
                     }
                     // This pass is over; a trigger that came meanwhile asks for one more.
                     if (_drainAgain && !isClosed()) {
                         _drainAgain = false;
                         _readPass();
                         return;
                     }
                     _endDrain();
                 });
}

void BleTransport::_endDrain() { _draining = false; }

QFuture<void> BleTransport::close() {
    const QString reason = QStringLiteral("отключено пользователем");
    _finish(reason);
    // Settles a connect that is still waiting, with the same reason; without one it does nothing.
    _failConnect(LinkError(reason));
    // The handlers go before the disconnect is requested, so the report it causes no longer comes
    // back here. Emptying the list leaves nothing for a second close or the destructor to drop
    // again.
    const QList<QMetaObject::Connection> subscriptions = std::exchange(_subscriptions, {});
    for (const QMetaObject::Connection& c : subscriptions) QObject::disconnect(c);

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Errors of the disconnect are dropped: the link is over either way.
    whenFinished(_central->disconnectDevice(_deviceId), this, [promise](const QFuture<void>&) { promise->finish(); });
    return promise->future();
}
