#pragma once

#include "mirror/mirror_event.h"
#include "mirror/mirror_log_error.h"
#include "mirror/mirror_state.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

// The realtime feed of the mirror service: one WebSocket to the feed address, kept alive with
// pings and opened again after every failure or end, with a growing wait (1, 2, 4, 8, then 15
// seconds) that counts down visibly. Each frame is decoded into a MirrorEvent and handed to the
// handler strictly one after another, in arrival order, also across reconnections; a failing
// handler is journalled and the next event goes on.
//
// Every connection attempt carries a token: a socket whose attempt was superseded (by
// reconnectNow) or that opens after dispose is closed with the code 1001 ("going away") as soon
// as it opens, and its frames are never handled. An older attempt that opens late never takes
// the place of the newer one: the socket it would replace would stay open unwatched beside it,
// or the newer attempt, opening after it, would replace it again, so that the feed could hold
// two connections and take its events from the stale one.
class MirrorRealtime : public QObject {
    Q_OBJECT

public:
    struct Timings {
        // One step of the retry countdown.
        std::chrono::milliseconds second{1000};
        // How long opening the socket may take.
        std::chrono::milliseconds openTimeout{15000};
        // A ping is sent this often; a ping still unanswered at the next one ends the connection.
        std::chrono::milliseconds pingInterval{15000};
    };

    // What one connection may send. A frame or message above its limit ends the connection, and
    // so does an overflow: more events waiting than the queue holds, in number or in bytes (a
    // slow handler cannot keep up), or more events in one second than a mesh produces. The
    // waiting events are dropped, the resynchronisation handler is called and the feed connects
    // again after a wait that grows with every overflow in a row.
    struct Limits {
        qint64 frameBytes = 1024 * 1024;
        qint64 messageBytes = 1024 * 1024;
        int queuedEvents = 2000;
        // The frames of the waiting events, whether still being decoded or decoded: what one REST
        // answer may hold.
        qint64 queuedBytes = 16 * 1024 * 1024;
        // The fastest preset carries some 30 short packets a second on one channel, and each
        // message brings a few relay reports after it: 200 events a second is more than a mesh
        // produces.
        int eventsPerSecond = 200;
    };

    // Waits before the next attempt, in seconds, by the number of failures since the last
    // success (the last one repeats).
    static constexpr std::array<int, 5> retryDelays{1, 2, 4, 8, 15};

    // Applies one event; the next event waits for the returned future.
    using Handler = std::function<QFuture<void>(const MirrorEvent&)>;
    // Writes one journal line: the text, and the failure it reports when there is one.
    using Log = std::function<void(const QString& text, const std::optional<MirrorLogError>& error)>;
    // A frame whose record holds a value of the wrong kind: the event is dropped and the failure
    // goes to the program's handler of errors nobody else handles.
    using Uncaught = std::function<void(const MirrorLogError& error)>;

    MirrorRealtime(QUrl url, Handler onEvent, Log log, QObject* parent = nullptr);
    MirrorRealtime(QUrl url, Handler onEvent, Log log, Timings timings, QObject* parent = nullptr);
    // Disposes of the feed.
    ~MirrorRealtime() override;

    void setUncaughtHandler(Uncaught handler) { _uncaught = std::move(handler); }
    // Called when events were dropped because the queue was full: what they carried must be
    // fetched again some other way.
    void setResyncHandler(std::function<void()> handler) { _resync = std::move(handler); }
    // The limits of the next connections.
    void setLimits(const Limits& limits) { _limits = limits; }
    const Limits& limits() const { return _limits; }

    const QUrl& url() const { return _url; }
    MirrorState state() const { return _state; }
    // Seconds until the next attempt while waiting (never 0 while waiting).
    int secondsLeft() const { return _secondsLeft; }
    // Text of the last connection failure or socket error; none after a success.
    const std::optional<QString>& lastError() const { return _lastError; }
    // Failures since the last success.
    int attempt() const { return _attempt; }
    bool running() const { return _running; }

    // Starts connecting; nothing when already running.
    void start();
    // While running: forgets the failures, cancels the wait, closes the current socket (1001)
    // and connects at once. Nothing when not running.
    void reconnectNow();
    // Stops for good: not running, timers cancelled, the socket closed (1001), no more change
    // notifications.
    void dispose();

signals:
    // The state, the countdown or the last error changed.
    void changed();

private:
    void _connect();
    void _onOpened(QWebSocket* socket, quint64 token);
    void _onOpenFailed(QWebSocket* socket, quint64 token, const QString& error);
    void _onClosed(QWebSocket* socket);
    void _onPingTick();
    void _onCountdownTick();
    void _scheduleRetry();
    void _onFrame(const QString* text, const QByteArray* bytes);
    void _onDecoded();
    // Drops the events waiting and the frames being decoded.
    void _forgetWaiting();
    void _overflow();
    void _pump();
    void _setState(MirrorState state);
    void _notify();
    void _log(const QString& text, const std::optional<MirrorLogError>& error = std::nullopt);
    // Closes a socket with 1001 and lets it go once the close is done.
    void _retire(QWebSocket* socket);

    QUrl _url;
    Handler _onEvent;
    Log _logFn;
    Uncaught _uncaught;
    std::function<void()> _resync;
    Timings _timings;
    Limits _limits;

    MirrorState _state = MirrorState::idle;
    int _secondsLeft = 0;
    std::optional<QString> _lastError;
    int _attempt = 0;
    bool _running = false;
    bool _disposed = false;

    // The token of the newest attempt; older ones are stale.
    quint64 _token = 0;
    QPointer<QWebSocket> _socket;
    bool _pongPending = false;
    QTimer _countdown;
    QTimer _ping;

    // What decoding one frame gave: an event (MirrorOther for nothing to apply), or a record of
    // the wrong kind.
    struct Decoded {
        MirrorEvent event;
        std::optional<MirrorLogError> failure;
    };
    // Frames being decoded, in arrival order, with their sizes.
    struct Decoding {
        QFuture<Decoded> result;
        qint64 bytes = 0;
    };
    struct Queued {
        MirrorEvent event;
        qint64 bytes = 0;
    };

    // Frames are decoded one after another on a thread of their own, so the order holds and a
    // large frame never holds up the thread of the object.
    QThreadPool _decoder;
    QList<Decoding> _decoding;
    // Set for the frames being decoded when they are no longer wanted.
    std::shared_ptr<std::atomic_bool> _dropDecoding = std::make_shared<std::atomic_bool>(false);
    // Events waiting for the handler, oldest first, and whether one is being applied.
    QList<Queued> _queue;
    bool _handling = false;
    // Frame bytes of the events decoding and waiting.
    qint64 _queuedBytes = 0;
    // Frames arrived in the current second.
    QElapsedTimer _second;
    int _framesThisSecond = 0;
    qint64 _inlineBytesThisSecond = 0;
    // Overflows in a row: each one waits longer before connecting again.
    int _overflows = 0;
    // The failures counted before the current connection opened, and whether it has taken a
    // frame: a connection that ends on a frame it refused, before taking any, was no success,
    // and its wait goes on growing from there.
    int _attemptBeforeOpen = 0;
    bool _frameTaken = false;
};
