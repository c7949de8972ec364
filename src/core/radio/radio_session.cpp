#include "core/radio/radio_session.h"

#include <exception>
#include <variant>

#include "core/async/future_outcome.h"
#include "core/proto/wire.h"
#include "core/radio/frame_description.h"
#include "core/radio/journal_redaction.h"
#include "core/transport/link_error.h"

namespace {

const QString _noLink = QStringLiteral("нет соединения с нодой");

durazodaze::ToRadio _wantConfigMessage(quint32 number) {
    durazodaze::ToRadio message;
    message.set_want_config_id(number);
    return message;
}

}  // namespace

QString formatDuration(std::chrono::milliseconds duration) {
    const qint64 total = std::max<qint64>(0, duration.count() / 1000);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 seconds = total % 60;
    if (hours >= 1) return QStringLiteral("%1ч %2м %3с").arg(hours).arg(minutes).arg(seconds);
    if (minutes >= 1) return QStringLiteral("%1м %2с").arg(minutes).arg(seconds);
    return QStringLiteral("%1с").arg(seconds);
}

RadioSession::RadioSession(Journal& journal, std::shared_ptr<RadioClock> clock, RadioTimings timings,
                           SendQueue::Random random, QObject* parent)
    : QObject(parent),
      _journal(journal),
      _clock(clock ? std::move(clock) : std::make_shared<SystemRadioClock>()),
      _timings(timings) {
    _queue = std::make_unique<SendQueue>([this](const durazodaze::ToRadio& message) { return send(message); }, _clock,
                                         _timings, std::move(random));
    _heartbeat = _clock->makeTimer();
    _heartbeat->setAction([this] { _sendHeartbeat(); });
    _heartbeatWait = _clock->makeTimer();
    _heartbeatWait->setAction([this] { _onHeartbeatWait(); });
    _nodesWatch = _clock->makeTimer();
    _nodesWatch->setAction([this] { _onNodesWatch(); });
    _reconnectTimer = _clock->makeTimer();
    // An attempt tells how it went through the state and the journal; its future always finishes.
    _reconnectTimer->setAction([this] { ignoreOutcome(_connect()); });
}

RadioSession::~RadioSession() {
    _disposed = true;
    _manual = true;
    _heartbeat.reset();
    _heartbeatWait.reset();
    _nodesWatch.reset();
    _reconnectTimer.reset();
    for (const QMetaObject::Connection& subscription : std::as_const(_subscriptions)) QObject::disconnect(subscription);
    _subscriptions.clear();
    // Every waiting sender gets its result; the queue sends nothing more.
    _queue.reset();
    // A transport still open is dropped with the session (its destructor releases the link);
    // the ones still closing are children and go with it too.
    delete _transport;
    _transport = nullptr;
}

void RadioSession::setAutoReconnect(bool on) {
    if (on == _autoReconnect) return;
    _autoReconnect = on;
    if (_disposed) return;
    emit autoReconnectChanged(on);
    emit changed();
}

// --- Connecting ------------------------------------------------------------------------

QFuture<void> RadioSession::connectTo(const RadioTarget& target) {
    const quint64 operation = ++_operation;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    whenFinished(_disconnect(true), this, [this, operation, target, done](const QFuture<void>&) {
        if (operation != _operation || _disposed) {
            // A later connect, disconnect or reconnect took over while the old link closed.
            done->finish();
            return;
        }
        _target = target;
        _attempt = 0;
        _dropCount = 0;
        _manual = false;
        whenFinished(_connect(), this, [done](const QFuture<void>&) { done->finish(); });
    });
    return done->future();
}

QFuture<void> RadioSession::reconnect() {
    if (!_target || _disposed) return readyFuture();
    if (_state != RadioState::idle && _state != RadioState::waitingReconnect) return readyFuture();
    ++_operation;
    _manual = false;
    return _connect();
}

