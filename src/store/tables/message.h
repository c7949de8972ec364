#pragma once

#include "store/sql/sql_row.h"
#include "store/tables/ack_state.h"
#include "store/tables/table_shape.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One row of the table "messages", read by column name; compared by value.
struct Message {
    qint64 id = 0;
    qint64 packetId = 0;
    qint64 fromNum = 0;
    qint64 toNum = 0;
    std::optional<qint64> channel{};
    QString channelKey{};
    QString body{};
    QDateTime rxTime{};
    bool isOutgoing = false;
    std::optional<qint64> replyId{};
    qint64 emoji = 0;
    std::optional<double> rxSnr{};
    std::optional<qint64> rxRssi{};
    std::optional<qint64> hopStart{};
    std::optional<qint64> hopLimit{};
    bool viaMqtt = false;
    bool pkiEncrypted = false;
    bool xeddsaSigned = false;
    std::optional<qint64> ackProof{};
    AckState ackState = AckState::none;
    std::optional<qint64> ackError{};
    bool heardOnRadio = false;
    bool heardOnMirror = false;
    std::optional<qint64> mirrorId{};
    qint64 relayCount = 0;
    bool isBot = false;

    // Reads a result row; with a prefix, each column as prefix + "." + name (joined queries).
    // A NULL in a NOT NULL column is an error.
    static Message fromRow(const SqlRow& row, const QString& prefix = {});
    static const TableSpec& tableSpec();
    static QString typeName() { return QStringLiteral("Message"); }

    // Every field under its SQL column name; a missing optional value is left out.
    QVariantMap toColumns() const;
    QString toString() const;

    bool operator==(const Message& other) const = default;

    template <class Self, class F>
    static void forEachField(Self& row, F&& f) {
        f(row.id);
        f(row.packetId);
        f(row.fromNum);
        f(row.toNum);
        f(row.channel);
        f(row.channelKey);
        f(row.body);
        f(row.rxTime);
        f(row.isOutgoing);
        f(row.replyId);
        f(row.emoji);
        f(row.rxSnr);
        f(row.rxRssi);
        f(row.hopStart);
        f(row.hopLimit);
        f(row.viaMqtt);
        f(row.pkiEncrypted);
        f(row.xeddsaSigned);
        f(row.ackProof);
        f(row.ackState);
        f(row.ackError);
        f(row.heardOnRadio);
        f(row.heardOnMirror);
        f(row.mirrorId);
        f(row.relayCount);
        f(row.isBot);
    }
};

size_t qHash(const Message& row, size_t seed = 0);
