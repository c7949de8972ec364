#pragma once

#include "core/proto/messages.h"
#include "mesh/frame_failure.h"
#include "nodes/jammer_zones.h"
#include "store/sql/sql_connection.h"
#include "store/tables/config_blobs_companion.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <array>
#include <optional>

class AppDatabase;

// The database side of the packet router: stores the frames of one batch on a node database's
// connection, inside one piece of database work (so under one commit of the database's group).
//
// Each frame stands on its own: a step that fails ends its frame, keeps the writes of the
// frame's earlier steps and is recorded as that frame's failure; the next frame goes on. The hot
// paths (node rows, texts, routing answers, positions, telemetry) run fixed prepared statements;
// the first-heard time of a node is set by the same statement that writes its last-heard time,
// and the first packet or node entry of a batch gives every other heard node without one its
// last-heard time.
// The own node number, the channel keys and the jamming zones are read once per batch and read
// again after a frame of the batch changed them.
//
// The stored security section goes through the private-key vault, which lives on the caller's
// thread: such sections are handed back for writing there. So are the journal lines.
class RouterBatch {
public:
    struct VaultSection {
        qsizetype index = 0;  // the frame that carried it
        ConfigBlobsCompanion row;
    };
    struct Outcome {
        QList<FrameFailure> failures;
        QStringList journal;
        QList<VaultSection> vaultSections;
    };

    // `settingsDb`: the handle that answers settings (the application database); null when the
    // connection's own file holds them. `now`: the time of packets that carry none.
    RouterBatch(SqlConnection& connection, AppDatabase* settingsDb, QDateTime now);

    // Stores one frame; its failure is recorded. Throws when SQLite abandoned the transaction (a
    // full disk): nothing of the batch is stored then.
    void handle(qsizetype index, const durazodaze::FromRadio& frame);

    // After the batch's frames: when they may have added nodes, the nodes heard on the radio are
    // brought down to NodeQueries::mostRadioNodes (a radio, or a link pretending to be one, can
    // announce any number of new nodes). A failure is reported as a journal line; throws like
    // handle() when SQLite abandoned the transaction.
    void boundNodes();

    // After the batch (and boundNodes): its outcome.
    Outcome take();

private:
    enum Statement {
        touchNode,
        userNode,
        nodeInfoNew,
        nodeInfoKnown,
        readKey,
        storeKey,
        announceKey,
        rememberGood,
        insertText,
        markSigned,
        routing,
        insertPosition,
        nodePosition,
        insertTelemetry,
        nodeMetrics,
        answerTraceroute,
        insertTraceroute,
        saveConfig,
        touchKnownNode,
        touchJoiningNode,
        statementCount
    };

    SqlConnection::Prepared& _statement(Statement which);
    QVariantList& _values(Statement which, qsizetype count);
    void _frame(qsizetype index, const durazodaze::FromRadio& frame);
    void _packet(qsizetype index, const durazodaze::MeshPacket& packet);
    void _admin(qsizetype index, const durazodaze::MeshPacket& packet, const durazodaze::AdminMessage& message);
    void _saveConfig(qsizetype index, const QString& key, const QByteArray& bytes);
    void _channel(const durazodaze::Channel& channel);
    void _nodeInfo(const durazodaze::NodeInfo& info);
    void _fillFirstHeard();
    bool _noneToFill();
    void _touchNode(const durazodaze::MeshPacket& packet);
    void _user(qint64 sender, const durazodaze::User& user, quint32 packetTime);
    void _applyKey(qint64 num, const QByteArray& key);
    void _rememberGood(qint64 num, quint32 at, double latitude, double longitude);
    void _text(const durazodaze::MeshPacket& packet);
    void _routing(quint32 requestId, const durazodaze::Routing& routing);
    void _position(qint64 sender, const durazodaze::Position& position, quint32 packetTime);
    void _telemetry(qint64 sender, const durazodaze::Telemetry& telemetry, quint32 packetTime);
    void _traceroute(qint64 sender, quint32 requestId, const QByteArray& payload, quint32 packetTime);
    quint32 _rxTime(const durazodaze::MeshPacket& packet) const;
    QVariant _heard(quint32 seconds);
    QVariant _time(quint32 seconds);
    static QVariant _bound(const QString& text);
    double _nowJulianDay();
    std::optional<qint64> _ownNum();
    QString _channelKey(qint64 index);
    const JammerZones& _zones();

    SqlConnection& _c;
    AppDatabase* _settingsDb;
    QDateTime _now;
    qint64 _nowMs = 0;
    QString _nowText;
    std::optional<double> _nowDay;
    QVariant _nowValue;
    quint32 _lastSeconds = 0;
    QVariant _lastValue;
    std::array<SqlConnection::Prepared, statementCount> _statements;
    std::array<QVariantList, 2> _hotValues;  // a sender's refresh, a text
    std::optional<std::optional<qint64>> _own;
    QHash<qint64, QString> _channelKeys;
    std::optional<JammerZones> _jammerZones;
    Outcome _outcome;
    bool _nodesMayGrow = false;
    bool _firstHeardFilled = false;
    // Whether, before its first frame, the batch found every heard node row with its first-heard
    // time (the state noted after an earlier batch, unchanged).
    bool _started = false;
    bool _startedFilled = false;
};
