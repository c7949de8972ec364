#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <chrono>
#include <memory>
#include <optional>

#include "core/proto/messages.h"
#include "core/radio/delivery_result.h"
#include "core/radio/journal.h"
#include "core/radio/node_log_lines.h"
#include "core/radio/radio_clock.h"
#include "core/radio/radio_state.h"
#include "core/radio/radio_timings.h"
#include "core/radio/send_queue.h"
#include "core/transport/radio_target.h"
#include "core/transport/transport.h"

// The text of a duration in whole hours, minutes and seconds: "1ч 2м 5с", "4м 0с", "7с".
QString formatDuration(std::chrono::milliseconds duration);

// The program's one live connection to a radio.
//
// Given a target it opens a new transport for every attempt, asks the radio for its
// configuration (request 69420) and then its node database (69421; 69422, everything, when
// the radio does not answer), keeps the link alive with heartbeats, reconnects after a drop,
// counts frames and drops, remembers the facts of the radio's own node, passes queue
// reports and routing answers to its send queue, writes every frame into the journal and
// publishes every parsed `FromRadio` through `packets`, in arrival order and only after it
// has handled the frame.
//
// Each connection attempt carries a generation number; anything that supersedes it (a new
// `connectTo`, a `disconnectRadio`, a teardown) moves the number on, and an attempt whose wait
// ends after that touches nothing of the session: it only closes its own transport.
class RadioSession : public QObject {
    Q_OBJECT

public:
    static constexpr quint32 configRequest = 69420;
    static constexpr quint32 nodesRequest = 69421;
    static constexpr quint32 everythingRequest = 69422;

    // The journal must outlive the session. Without a clock the system's is used; the random
    // source draws packet ids (a platform-seeded one when none is given).
    explicit RadioSession(Journal& journal, std::shared_ptr<RadioClock> clock = nullptr,
                          RadioTimings timings = RadioTimings(), SendQueue::Random random = SendQueue::Random(),
                          QObject* parent = nullptr);
    ~RadioSession() override;

    RadioSession(const RadioSession&) = delete;
    RadioSession& operator=(const RadioSession&) = delete;

    RadioState state() const { return _state; }
    // The target of the last `connectTo`; kept after a disconnection so that `reconnect` can
    // use it.
    const std::optional<RadioTarget>& target() const { return _target; }
    // When the link last became ready; cleared whenever it is torn down.
    const std::optional<QDateTime>& connectedAt() const { return _connectedAt; }
    // When the last frame or debug output arrived.
    const std::optional<QDateTime>& lastRxAt() const { return _lastRxAt; }
    // Frames parsed since the session was made.
    qint64 framesReceived() const { return _framesReceived; }
    // Unexpected losses of the link, and connection attempts, since the last `connectTo`.
    int dropCount() const { return _dropCount; }
    int attempt() const { return _attempt; }

    // Whether a drop or a failed attempt is followed by a new attempt; on at first. A change
    // takes effect at the next drop or failed attempt.
    bool autoReconnect() const { return _autoReconnect; }
    void setAutoReconnect(bool on);

    // The radio's own node; kept across drops and reconnections, cleared by `disconnectRadio`.
    const std::optional<quint32>& myNodeNum() const { return _myNodeNum; }
    const std::optional<durazodaze::MyNodeInfo>& myInfo() const { return _myInfo; }
    const std::optional<durazodaze::User>& myUser() const { return _myUser; }
    const std::optional<durazodaze::DeviceMetadata>& metadata() const { return _metadata; }

    SendQueue& queue() { return *_queue; }
    // Whether a transport is open or opening.
    bool hasTransport() const { return _transport != nullptr; }

    // Closes any current link quietly, stores the target, zeroes the counters and makes one
    // connection attempt. Completes once the attempt has sent its first configuration request,
    // or has failed and been handled (journalled, reconnection planned); never fails.
    [[nodiscard]] QFuture<void> connectTo(const RadioTarget& target);
    // One attempt to the stored target, counters kept. Acts only while idle or waiting to
    // reconnect: it never replaces a link that is open or opening.
    [[nodiscard]] QFuture<void> reconnect();
    // The user's disconnect: stops reconnecting, tells the radio, tears the link down,
    // forgets the own-node facts and goes idle, writing "Отключено" unless `quiet` or no
    // connection was wanted anyway.
    [[nodiscard]] QFuture<void> disconnectRadio(bool quiet = false);
    // Only while ready: asks the radio for its node database again.
    void refreshNodes();
    // Asks the link to stop (true) or go on (false) handing on frames, for the frames' consumer
    // that falls behind; kept for links made later. Nothing is dropped.
    void setReadingPaused(bool paused);

