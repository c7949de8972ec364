#include "mirror/mirror_realtime.h"

#include "core/async/future_outcome.h"
#include "mirror/mirror_format_error.h"
#include "mirror/mirror_json.h"
#include "mirror/mirror_limits.h"

#include <QPromise>
#include <QWebSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

const char* const openedProperty = "tarvoltOpened";
const char* const endedProperty = "tarvoltEnded";
const char* const openLimitName = "tarvoltOpenLimit";

// Frames decoded on the thread of the feed: a small one, as long as all of them in one second
// stay within a few milliseconds of decoding.
constexpr qint64 inlineFrameBytes = 4 * 1024;
constexpr qint64 inlineBytesPerSecond = 64 * 1024;

}  // namespace

MirrorRealtime::MirrorRealtime(QUrl url, Handler onEvent, Log log, QObject* parent)
    : MirrorRealtime(std::move(url), std::move(onEvent), std::move(log), Timings(), parent) {}

MirrorRealtime::MirrorRealtime(QUrl url, Handler onEvent, Log log, Timings timings, QObject* parent)
    : QObject(parent), _url(std::move(url)), _onEvent(std::move(onEvent)), _logFn(std::move(log)), _timings(timings) {
    _decoder.setMaxThreadCount(1);
    _countdown.setInterval(_timings.second);
    connect(&_countdown, &QTimer::timeout, this, &MirrorRealtime::_onCountdownTick);
    _ping.setInterval(_timings.pingInterval);
    connect(&_ping, &QTimer::timeout, this, &MirrorRealtime::_onPingTick);
}

MirrorRealtime::~MirrorRealtime() {
    dispose();
    // A frame still decoding finishes before the pool goes; its result is not used.
    _decoder.waitForDone();
}

void MirrorRealtime::start() {
    if (_running || _disposed) return;
    _running = true;
    _connect();
}

void MirrorRealtime::reconnectNow() {
    if (!_running) return;
    _attempt = 0;
    _countdown.stop();
    _ping.stop();
    if (QWebSocket* socket = _socket) {
        _socket = nullptr;
        _retire(socket);
    }
    _connect();
}

void MirrorRealtime::dispose() {
    if (_disposed) return;
    _running = false;
    _countdown.stop();
    _ping.stop();
    _forgetWaiting();
    if (QWebSocket* socket = _socket) {
        _socket = nullptr;
        _retire(socket);
    }
    _disposed = true;
}

void MirrorRealtime::_connect() {
    if (!_running) return;
    _setState(MirrorState::connecting);
    const quint64 token = ++_token;
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingFrameSize(quint64(std::max<qint64>(1, _limits.frameBytes)));
    socket->setMaxAllowedIncomingMessageSize(quint64(std::max<qint64>(1, _limits.messageBytes)));

    auto* openLimit = new QTimer(socket);
    openLimit->setObjectName(QLatin1String(openLimitName));
    openLimit->setSingleShot(true);
    connect(openLimit, &QTimer::timeout, this, [this, socket, token] {
        _onOpenFailed(socket, token, QStringLiteral("нет ответа за %1 с").arg(_timings.openTimeout.count() / 1000.0));
    });
    connect(socket, &QWebSocket::connected, this, [this, socket, token, openLimit] {
        openLimit->stop();
        _onOpened(socket, token);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket, token](QAbstractSocket::SocketError) {
                if (!socket->property(openedProperty).toBool()) {
                    _onOpenFailed(socket, token, socket->errorString());
                } else if (socket == _socket) {
                    _lastError = socket->errorString();
                    _notify();
                }
            });
    connect(socket, &QWebSocket::disconnected, this, [this, socket, token] {
        if (!socket->property(openedProperty).toBool()) {
            const QString error = socket->errorString();
            _onOpenFailed(socket, token, error.isEmpty() ? QStringLiteral("соединение закрыто") : error);
        } else {
            _onClosed(socket);
        }
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == _socket) _onFrame(&text, nullptr);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& bytes) {
        if (socket == _socket) _onFrame(nullptr, &bytes);
    });
    connect(socket, &QWebSocket::pong, this, [this, socket](quint64, const QByteArray&) {
        if (socket == _socket) _pongPending = false;
    });
    openLimit->start(_timings.openTimeout);
    socket->open(_url);
}

