// Message rows for the chat rule tests: an incoming text with the given fields, everything else
// at the table's defaults.
#pragma once

#include "store/tables/message.h"
#include "store/tables/qt_print.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>

namespace chattest {

// Uses local time and defaults to noon. QTime takes no seconds above 59, so tests needing larger
// offsets call addSecs on the result.
inline QDateTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

// The row id doubles as the packet id; a test that needs them to differ sets packetId afterwards.
inline Message incoming(qint64 id, qint64 fromNum, const QDateTime& rxTime,
                        const QString& body = QStringLiteral("hi")) {
    Message m;
    m.id = id;
    m.packetId = id;
    m.fromNum = fromNum;
    m.toNum = 0xFFFFFFFFLL;
    m.channelKey = QStringLiteral("longfast");
    m.body = body;
    m.rxTime = rxTime;
    m.heardOnRadio = true;
    return m;
}

// The sender is always node 1, so tests should give other numbers to foreign senders.
inline Message outgoing(qint64 id, const QDateTime& rxTime, const QString& body = QStringLiteral("me")) {
    Message m = incoming(id, 1, rxTime, body);
    m.isOutgoing = true;
    m.heardOnRadio = false;
    return m;
}

// Sets both the reply id and the emoji flag, which makes the row a reaction whatever its text.
inline Message reaction(qint64 id, qint64 fromNum, const QDateTime& rxTime, const QString& emoji,
                        qint64 replyTo = 500) {
    Message m = incoming(id, fromNum, rxTime, emoji);
    m.replyId = replyTo;
    m.emoji = 1;
    return m;
}

// Keeps the order of the list, so one comparison checks both which rows remain and how they are
// sorted.
inline QList<qint64> idsOf(const QList<Message>& messages) {
    QList<qint64> ids;
    for (const Message& m : messages) ids.append(m.id);
    return ids;
}

}  // namespace chattest