    // Writes one `ToRadio` to the current transport; fails with "нет соединения с нодой"
    // without one.
    [[nodiscard]] QFuture<void> send(const durazodaze::ToRadio& message);
    // Queues a mesh packet (a packet id of 0 is replaced, in the caller's packet too); without
    // a transport the result is `disconnected` at once. Never fails.
    [[nodiscard]] QFuture<DeliveryResult> sendPacket(durazodaze::MeshPacket& packet);

    // Stops for good: no reconnection, the link is torn down, `packetsClosed` is emitted and
    // no further change is announced.
    void dispose();
    bool isDisposed() const { return _disposed; }

signals:
    // Every state set, also the one it had.
    void stateChanged(RadioState state);
    void autoReconnectChanged(bool on);
    // Every state set (also the one it had) and every change of the reconnection flag; nothing
    // else. The target, the counters, the times and the own node's facts change without a word, and
    // listeners read them when the state is set: each of them takes its new value on the way to a
    // state set (a new target and attempt before `connecting`, the own node's facts while
    // configuring and loading nodes, a drop and the cleared `connectedAt` before the state after
    // the teardown, the forgotten facts of a disconnection before `idle`). The figures that move
    // with every frame (`framesReceived`, `lastRxAt`) are read by the connection screen every
    // second while it is shown.
    void changed();
    // Every parsed frame, after the session has handled it.
    void packets(const durazodaze::FromRadio& frame);
    // `dispose` ended the packet stream.
    void packetsClosed();

private:
    [[nodiscard]] QFuture<void> _disconnect(bool quiet);
    [[nodiscard]] QFuture<void> _connect();
    void _failAttempt(const LinkError& error, const std::shared_ptr<QPromise<void>>& done);
    void _dropSuperseded(const QPointer<Transport>& transport, const QFuture<void>& connected);
    void _subscribe(Transport* transport);
    [[nodiscard]] QFuture<void> _sendOn(Transport* transport, const durazodaze::ToRadio& message);
    [[nodiscard]] QFuture<void> _teardown();
    void _onClosed(Transport* transport, const QString& reason);
    void _scheduleReconnect(std::optional<std::chrono::milliseconds> delay = std::nullopt);

    void _startHeartbeat(Transport* transport);
    void _sendHeartbeat();
    void _onHeartbeatWait();

    void _onFromRadio(const QByteArray& bytes);
    void _onLog(const NodeLogChunk& chunk);
    void _onConfigComplete(quint32 number);
    void _wantConfig(quint32 number, const QString& label);
    void _armNodesWatch();
    void _onNodesWatch();
    void _flushNodeInfos();

    void _setState(RadioState state);
    void _takeOwnFacts(const durazodaze::FromRadio& frame);
    void _clearOwnNode();
    void _app(const QString& text);

    Journal& _journal;
    std::shared_ptr<RadioClock> _clock;
    RadioTimings _timings;

    RadioState _state = RadioState::idle;
    std::optional<RadioTarget> _target;
    std::optional<QDateTime> _connectedAt;
    std::optional<QDateTime> _lastRxAt;
    qint64 _framesReceived = 0;
    int _dropCount = 0;
    int _attempt = 0;
    bool _autoReconnect = true;
    bool _readingPaused = false;
    std::optional<quint32> _myNodeNum;
    std::optional<durazodaze::MyNodeInfo> _myInfo;
    std::optional<durazodaze::User> _myUser;
    std::optional<durazodaze::DeviceMetadata> _metadata;
    std::unique_ptr<SendQueue> _queue;

    // The transport of the current attempt (a child of the session), or none.
    Transport* _transport = nullptr;
    QList<QMetaObject::Connection> _subscriptions;
    // Frames plus debug chunks received; the heartbeat compares it.
    qint64 _rxCount = 0;
    // True while no connection is wanted.
    bool _manual = true;
    bool _disposed = false;
    // Moves on whenever a connection attempt or a teardown starts, and with every disconnect.
    quint64 _generation = 0;
    // Moves on with every connect, disconnect and acting reconnect of the caller.
    quint64 _operation = 0;

    std::unique_ptr<RadioTimer> _heartbeat;
    std::unique_ptr<RadioTimer> _heartbeatWait;
    QPointer<Transport> _heartbeatTransport;
    qint64 _heartbeatRx = 0;
    bool _heartbeatAnswered = false;
    std::unique_ptr<RadioTimer> _nodesWatch;
    int _nodesWatchTries = 0;
    std::unique_ptr<RadioTimer> _reconnectTimer;

    int _pendingNodeInfos = 0;
    NodeLogLines _nodeLog;
};
