#pragma once

#include "store/tables/ack_state.h"
#include "store/tables/sql_slot.h"
#include "store/tables/table_shape.h"
#include "store/tables/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// A partial row of "messages": each slot absent, present with a value, present as NULL or an SQL
// expression. Absent slots take the column default on insert and stay unchanged on update.
struct MessagesCompanion {
    Value<qint64> id{};
    Value<qint64> packetId{};
    Value<qint64> fromNum{};
    Value<qint64> toNum{};
    Value<qint64> channel{};
    Value<QString> channelKey{};
    Value<QString> body{};
    Value<QDateTime> rxTime{};
    Value<bool> isOutgoing{};
    Value<qint64> replyId{};
    Value<qint64> emoji{};
    Value<double> rxSnr{};
    Value<qint64> rxRssi{};
    Value<qint64> hopStart{};
    Value<qint64> hopLimit{};
    Value<bool> viaMqtt{};
    Value<bool> pkiEncrypted{};
    Value<bool> xeddsaSigned{};
    Value<qint64> ackProof{};
    Value<AckState> ackState{};
    Value<qint64> ackError{};
    Value<bool> heardOnRadio{};
    Value<bool> heardOnMirror{};
    Value<qint64> mirrorId{};
    Value<qint64> relayCount{};
    Value<bool> isBot{};

    // The form for inserts: the required columns present, every other slot absent.
    static MessagesCompanion insert(qint64 packetId, qint64 fromNum, qint64 toNum, const QString& body,
                                    const QDateTime& rxTime);

    static const QList<ColumnSpec>& slotSpecs();
    static QString typeName() { return QStringLiteral("MessagesCompanion"); }

    QList<SqlSlot> toSlots() const;
    // The present slots under their SQL column names.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const MessagesCompanion& other) const = default;

    template <class Self, class F>
    static void forEachSlot(Self& c, F&& f) {
        f(c.id);
        f(c.packetId);
        f(c.fromNum);
        f(c.toNum);
        f(c.channel);
        f(c.channelKey);
        f(c.body);
        f(c.rxTime);
        f(c.isOutgoing);
        f(c.replyId);
        f(c.emoji);
        f(c.rxSnr);
        f(c.rxRssi);
        f(c.hopStart);
        f(c.hopLimit);
        f(c.viaMqtt);
        f(c.pkiEncrypted);
        f(c.xeddsaSigned);
        f(c.ackProof);
        f(c.ackState);
        f(c.ackError);
        f(c.heardOnRadio);
        f(c.heardOnMirror);
        f(c.mirrorId);
        f(c.relayCount);
        f(c.isBot);
    }
};