QFuture<void> RadioSession::_connect() {
    if (!_target || _disposed) return readyFuture();
    _reconnectTimer->stop();
    if (_transport) {
        // Never two links at once: a transport left over is closed before a new one opens.
        ignoreOutcome(_teardown());
    }
    ++_attempt;
    _setState(RadioState::connecting);

    const quint64 generation = ++_generation;
    auto done = std::make_shared<QPromise<void>>();
    done->start();

    QPointer<RadioSession> self(this);
    const Transport::LogAction log = [self](const QString& line) {
        if (self) self->_app(line);
    };
    std::unique_ptr<Transport> made;
    std::optional<LinkError> makeError;
    try {
        made = _target->makeTransport(log);
    } catch (const LinkError& error) {
        makeError = error;
    } catch (const std::exception& error) {
        makeError = LinkError(QString::fromUtf8(error.what()));
    }
    if (!made) {
        _failAttempt(makeError.value_or(LinkError(QStringLiteral("транспорт не создан"))), done);
        return done->future();
    }

    Transport* transport = made.release();
    transport->setParent(this);
    _transport = transport;
    _app(QStringLiteral("Попытка #%1: %2").arg(_attempt).arg(transport->description()));
    _subscribe(transport);

    const QPointer<Transport> guard(transport);
    whenFinished(transport->connect(), this, [this, generation, guard, done](const QFuture<void>& connected) {
        if (generation != _generation || !guard || guard != _transport) {
            _dropSuperseded(guard, connected);
            done->finish();
            return;
        }
        if (const auto error = futureError(connected)) {
            _failAttempt(*error, done);
            return;
        }
        whenFinished(guard->closed(), this, [this, guard](const QFuture<QString>& closed) {
            if (guard && closed.resultCount() > 0) _onClosed(guard, closed.result());
        });

        _setState(RadioState::configuring);
        _app(QStringLiteral("want_config: конфигурация (%1)").arg(configRequest));
        whenFinished(_sendOn(guard, _wantConfigMessage(configRequest)), this,
                     [this, generation, guard, done](const QFuture<void>& sent) {
                         if (generation != _generation || !guard || guard != _transport) {
                             done->finish();
                             return;
                         }
                         if (const auto error = futureError(sent)) {
                             _failAttempt(*error, done);
                             return;
                         }
                         _startHeartbeat(guard);
                         done->finish();
                     });
    });
    return done->future();
}

void RadioSession::_failAttempt(const LinkError& error, const std::shared_ptr<QPromise<void>>& done) {
    QString line = QStringLiteral("Ошибка подключения: ") + error.message();
    // A time-out may be a radio that waited for its PIN while pairing.
    if (error.isTimeout()) line += QStringLiteral(" (возможно, ждали ввода PIN при сопряжении)");
    _app(line);
    // Status 133, a Bluetooth stack's failure for no stated reason, is usually gone a moment later;
    // it shows in the error's text.
    const bool gattError = error.message().contains(QStringLiteral("133"));
    const QFuture<void> torn = _teardown();
    const quint64 generation = _generation;
    whenFinished(torn, this, [this, generation, gattError, done](const QFuture<void>&) {
        if (generation == _generation) {
            if (gattError)
                _scheduleReconnect(_timings.reconnectAfterGattError);
            else
                _scheduleReconnect();
        }
        done->finish();
    });
}

void RadioSession::_dropSuperseded(const QPointer<Transport>& transport, const QFuture<void>& connected) {
    // The attempt was given up while it waited. Its transport was closed by the teardown
    // that superseded it; should it have connected all the same, close it now. Nothing else
    // of the session is touched.
    if (!transport || transport == _transport || futureError(connected)) return;
    whenFinished(transport->close(), this, [transport](const QFuture<void>&) {
        if (transport) transport->deleteLater();
    });
}

void RadioSession::setReadingPaused(bool paused) {
    _readingPaused = paused;
    if (_transport) _transport->setReadingPaused(paused);
}

void RadioSession::_subscribe(Transport* transport) {
    transport->setReadingPaused(_readingPaused);
    _subscriptions.append(QObject::connect(transport, &Transport::fromRadio, this,
                                           [this](const QByteArray& bytes) { _onFromRadio(bytes); }));
    _subscriptions.append(
        QObject::connect(transport, &Transport::logs, this, [this](const NodeLogChunk& chunk) { _onLog(chunk); }));
}

// --- Sending ---------------------------------------------------------------------------

QFuture<void> RadioSession::send(const durazodaze::ToRadio& message) {
    if (!_transport) return failedFuture(LinkError(_noLink));
    return _sendOn(_transport, message);
}

QFuture<void> RadioSession::_sendOn(Transport* transport, const durazodaze::ToRadio& message) {
    if (!transport) return failedFuture(LinkError(_noLink));
    return transport->send(writeToBuffer(message));
}