void MirrorRealtime::_onOpened(QWebSocket* socket, quint64 token) {
    socket->setProperty(openedProperty, true);
    if (!_running || token != _token) {
        // Superseded by a newer attempt, or the feed was disposed meanwhile.
        _retire(socket);
        return;
    }
    _socket = socket;
    // After overflows the next wait still grows: a server that floods every connection is not
    // reconnected to at once each time.
    _attemptBeforeOpen = _attempt;
    _frameTaken = false;
    _attempt = _overflows;
    _framesThisSecond = 0;
    _second.start();
    _lastError.reset();
    _pongPending = false;
    _ping.start();
    _setState(MirrorState::connected);
    _log(QStringLiteral("Зеркало: подключено"));
}

void MirrorRealtime::_onOpenFailed(QWebSocket* socket, quint64 token, const QString& error) {
    if (socket->property(endedProperty).toBool()) return;
    socket->setProperty(endedProperty, true);
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
    if (!_running || token != _token) return;
    _lastError = error;
    _scheduleRetry();
}

void MirrorRealtime::_onClosed(QWebSocket* socket) {
    if (socket->property(endedProperty).toBool()) return;
    socket->setProperty(endedProperty, true);
    if (socket != _socket) return;
    _socket = nullptr;
    _ping.stop();
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    const QWebSocketProtocol::CloseCode code = socket->closeCode();
    if (!_lastError && code == QWebSocketProtocol::CloseCodeTooMuchData)
        _lastError = QStringLiteral("сообщение сервера больше допустимого");
    // A server that sends a frame refused here (too large, not UTF-8, against the protocol) on
    // every connection is not connected to again every second.
    const bool refused = code == QWebSocketProtocol::CloseCodeTooMuchData ||
                         code == QWebSocketProtocol::CloseCodeWrongDatatype ||
                         code == QWebSocketProtocol::CloseCodeProtocolError;
    if (refused && !_frameTaken) _attempt = std::max(_attempt, _attemptBeforeOpen);
    QString line = QStringLiteral("Зеркало: соединение закрыто");
    if (_lastError) line += QStringLiteral(" (") + *_lastError + QLatin1Char(')');
    _log(line);
    _scheduleRetry();
}

void MirrorRealtime::_onPingTick() {
    QWebSocket* socket = _socket;
    if (!socket) return;
    if (_pongPending) {
        // The last ping went unanswered: the connection is taken as dead.
        _lastError = QStringLiteral("сервер не ответил на пинг");
        _onClosed(socket);
        socket->abort();
        return;
    }
    // A connection that keeps answering has come through its overflows: the waits start again.
    if (_overflows > 0 && _ping.isActive()) {
        _overflows = 0;
        _attempt = 0;
    }
    _pongPending = true;
    socket->ping();
}

void MirrorRealtime::_scheduleRetry() {
    if (!_running) return;
    const int index = std::clamp(_attempt, 0, int(retryDelays.size()) - 1);
    _attempt += 1;
    _secondsLeft = retryDelays[size_t(index)];
    _setState(MirrorState::waiting);
    _notify();
    _countdown.start();
}

void MirrorRealtime::_onCountdownTick() {
    if (_secondsLeft > 1) {
        _secondsLeft -= 1;
        _notify();
        return;
    }
    _countdown.stop();
    _connect();
}

