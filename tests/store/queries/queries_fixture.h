#pragma once

#include "core/proto/node_id.h"
#include "store/tables/messages_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/store_fixture.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <optional>

// A node database (node 5, linked to its application database) with helpers to write messages
// and nodes row by row and to read the first result of a live query.
class QueriesFixture : public StoreFixture {
protected:
    static constexpr qint64 me = 5;
    static constexpr qint64 everyone = broadcastNodeNum;

    // 2024-05-01 12:00:00.000 at UTC+03:00, plus `seconds`.
    static QDateTime at(qint64 seconds) {
        return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600).addSecs(seconds);
    }
    // The same instant written with another UTC offset.
    static QDateTime inOffset(const QDateTime& time, int offsetSeconds) { return time.toOffsetFromUtc(offsetSeconds); }

    struct Msg {
        qint64 from = 1;
        qint64 to = everyone;
        QString key = QStringLiteral("LongFast");
        QDateTime time = at(0);
        bool heardOnRadio = true;
        bool outgoing = false;
        qint64 emoji = 0;
        std::optional<qint64> mirrorId{};
        QString body = QStringLiteral("text");
    };

    static MessagesCompanion rowOf(const Msg& m, qint64 packetId) {
        MessagesCompanion row = MessagesCompanion::insert(packetId, m.from, m.to, m.body, m.time);
        row.channelKey = m.key;
        row.heardOnRadio = m.heardOnRadio;
        row.heardOnMirror = !m.heardOnRadio;
        row.isOutgoing = m.outgoing;
        row.emoji = m.emoji;
        if (m.mirrorId) row.mirrorId = *m.mirrorId;
        return row;
    }

    // Inserts a message with a fresh packet id; returns its row id.
    qint64 add(const Msg& m) { return awaitResult(node->messages().insert(rowOf(m, ++_packetId))); }

    // Inserts many messages in one transaction.
    void addAll(const QList<Msg>& messages) {
        QList<MessagesCompanion> rows;
        for (const Msg& m : messages) rows.append(rowOf(m, ++_packetId));
        awaitResult(node->transaction([rows](SqlConnection& c) {
            for (const MessagesCompanion& row : rows) MessagesTable::insertOn(c, row);
        }));
    }

    struct NodeSeed {
        qint64 num = 0;
        bool favorite = false;
        bool onRadio = true;
        bool onMirror = false;
        std::optional<QDateTime> lastHeard{};
        std::optional<QDateTime> firstHeard{};
        QString longName{};
    };

    void addNode(const NodeSeed& n) {
        NodesCompanion row;
        row.num = n.num;
        row.isFavorite = n.favorite;
        row.onRadio = n.onRadio;
        row.onMirror = n.onMirror;
        row.lastHeard = n.lastHeard;
        row.firstHeard = n.firstHeard;
        row.longName = n.longName;
        awaitResult(node->nodes().insert(row));
    }

    std::optional<Node> nodeRow(qint64 num) {
        return awaitResult(node->nodes().selectOne(SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(qlonglong(num))})));
    }

    // The first result of a live query started by `start(context, onResult)`.
    template <class T>
    static T firstResult(
        const std::function<std::unique_ptr<LiveQuery>(QObject*, std::function<void(const T&)>)>& start) {
        QObject context;
        std::optional<T> result;
        std::unique_ptr<LiveQuery> query = start(&context, [&](const T& value) { result = value; });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        return result.value_or(T{});
    }

    static QList<QString> bodies(const QList<Message>& messages) {
        QList<QString> out;
        for (const Message& m : messages) out.append(m.body);
        return out;
    }

private:
    qint64 _packetId = 0;
};