QFuture<DeliveryResult> RadioSession::sendPacket(durazodaze::MeshPacket& packet) {
    if (!_transport) return readyFuture(DeliveryResult(DeliveryStatus::disconnected));
    return _queue->enqueue(packet);
}

void RadioSession::refreshNodes() {
    if (_state == RadioState::ready) _wantConfig(nodesRequest, QStringLiteral("база нод"));
}

void RadioSession::_wantConfig(quint32 number, const QString& label) {
    _app(QStringLiteral("want_config: %1 (%2)").arg(label).arg(number));
    whenFinished(send(_wantConfigMessage(number)), this, [this](const QFuture<void>& sent) {
        if (const auto error = futureError(sent)) _app(QStringLiteral("want_config не отправлен: ") + error->message());
    });
}

// --- Ending the link -------------------------------------------------------------------

QFuture<void> RadioSession::disconnectRadio(bool quiet) {
    ++_operation;
    return _disconnect(quiet);
}

QFuture<void> RadioSession::_disconnect(bool quiet) {
    const bool wanted = !_manual;
    _manual = true;
    _reconnectTimer->stop();
    const quint64 generation = ++_generation;
    auto done = std::make_shared<QPromise<void>>();
    done->start();

    auto finishOff = [this, generation, wanted, quiet, done] {
        if (generation != _generation) {
            // A newer connect or disconnect took over; it finishes the job.
            done->finish();
            return;
        }
        const QFuture<void> torn = _teardown();
        const quint64 tornGeneration = _generation;
        whenFinished(torn, this, [this, tornGeneration, wanted, quiet, done](const QFuture<void>&) {
            if (tornGeneration == _generation) {
                _clearOwnNode();
                _setState(RadioState::idle);
                if (wanted && !quiet) _app(QStringLiteral("Отключено"));
            }
            done->finish();
        });
    };

    if (_transport) {
        // While the notice goes out the link is already ending: no heartbeat, no watchdog, no
        // frame handled.
        _heartbeat->stop();
        _heartbeatWait->stop();
        _nodesWatch->stop();
        for (const QMetaObject::Connection& subscription : std::as_const(_subscriptions))
            QObject::disconnect(subscription);
        _subscriptions.clear();

        durazodaze::ToRadio notice;
        notice.set_disconnect(true);
        // A failed notice changes nothing: the link is torn down all the same. A write that
        // hangs (a stalled link) is given up after a short while.
        auto once = std::make_shared<std::function<void()>>(std::move(finishOff));
        const std::shared_ptr<RadioTimer> limit = _clock->makeTimer();
        const std::weak_ptr<RadioTimer> weakLimit = limit;
        const auto finishOnce = [once, weakLimit] {
            if (const auto timer = weakLimit.lock()) timer->stop();
            if (*once) {
                const std::function<void()> finish = std::move(*once);
                *once = nullptr;
                finish();
            }
        };
        limit->setAction(finishOnce);
        limit->start(_timings.disconnectNotice);
        // The continuation keeps the timer until the write ends, which the link's close makes sure of.
        whenFinished(_sendOn(_transport, notice), this, [finishOnce, limit](const QFuture<void>&) { finishOnce(); });
    } else {
        finishOff();
    }
    return done->future();
}

QFuture<void> RadioSession::_teardown() {
    ++_generation;
    _heartbeat->stop();
    _heartbeatWait->stop();
    _nodesWatch->stop();
    _queue->reset();
    for (const QMetaObject::Connection& subscription : std::as_const(_subscriptions)) QObject::disconnect(subscription);
    _subscriptions.clear();
    Transport* transport = _transport;
    _transport = nullptr;
    _heartbeatTransport.clear();
    _connectedAt.reset();
    if (!transport) return readyFuture();

    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const QPointer<Transport> guard(transport);
    // Close errors are of no interest: the link is gone either way.
    whenFinished(transport->close(), this, [guard, done](const QFuture<void>&) {
        if (guard) guard->deleteLater();
        done->finish();
    });
    return done->future();
}

