/*
 * Builds SQL conditions for the chats in the messages table and runs reads, counts and deletes
 * with them on the connection handed in. Small conditions are joined by _and into larger ones, and
 * the SQL text travels with its bound values in one SqlExpr. An empty SqlExpr means no restriction
 * and drops out of the joined text. For a scope, feed picks the channel or the direct condition,
 * and the count and search methods add their own parts to it.
 */
#include "store/queries/message_queries.h"

#include "core/proto/node_id.h"
#include "store/sql/sql_connection.h"
#include "store/tables/messages_table.h"

#include <algorithm>
#include <stdexcept>

namespace {

const QString _broadcastNum = QString::number(broadcastNodeNum);

}  // namespace

SqlExpr MessageQueries::broadcast() { return SqlExpr(QStringLiteral("\"to_num\" = ") + _broadcastNum); }

// The result is empty when the mirror's messages are included, so join it through _and, which
// skips empty parts. The parentheses keep the OR whole beside other conditions.
SqlExpr MessageQueries::visible(bool includeMirror) {
    if (includeMirror) return {};
    return SqlExpr(QStringLiteral("(\"heard_on_radio\" = 1 OR \"is_outgoing\" = 1)"));
}

SqlExpr MessageQueries::channelChat(const QString& channelKey, bool includeMirror) {
    return _and(
        {SqlExpr(QStringLiteral("\"channel_key\" = ?"), {QVariant(channelKey)}), broadcast(), visible(includeMirror)});
}

SqlExpr MessageQueries::directChat(qint64 peer) {
    // The peer is bound twice, once per direction. Without the inner parentheses a part joined
    // later, such as the reaction filter of the search, would apply only to the to_num side.
    return SqlExpr(QStringLiteral("\"to_num\" <> %1 AND (\"from_num\" = ? OR \"to_num\" = ?)").arg(_broadcastNum),
                   {QVariant(qlonglong(peer)), QVariant(qlonglong(peer))});
}

SqlExpr MessageQueries::allDirect() { return SqlExpr(QStringLiteral("\"to_num\" <> ") + _broadcastNum); }

SqlExpr MessageQueries::feed(const FeedScope& scope) {
    if (scope.peer) return directChat(*scope.peer);
    if (scope.channelKey) return channelChat(*scope.channelKey, scope.includeMirror);
    throw std::invalid_argument("Не указан чат: нужен ключ канала или номер собеседника");
}

SqlExpr MessageQueries::channelUnread(const QString& channelKey, const std::optional<QDateTime>& readMarker,
                                      bool includeMirror) {
    return _and(
        {channelChat(channelKey, includeMirror), SqlExpr(QStringLiteral("\"is_outgoing\" = 0")), _after(readMarker)});
}

SqlExpr MessageQueries::directUnread(qint64 peer, const std::optional<QDateTime>& readMarker) {
    return _and({allDirect(), SqlExpr(QStringLiteral("\"from_num\" = ?"), {QVariant(qlonglong(peer))}),
                 SqlExpr(QStringLiteral("\"is_outgoing\" = 0")), _after(readMarker)});
}

QString MessageQueries::newestFirst() { return QStringLiteral("\"rx_time\" DESC"); }

QList<Message> MessageQueries::listOn(SqlConnection& connection, const SqlExpr& where, std::optional<qint64> limit) {
    // A negative limit would mean "no limit" to SQLite; a feed asks for at most that many rows.
    if (limit) limit = std::max<qint64>(*limit, 0);
    return MessagesTable::selectOn(connection, where, newestFirst(), limit);
}

qint64 MessageQueries::countOn(SqlConnection& connection, const SqlExpr& where) {
    QString sql = QStringLiteral("SELECT COUNT(\"id\") AS \"n\" FROM \"messages\"");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.sql;
    const QVariant n = connection.queryValue(sql, where.params);
    return n.isValid() ? n.toLongLong() : 0;
}

qint64 MessageQueries::countSinceOn(SqlConnection& connection, const QDateTime& since, const FeedScope& scope) {
    return countOn(
        connection,
        _and({feed(scope), SqlExpr(QStringLiteral("JULIANDAY(\"rx_time\") >= JULIANDAY(?)"), {QVariant(since)})}));
}

QList<Message> MessageQueries::searchListOn(SqlConnection& connection, const FeedScope& scope) {
    return listOn(connection, _and({feed(scope), SqlExpr(QStringLiteral("\"emoji\" = 0"))}), searchLimit);
}

QStringList MessageQueries::channelKeysOn(SqlConnection& connection, bool includeMirror) {
    // From key to next key through an index (messages_visible_channels, or messages_channel_time
    // with the mirror's messages): a step per channel, however many messages each holds. In key
    // order, so that an unchanged set reads back equal and a watch does not deliver it again.
    const SqlExpr where = _and({broadcast(), visible(includeMirror)});
    // Prepared once and run again for each step. The key placeholder stands last in the text, so
    // the previous key must follow the values of the condition.
    const SqlConnection::Prepared next =
        connection.prepare(QStringLiteral("SELECT MIN(\"channel_key\") AS \"k\" FROM \"messages\" WHERE ") + where.sql +
                           QStringLiteral(" AND \"channel_key\" > ?"));
    QStringList keys;
    QString after;  // the empty key is no channel's
    // With stored keys a, a and b the steps give a, then b, then NULL, because MIN over no rows
    // still returns one row. That NULL ends the loop.
    for (;;) {
        const QVariant key = connection.queryValue(next, where.params + QVariantList{after});
        if (!key.isValid() || key.isNull()) break;
        after = key.toString();
        keys.append(after);
    }
    return keys;
}

std::optional<qint64> MessageQueries::oldestMirrorIdOn(SqlConnection& connection) {
    // MIN skips NULL, so rows without a mirror id play no part; if no id is left, the one result
    // row holds NULL.
    const QVariant id = connection.queryValue(QStringLiteral("SELECT MIN(\"mirror_id\") AS \"m\" FROM \"messages\""));
    if (!id.isValid() || id.isNull()) return std::nullopt;
    return id.toLongLong();
}

int MessageQueries::deleteDirectChatOn(SqlConnection& connection, qint64 peer) {
    return MessagesTable::deleteOn(connection, directChat(peer));
}

// Adds no parentheses, so a part containing OR must bring its own. Values are appended in the
// order of the text, which keeps each placeholder matched to its value.
SqlExpr MessageQueries::_and(const QList<SqlExpr>& parts) {
    SqlExpr out;
    for (const SqlExpr& part : parts) {
        if (part.isEmpty()) continue;
        if (!out.sql.isEmpty()) out.sql += QStringLiteral(" AND ");
        out.sql += part.sql;
        out.params += part.params;
    }
    return out;
}

// The comparison is strict: a message with exactly the marker's time counts as read, whereas
// countSinceOn includes its starting time.
SqlExpr MessageQueries::_after(const std::optional<QDateTime>& marker) {
    if (!marker) return {};
    return SqlExpr(QStringLiteral("JULIANDAY(\"rx_time\") > JULIANDAY(?)"), {QVariant(*marker)});
}