void MirrorRealtime::_onFrame(const QString* text, const QByteArray* bytes) {
    // A text frame is held as UTF-16, two bytes a character.
    const qint64 size = text ? qint64(text->size()) * 2 : bytes->size();
    if (!_second.isValid() || _second.elapsed() >= 1000) {
        _second.start();
        _framesThisSecond = 0;
        _inlineBytesThisSecond = 0;
    }
    ++_framesThisSecond;
    if (_framesThisSecond > _limits.eventsPerSecond ||
        _decoding.size() + _queue.size() >= qsizetype(_limits.queuedEvents) ||
        _queuedBytes + size > _limits.queuedBytes) {
        _overflow();
        return;
    }
    _queuedBytes += size;
    _frameTaken = true;
    auto decode = [text = text ? *text : QString(), frame = bytes ? *bytes : QByteArray(), isText = text != nullptr,
                   dropped = _dropDecoding]() -> Decoded {
        // Frames waiting when the queue was given up are not decoded any more.
        if (dropped->load()) return {};
        const std::optional<MirrorJson> value = isText ? MirrorJson::parse(text, nullptr, mirrorlimits::frameValues)
                                                       : MirrorJson::parse(frame, nullptr, mirrorlimits::frameValues);
        if (!value || !value->isObject()) return {};
        try {
            return {MirrorEvent::parse(*value), std::nullopt};
        } catch (...) {
            return {MirrorEvent(), MirrorLogError::of(std::current_exception())};
        }
    };
    // A small frame with nothing decoding before it takes less than a millisecond and is decoded
    // here, up to a small amount a second; every other frame goes to the decoding thread.
    if (_decoding.isEmpty() && size <= inlineFrameBytes && _inlineBytesThisSecond + size <= inlineBytesPerSecond) {
        _inlineBytesThisSecond += size;
        _decoding.append({QtFuture::makeReadyFuture(decode()), size});
        _onDecoded();
        return;
    }
    QFuture<Decoded> result = QtConcurrent::run(&_decoder, std::move(decode));
    _decoding.append({result, size});
    whenFinished(result, this, [this](const QFuture<Decoded>&) { _onDecoded(); });
}

void MirrorRealtime::_onDecoded() {
    // Results are taken in arrival order.
    while (!_decoding.isEmpty() && _decoding.first().result.isFinished()) {
        const Decoding done = _decoding.takeFirst();
        // A frame whose decoding was dropped (its pool cleared) is given up like an unknown one.
        if (failureOf(done.result)) {
            _queuedBytes -= done.bytes;
            continue;
        }
        Decoded decoded = done.result.result();
        if (decoded.failure && _uncaught) _uncaught(*decoded.failure);
        if (decoded.event.isOther()) {
            _queuedBytes -= done.bytes;
            continue;
        }
        _queue.append({std::move(decoded.event), done.bytes});
    }
    _pump();
}

void MirrorRealtime::_forgetWaiting() {
    _queue.clear();
    _decoding.clear();
    _dropDecoding->store(true);
    _dropDecoding = std::make_shared<std::atomic_bool>(false);
    _queuedBytes = 0;
}

void MirrorRealtime::_overflow() {
    QWebSocket* socket = _socket;
    _forgetWaiting();
    _overflows = std::min(_overflows + 1, int(retryDelays.size()) - 1);
    _attempt = _overflows;
    _log(QStringLiteral("Зеркало: событий больше, чем успевают обработаться; пропущенное загружается заново"));
    if (_resync) _resync();
    if (!socket) return;
    _lastError = QStringLiteral("очередь событий переполнена");
    _onClosed(socket);
    socket->abort();
}

void MirrorRealtime::_pump() {
    if (_handling || _queue.isEmpty() || !_running) return;
    const Queued queued = _queue.takeFirst();
    const MirrorEvent& event = queued.event;
    _queuedBytes -= queued.bytes;
    _handling = true;
    QFuture<void> handled;
    try {
        handled = _onEvent(event);
    } catch (...) {
        handled = failedFuture(std::current_exception());
    }
    const QString kind = event.kindName();
    // Not a continuation: a future that was cancelled is reported too, so nothing can stall the
    // chain.
    onOutcome(handled, this, [this, kind](const std::exception_ptr& failure) {
        if (failure) _log(QStringLiteral("Зеркало: ошибка обработки ") + kind, MirrorLogError::of(failure));
        _handling = false;
        _pump();
    });
}

void MirrorRealtime::_setState(MirrorState state) {
    if (_state == state) return;
    _state = state;
    _notify();
}

void MirrorRealtime::_notify() {
    if (!_disposed) emit changed();
}

void MirrorRealtime::_log(const QString& text, const std::optional<MirrorLogError>& error) {
    if (_logFn) _logFn(text, error);
}

void MirrorRealtime::_retire(QWebSocket* socket) {
    socket->setProperty(endedProperty, true);
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (auto* openLimit = socket->findChild<QTimer*>(QLatin1String(openLimitName), Qt::FindDirectChildrenOnly))
        openLimit->stop();
    // Kept until the close handshake is done (or a few seconds at most), so the peer sees 1001.
    socket->setParent(nullptr);
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(5000, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}