void RadioSession::_onClosed(Transport* transport, const QString& reason) {
    if (_manual || !transport || transport != _transport) return;
    ++_dropCount;
    QString line = QStringLiteral("Разрыв: ") + reason;
    if (_connectedAt) {
        const auto held = std::chrono::milliseconds(_connectedAt->msecsTo(_clock->now()));
        line += QStringLiteral(" (держалось ") + formatDuration(held) + QLatin1Char(')');
    }
    _app(line);
    const QFuture<void> torn = _teardown();
    const quint64 generation = _generation;
    whenFinished(torn, this, [this, generation](const QFuture<void>&) {
        if (generation == _generation) _scheduleReconnect();
    });
}

void RadioSession::_scheduleReconnect(std::optional<std::chrono::milliseconds> delay) {
    if (_manual || !_autoReconnect) {
        _setState(RadioState::idle);
        return;
    }
    _setState(RadioState::waitingReconnect);
    const std::chrono::milliseconds wait = delay.value_or(_timings.reconnect);
    _app(QStringLiteral("Переподключение через %1 с").arg(wait.count() / 1000));
    _reconnectTimer->stop();
    _reconnectTimer->start(wait);
}

void RadioSession::dispose() {
    if (_disposed) return;
    _disposed = true;
    _manual = true;
    _reconnectTimer->stop();
    ignoreOutcome(_teardown());
    emit packetsClosed();
}

// --- Heartbeat -------------------------------------------------------------------------

void RadioSession::_startHeartbeat(Transport* transport) {
    _heartbeat->stop();
    _heartbeatAnswered = false;
    const auto period = transport->kind() == EndpointKind::tcp ? _timings.heartbeatTcp : _timings.heartbeatOther;
    _heartbeat->start(period, true);
}

void RadioSession::_sendHeartbeat() {
    const QPointer<Transport> transport(_transport);
    if (!transport) return;
    const qint64 rx = _rxCount;
    durazodaze::ToRadio message;
    message.mutable_heartbeat();
    whenFinished(_sendOn(transport, message), this, [this, transport, rx](const QFuture<void>& sent) {
        if (!transport || transport != _transport) {
            // The link changed while the heartbeat went out.
            return;
        }
        if (const auto error = futureError(sent)) {
            _app(QStringLiteral("heartbeat не отправлен: ") + error->message());
            return;
        }
        _heartbeatTransport = transport;
        _heartbeatRx = rx;
        _heartbeatWait->stop();
        _heartbeatWait->start(_timings.heartbeatAnswer);
    });
}

void RadioSession::_onHeartbeatWait() {
    Transport* transport = _heartbeatTransport;
    if (!transport || transport != _transport) return;
    if (_rxCount != _heartbeatRx) {
        _heartbeatAnswered = true;
        return;
    }
    // Only a TCP radio that has answered before is taken to be gone when it falls silent;
    // serial and Bluetooth LE radios, and radios that never answer heartbeats, are not.
    if (_heartbeatAnswered && transport->kind() == EndpointKind::tcp)
        _onClosed(transport, QStringLiteral("нода не ответила на heartbeat"));
}

// --- Receiving -------------------------------------------------------------------------

void RadioSession::_onFromRadio(const QByteArray& bytes) {
    durazodaze::FromRadio frame;
    try {
        frame = fromBuffer<durazodaze::FromRadio>(bytes);
    } catch (const InvalidMessageError& error) {
        _app(QStringLiteral("Не разобран FromRadio (%1 байт): %2")
                 .arg(bytes.size())
                 .arg(QString::fromUtf8(error.what())));
        return;
    }
    ++_framesReceived;
    ++_rxCount;
    _lastRxAt = _clock->now();

    _takeOwnFacts(frame);
    if (frame.has_queue_status()) _queue->onQueueStatus(frame.queue_status());
    if (frame.has_packet() && frame.packet().has_decoded()) {
        const durazodaze::MeshPacket& packet = frame.packet();
        const durazodaze::Data& data = packet.decoded();
        if (data.portnum() == durazodaze::ROUTING_APP && data.request_id() != 0) {
            // An answer whose payload does not parse reaches nobody: its packet times out.
            durazodaze::Routing routing;
            if (parseInto(routing, data.payload().data(), qsizetype(data.payload().size())))
                _queue->onRouting(data.request_id(), routing.error_reason(), packet.ack_proof_status());
        }
    }
    if (frame.has_node_info() && _state == RadioState::loadingNodes) _armNodesWatch();
    if (frame.payload_variant_case() == durazodaze::FromRadio::kConfigCompleteId)
        _onConfigComplete(frame.config_complete_id());

    const bool batched = frame.has_node_info() && _state != RadioState::ready;
    if (batched) ++_pendingNodeInfos;
    const JournalKind kind = frame.has_log_record() ? JournalKind::node : JournalKind::radio;
    _journal.add(kind, describeFromRadio(frame), describeFromRadio(frame, true), !batched);

    if (!_disposed) emit packets(frame);
}

