// The chat and node queries of AppDatabase (library tm_queries).
#include "store/app_database.h"

#include "core/async/future_outcome.h"
#include "core/proto/messages.h"
#include "store/queries/channel_queries.h"
#include "store/queries/message_queries.h"
#include "store/queries/node_queries.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/messages_table.h"
#include "store/tables/nodes_table.h"
#include "store/tables/private_key_vault.h"

// The condition is built during this call and the reading lambda holds copies of it and of the
// limit, so a run of the query never touches the caller's channelKey reference. Both callbacks are
// moved into watch(), which makes the returned LiveQuery their owner's handle.
std::unique_ptr<LiveQuery> AppDatabase::watchChannelMessages(const QString& channelKey, bool includeMirror,
                                                             qint64 limit, QObject* context,
                                                             std::function<void(const QList<Message>&)> onResult,
                                                             ErrorHandler onError) {
    const SqlExpr where = MessageQueries::channelChat(channelKey, includeMirror);
    return watch(
        {MessagesTable::name()}, [where, limit](SqlConnection& c) { return MessageQueries::listOn(c, where, limit); },
        context, std::move(onResult), std::move(onError));
}

std::unique_ptr<LiveQuery> AppDatabase::watchDirectMessages(qint64 peer, qint64 limit, QObject* context,
                                                            std::function<void(const QList<Message>&)> onResult,
                                                            ErrorHandler onError) {
    // Differs from the channel chat in this condition alone: the reading, the table named and the
    // limit work the same way, so a change to one of the two watches usually belongs in the other.
    const SqlExpr where = MessageQueries::directChat(peer);
    return watch(
        {MessagesTable::name()}, [where, limit](SqlConnection& c) { return MessageQueries::listOn(c, where, limit); },
        context, std::move(onResult), std::move(onError));
}

std::unique_ptr<LiveQuery> AppDatabase::watchAllDirect(QObject* context,
                                                       std::function<void(const QList<Message>&)> onResult,
                                                       ErrorHandler onError) {
    // Passes std::nullopt where the single chats pass their limit, so the list is not cut to a
    // number of rows. The condition takes no argument and is therefore made inside the lambda,
    // which captures nothing.
    return watch(
        {MessagesTable::name()},
        [](SqlConnection& c) { return MessageQueries::listOn(c, MessageQueries::allDirect(), std::nullopt); }, context,
        std::move(onResult), std::move(onError));
}

// Calls feed() for its check alone and drops the condition it returns. A scope that it refuses
// comes back as a future that has already failed, so callers handle this error in the same place
// as one from the database. The time and the scope are copied into the lambda, as the references
// may be gone when it runs.
QFuture<qint64> AppDatabase::feedCountSince(const QDateTime& since, const FeedScope& scope) {
    try {
        MessageQueries::feed(scope);  // refuses a scope without a chat before anything is queued
    } catch (...) {
        // The exception has to be taken inside the catch block: after it, std::current_exception()
        // would give a null pointer.
        return failedFuture<qint64>(std::current_exception());
    }
    return run([since, scope](SqlConnection& c) { return MessageQueries::countSinceOn(c, since, scope); });
}

// Makes the same early check as feedCountSince(), then reads the messages themselves; both must
// keep it in step with the scopes that feed() accepts.
QFuture<QList<Message>> AppDatabase::feedForSearch(const FeedScope& scope) {
    try {
        MessageQueries::feed(scope);  // refuses a scope without a chat before anything is queued
    } catch (...) {
        return failedFuture<QList<Message>>(std::current_exception());
    }
    return run([scope](SqlConnection& c) { return MessageQueries::searchListOn(c, scope); });
}

std::unique_ptr<LiveQuery> AppDatabase::watchUnreadCount(const QString& channelKey,
                                                         const std::optional<QDateTime>& readMarker, bool includeMirror,
                                                         QObject* context, std::function<void(const qint64&)> onResult,
                                                         ErrorHandler onError) {
    // The read marker becomes part of the condition here, once. A marker that moves later does not
    // reach this query, so the caller has to start a new watch with the new marker to get a count
    // from there.
    const SqlExpr where = MessageQueries::channelUnread(channelKey, readMarker, includeMirror);
    return watch(
        {MessagesTable::name()}, [where](SqlConnection& c) { return MessageQueries::countOn(c, where); }, context,
        std::move(onResult), std::move(onError));
}

