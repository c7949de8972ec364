#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

#include "core/proto/messages.h"

// A radio in memory, for tests and for trying the program without hardware. It takes the
// bytes of encoded `ToRadio` messages and answers with `FromRadio` frames the way a radio
// does; a link adapter carries both over TCP (FakeRadioServer), the fake serial port
// (FakeRadioSerial) or the fake Bluetooth LE central (FakeRadioBle).
//
// It holds an own node, its metadata, 8 channels, every configuration and module
// configuration section and a node database. It answers the configuration requests
// (69420: own node, metadata, channels, configuration, module configuration, completion;
// 69421: the node entries, own node first, then completion; 69422: both), heartbeats (with
// a queue report that names no packet), mesh packets (queue report, then a routing answer
// when the packet asks for an acknowledgement), admin get and set messages to the own node
// (answers carry the request's id) and the disconnect notice. It can push incoming texts,
// positions, telemetry and log records, and inject faults. Every `ToRadio` it receives is
// recorded, as bytes and parsed.
//
// What it sends goes out in order on the event loop, never from inside `receive`, so that
// a link is never re-entered from its own write.
class FakeRadio : public QObject {
    Q_OBJECT

public:
    static constexpr quint32 broadcast = 0xFFFFFFFF;
    static constexpr quint32 configRequest = 69420;
    static constexpr quint32 nodesRequest = 69421;
    static constexpr quint32 everythingRequest = 69422;

    struct Received {
        qint64 atMs = 0;  // since the fake was made
        QByteArray bytes;
        std::optional<durazodaze::ToRadio> message;  // none when the bytes did not parse
    };

    enum class QueueReport {
        normal,   // a report for every packet, res = queueResult
        none,     // no report at all
        wrongId,  // a report naming another packet id
    };

    enum class AckMode {
        normal,             // a routing answer after the queue report
        none,               // never
        beforeQueueReport,  // the routing answer first, then the report
        unparsable,         // an answer whose Routing payload does not parse
        held,               // kept until releaseHeldAcks()
    };

    explicit FakeRadio(int nodeCount = 3, quint32 ownNodeNum = 0xA1B2C3D4, QObject* parent = nullptr);

    // --- What the radio holds ---
    quint32 ownNodeNum() const { return myInfo.my_node_num(); }
    durazodaze::MyNodeInfo myInfo;
    durazodaze::DeviceMetadata metadata;
    QList<durazodaze::Channel> channels;            // 8, index 0 primary
    QList<durazodaze::Config> configs;              // one per section, in position order
    QList<durazodaze::ModuleConfig> moduleConfigs;  // one per section, in position order
    QList<durazodaze::NodeInfo> nodes;              // own node first
    QString cannedMessages = QStringLiteral("Да|Нет|Еду");
    QString ringtone = QStringLiteral("24:d=32,o=5,b=565:f6");
    durazodaze::User ownUser() const;
    // Replaces the node database by `count` entries, own node first.
    void setNodeCount(int count);

    // --- Behaviour ---
    // Configuration requests that get no answer at all.
    QSet<quint32> ignoredConfigRequests;
    // How many heartbeats are still answered; negative: all of them.
    int heartbeatAnswers = -1;
    // Nothing is answered (everything is still recorded).
    bool silent = false;
    QueueReport queueReport = QueueReport::normal;
    int queueResult = 0;
    quint32 queueFree = 15;
    quint32 queueMax = 16;
    AckMode ackMode = AckMode::normal;
    durazodaze::Routing_Error routingError = durazodaze::Routing_Error_NONE;
    durazodaze::MeshPacket_AckProofStatus ackProof = durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_VALID;
    // The connection is closed after a disconnect notice.
    bool closeOnDisconnect = true;
    // After an admin set message is acknowledged: the radio announces a reboot and closes
    // the connection.
    bool rebootAfterSet = false;

    // --- Input ---
    // One `ToRadio` as its link delivered it (the frame payload, or a Bluetooth LE write).
    void receive(const QByteArray& bytes);