void RadioSession::_onLog(const NodeLogChunk& chunk) {
    _lastRxAt = _clock->now();
    ++_rxCount;
    if (const auto* record = std::get_if<NodeLogRecord>(&chunk)) {
        durazodaze::LogRecord parsed;
        if (!parseInto(parsed, record->bytes.constData(), record->bytes.size())) {
            _journal.add(JournalKind::node,
                         QStringLiteral("LogRecord (%1 байт) не разобран").arg(record->bytes.size()));
        } else {
            const QString text = describeLogRecord(parsed);
            _journal.add(JournalKind::node, text, redactNodeLog(text));
        }
    } else if (const auto* text = std::get_if<NodeLogText>(&chunk)) {
        const QStringList lines = _nodeLog.add(text->text);
        for (const QString& line : lines) _journal.add(JournalKind::node, line, redactNodeLog(line));
    }
}

void RadioSession::_onConfigComplete(quint32 number) {
    _flushNodeInfos();
    if (number == configRequest && _state == RadioState::configuring) {
        _setState(RadioState::loadingNodes);
        _nodesWatchTries = 0;
        _wantConfig(nodesRequest, QStringLiteral("база нод"));
        _armNodesWatch();
    } else if ((number == nodesRequest || number == everythingRequest) && _state == RadioState::loadingNodes) {
        _nodesWatch->stop();
        _connectedAt = _clock->now();
        _setState(RadioState::ready);
    }
}

void RadioSession::_armNodesWatch() {
    _nodesWatch->stop();
    _nodesWatch->start(_timings.nodesWatch);
}

void RadioSession::_onNodesWatch() {
    if (_state != RadioState::loadingNodes) return;
    const int tries = _nodesWatchTries++;
    if (tries == 0) {
        _app(QStringLiteral("Нет ответа на запрос базы нод — повтор"));
        _wantConfig(nodesRequest, QStringLiteral("база нод"));
        _armNodesWatch();
    } else if (tries == 1) {
        _app(QStringLiteral("Нет ответа — запрашиваю полную конфигурацию"));
        _wantConfig(everythingRequest, QStringLiteral("полная конфигурация"));
        _armNodesWatch();
    } else {
        _app(QStringLiteral("База нод не получена — работаем без неё"));
        _connectedAt = _clock->now();
        _setState(RadioState::ready);
    }
}

void RadioSession::_flushNodeInfos() {
    if (_pendingNodeInfos == 0) return;
    _journal.fileOnly(QStringLiteral("база нод: %1 записей").arg(_pendingNodeInfos));
    _pendingNodeInfos = 0;
}

// --- State -----------------------------------------------------------------------------

// Every state set is announced, also one to the state the session had: a disconnection while idle
// forgets the own node's facts, and its listeners read that here.
void RadioSession::_setState(RadioState state) {
    if (state == RadioState::ready || state == RadioState::connecting) _flushNodeInfos();
    if (_disposed) return;
    _state = state;
    emit stateChanged(state);
    emit changed();
}

// The own node's facts a frame carries. Taken without a word: the radio tells them while the link
// is configured and its nodes are loaded, and the state set that ends that step announces them. The
// own user may come again with a node download asked for while ready; it waits for the next state
// set, and what a screen shows of it (the model, the MAC address) is the same for the same radio.
void RadioSession::_takeOwnFacts(const durazodaze::FromRadio& frame) {
    if (frame.has_my_info()) {
        _myInfo = frame.my_info();
        _myNodeNum = frame.my_info().my_node_num();
    }
    if (frame.has_metadata()) _metadata = frame.metadata();
    if (frame.has_node_info() && _myNodeNum && frame.node_info().num() == *_myNodeNum)
        _myUser = frame.node_info().user();
}

void RadioSession::_clearOwnNode() {
    _myNodeNum.reset();
    _myInfo.reset();
    _myUser.reset();
    _metadata.reset();
}

void RadioSession::_app(const QString& text) { _journal.add(JournalKind::app, text); }
