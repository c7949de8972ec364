#pragma once

#include "store/queries/feed_scope.h"
#include "store/tables/message.h"
#include "store/tables/sql_expr.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SqlConnection;

// The reads and bulk deletes of the chats on the table "messages", as conditions and as work on
// a connection (run inside AppDatabase::run or watch).
//
// A row addressed to the broadcast number is a channel message, any other a direct message.
// Channel reads can leave out messages known only from the mirror service ("visible": heard on
// the radio or sent by the user); direct chats are never narrowed that way. Times are compared
// as instants (JULIANDAY of both sides); lists are ordered by the stored rx_time text, newest
// first.
class MessageQueries {
public:
    // Longest list the chat search works on.
    static constexpr qint64 searchLimit = 5000;

    // ---- Conditions ---------------------------------------------------------------------------
    static SqlExpr broadcast();
    // Always true with the include-mirror flag; otherwise heard on the radio or outgoing.
    static SqlExpr visible(bool includeMirror);
    // The channel chat of a key: broadcast rows of that key that are visible.
    static SqlExpr channelChat(const QString& channelKey, bool includeMirror);
    // The direct chat with a peer, both directions.
    static SqlExpr directChat(qint64 peer);
    // Every direct message.
    static SqlExpr allDirect();
    // The chat a scope names; throws std::invalid_argument for an empty scope.
    static SqlExpr feed(const FeedScope& scope);
    // Incoming, visible channel messages of a key after the read marker (all without one).
    static SqlExpr channelUnread(const QString& channelKey, const std::optional<QDateTime>& readMarker,
                                 bool includeMirror);
    // Messages from the peer to this node (not broadcast) after the read marker.
    static SqlExpr directUnread(qint64 peer, const std::optional<QDateTime>& readMarker);

    // The newest-first order of every list.
    static QString newestFirst();

    // ---- On a connection ----------------------------------------------------------------------
    static QList<Message> listOn(SqlConnection& connection, const SqlExpr& where, std::optional<qint64> limit);
    // Number of rows matching the condition; 0 when none.
    static qint64 countOn(SqlConnection& connection, const SqlExpr& where);
    // Rows of the chat at or after `since`.
    static qint64 countSinceOn(SqlConnection& connection, const QDateTime& since, const FeedScope& scope);
    // The chat's messages without reactions, newest first, at most searchLimit.
    static QList<Message> searchListOn(SqlConnection& connection, const FeedScope& scope);
    // The distinct non-empty channel keys of visible channel messages, in key order.
    static QStringList channelKeysOn(SqlConnection& connection, bool includeMirror);
    // The smallest mirror id over all rows; none when no row has one.
    static std::optional<qint64> oldestMirrorIdOn(SqlConnection& connection);
    // Deletes both directions of the direct chat; returns the number of rows deleted.
    static int deleteDirectChatOn(SqlConnection& connection, qint64 peer);

private:
    static SqlExpr _and(const QList<SqlExpr>& parts);
    static SqlExpr _after(const std::optional<QDateTime>& marker);
};