    // --- Records ---
    const QList<Received>& received() const { return _received; }
    // The parsed messages only, in order.
    QList<durazodaze::ToRadio> messages() const;
    QList<quint32> wantConfigIds() const;
    QList<durazodaze::MeshPacket> meshPackets() const;
    int heartbeatCount() const;
    int disconnectCount() const;
    // Frames sent so far (payloads, faults included).
    const QList<QByteArray>& sentFrames() const { return _sentFrames; }
    void clearRecords();

    // --- Pushing what the radio hears or says ---
    void sendFrame(const durazodaze::FromRadio& frame);
    // A frame with any payload (garbage, or empty).
    void sendFramePayload(const QByteArray& payload);
    // Bytes for a stream link exactly as given (debug text, broken headers, pieces of frames).
    void sendRaw(const QByteArray& bytes);
    // Debug text of the radio (stream links).
    void sendText(const QString& text);
    // A frame written in `pieces` separate writes (stream links).
    void sendSplit(const durazodaze::FromRadio& frame, int pieces);
    // Several frames in one write (stream links).
    void sendTogether(const QList<durazodaze::FromRadio>& frames);
    // A header announcing a payload above the 512-byte limit, followed by `text`.
    void sendOversizeHeader(const QByteArray& text = QByteArrayLiteral("after"));
    // A log record: as a `FromRadio.logRecord` frame, or on the Bluetooth LE log channel.
    void sendLogRecord(durazodaze::LogRecord_Level level, const QString& source, const QString& message,
                       bool asFrame = true);

    // A text heard on the mesh (a channel text when `to` is the broadcast address).
    durazodaze::MeshPacket pushText(quint32 from, const QString& text, quint32 to = broadcast, quint32 channel = 0,
                                    int rssi = -97);
    durazodaze::MeshPacket pushPosition(quint32 from, double latitude, double longitude, int altitude = 0);
    // A device report taken and heard at `at` (seconds since the epoch; by default the time the
    // node list was recorded at).
    durazodaze::MeshPacket pushTelemetry(quint32 from, const durazodaze::DeviceMetrics& metrics,
                                         quint32 at = 1773489600u);
    // A queue report that answers nothing in particular.
    void pushQueueStatus(int res, quint32 meshPacketId);
    void pushRebooted();
    // A routing answer for any packet id.
    void pushRouting(quint32 requestId, durazodaze::Routing_Error error);

    // Routing answers kept back by AckMode::held, sent now.
    void releaseHeldAcks();
    int heldAcks() const { return int(_heldAcks.size()); }

    // --- The connection ---
    void closeConnection() {
        _later([this] { emit closeRequested(); });
    }
    void resetConnection() {
        _later([this] { emit resetRequested(); });
    }

    // A fresh packet id for what the radio originates.
    quint32 nextPacketId() { return ++_packetId; }

signals:
    // One frame payload for the link to carry.
    void frameOut(const QByteArray& payload);
    // Bytes for a stream link to write as they are.
    void rawOut(const QByteArray& bytes);
    // One encoded LogRecord for the Bluetooth LE log channel.
    void logRecordOut(const QByteArray& record);
    void closeRequested();
    void resetRequested();
    // A `ToRadio` arrived (after it was recorded).
    void toRadioReceived(int index);

private:
    void _later(std::function<void()> action);
    void _flush();
    void _frame(const durazodaze::FromRadio& frame);

    void _onWantConfig(quint32 number);
    void _sendConfiguration();
    void _sendNodes();
    void _onHeartbeat();
    void _onPacket(const durazodaze::MeshPacket& packet);
    void _sendQueueReport(const durazodaze::MeshPacket& packet);
    durazodaze::FromRadio _routingAnswer(const durazodaze::MeshPacket& packet, durazodaze::Routing_Error error,
                                         bool parsable);
    // Answers an admin message; true when it was a set message.
    bool _onAdmin(const durazodaze::MeshPacket& packet, const durazodaze::AdminMessage& admin);
    void _adminAnswer(const durazodaze::MeshPacket& request, const durazodaze::AdminMessage& answer);
    durazodaze::NodeInfo _makeNode(quint32 num, int index) const;

    QElapsedTimer _clock;
    QList<Received> _received;
    QList<QByteArray> _sentFrames;
    std::deque<std::function<void()>> _outbox;
    bool _flushQueued = false;
    QList<durazodaze::FromRadio> _heldAcks;
    quint32 _packetId = 0x10000000;
};