std::unique_ptr<LiveQuery> AppDatabase::watchDirectUnread(qint64 peer, const std::optional<QDateTime>& readMarker,
                                                          QObject* context, std::function<void(const qint64&)> onResult,
                                                          ErrorHandler onError) {
    // The marker is fixed for the life of this watch too, as in watchUnreadCount().
    const SqlExpr where = MessageQueries::directUnread(peer, readMarker);
    return watch(
        {MessagesTable::name()}, [where](SqlConnection& c) { return MessageQueries::countOn(c, where); }, context,
        std::move(onResult), std::move(onError));
}

std::unique_ptr<LiveQuery> AppDatabase::watchMessageChannelKeys(bool includeMirror, QObject* context,
                                                                std::function<void(const QStringList&)> onResult,
                                                                ErrorHandler onError) {
    return watch(
        {MessagesTable::name()},
        [includeMirror](SqlConnection& c) { return MessageQueries::channelKeysOn(c, includeMirror); }, context,
        std::move(onResult), std::move(onError));
}

// The optional leaves the answer "no such id" apart from every number, so callers need no reserved
// value such as 0 or -1.
QFuture<std::optional<qint64>> AppDatabase::oldestMirrorId() {
    return run([](SqlConnection& c) { return MessageQueries::oldestMirrorIdOn(c); });
}

QFuture<int> AppDatabase::deleteDirectChat(qint64 peer) {
    return run([peer](SqlConnection& c) { return MessageQueries::deleteDirectChatOn(c, peer); });
}

std::unique_ptr<LiveQuery> AppDatabase::watchChannels(QObject* context,
                                                      std::function<void(const QList<MeshChannel>&)> onResult,
                                                      ErrorHandler onError) {
    return watch(
        {ChannelsTable::name()}, [](SqlConnection& c) { return ChannelQueries::listOn(c); }, context,
        std::move(onResult), std::move(onError));
}

QFuture<void> AppDatabase::upsertChannel(const durazodaze::Channel& channel) {
    // Converted once, so that the row checked below is the very row written.
    const ChannelsCompanion row = ChannelQueries::rowOf(channel);
    try {
        // The check runs before anything is queued: a row it refuses gives a failed future and the
        // database is not asked at all. It is given the same conflict columns that the table
        // declares for its upsert.
        ChannelsTable::check(row, ChannelsTable::conflictOn());
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    return run([row](SqlConnection& c) { ChannelsTable::upsertOn(c, row); });
}

QFuture<void> AppDatabase::clearDeviceConfig() {
    // The vault and the entry's name are fetched before the transaction starts, so the
    // continuation needs nothing from this object by the time it runs.
    PrivateKeyVault* vault = &privateKeys();
    const QString entry = configBlobs().secretEntry();
    // The section rows are gone with the transaction; the private key kept beside them goes
    // after it committed, so a rolled-back clear keeps both.
    return transaction([](SqlConnection& c) { ChannelQueries::clearDeviceConfigOn(c); }).then(vault, [vault, entry] {
        // Runs in the vault's thread, since the vault is the context of then(). When the
        // transaction fails this step is skipped and the exception passes on to the returned
        // future; when it succeeds that future finishes only after the entry is forgotten.
        vault->forget(entry);
    });
}

std::unique_ptr<LiveQuery> AppDatabase::watchNodes(bool includeMirror, QObject* context,
                                                   std::function<void(const QList<Node>&)> onResult,
                                                   ErrorHandler onError) {
    return watch(
        {NodesTable::name()}, [includeMirror](SqlConnection& c) { return NodeQueries::listOn(c, includeMirror); },
        context, std::move(onResult), std::move(onError));
}

QFuture<int> AppDatabase::fillFirstHeard() {
    return run([](SqlConnection& c) { return NodeQueries::fillFirstHeardOn(c); });
}

// Goes through transaction() and not run(), so an exception part of the way through the reset
// rolls back what it had changed. Both arguments are captured by value.
QFuture<void> AppDatabase::resetRadioNodes(qint64 ownNum, bool keepFavourites) {
    return transaction(
        [ownNum, keepFavourites](SqlConnection& c) { NodeQueries::resetRadioNodesOn(c, ownNum, keepFavourites); });
}
