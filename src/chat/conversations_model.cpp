/*
 * Keeps the direct chat list in step with the stored messages and the unread counts. A watch on
 * the messages table runs the query for the newest row per peer, and its result passes through
 * buildConversations into the keyed rows. A change of database replaces the watch, while a changed
 * unread count only refreshes the row concerned. Rows are matched to unread counts through the
 * text form of the chat id.
 */
#include "chat/conversations_model.h"

#include "chat/chat_target.h"
#include "chat/unread_counts.h"
#include "core/async/future_outcome.h"
#include "store/app_database.h"
#include "store/live_list_state.h"
#include "store/live_sources.h"
#include "store/queries/message_queries.h"
#include "store/sql/live_query.h"
#include "store/sql/sql_connection.h"
#include "store/tables/message.h"

ConversationsModel::ConversationsModel(LiveSources& sources, UnreadCounts& unread, QObject* parent)
    : KeyedListModel(parent), _sources(sources), _unread(unread) {
    connect(&_sources, &LiveSources::databaseChanged, this, &ConversationsModel::_bind);
    connect(&_unread, &UnreadCounts::countChanged, this, &ConversationsModel::_onUnread);
    connect(this, &QAbstractItemModel::rowsInserted, this, &ConversationsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ConversationsModel::countChanged);
    // Sets up the first watch; later ones come from databaseChanged.
    _bind();
}

// Defined here because destroying the unique_ptr needs the complete LiveQuery, which the header
// only declares.
ConversationsModel::~ConversationsModel() = default;

QList<Message> ConversationsModel::newestPerPeerOn(SqlConnection& connection) {
    // The newest row of each peer (the destination of an outgoing message, else its sender); the
    // same rows as walking every direct message newest first and keeping the first per peer.
    const SqlExpr direct = MessageQueries::allDirect();
    // Rows are numbered within each peer, and equal rx_time is settled by the higher id: of ids 7
    // and 9 received at the same time, 9 gets rn = 1. The outer ORDER BY is needed as well, since
    // an IN subquery gives its rows no order.
    const QString sql = QStringLiteral(
                            "SELECT * FROM messages WHERE id IN ("
                            "SELECT id FROM (SELECT id, ROW_NUMBER() OVER ("
                            "PARTITION BY CASE WHEN is_outgoing THEN to_num ELSE from_num END "
                            "ORDER BY rx_time DESC, id DESC) AS rn FROM messages WHERE %1) WHERE rn = 1) "
                            "ORDER BY rx_time DESC, id DESC")
                            .arg(direct.sql);
    QList<Message> out;
    for (const SqlRow& row : connection.query(sql, direct.params)) out.append(Message::fromRow(row));
    return out;
}

void ConversationsModel::_bind() {
    // Destroys the old watch before the new one is created; plain assignment would let both exist
    // for a moment.
    _watch.reset();
    _watch = _sources.database().watch(
        {QStringLiteral("messages")}, [](SqlConnection& c) { return newestPerPeerOn(c); }, this,
        [this](const QList<Message>& newest) {
            // Taken before applyRows replaces the rows, for the comparison at the end.
            const QStringList before = chatIds();
            applyRows(buildConversations(newest));
            // Calls count() for each listed chat here, because data() itself looks only at
            // known().
            for (const Conversation& row : rows()) _unread.count(ChatTarget::directId(quint32(row.peer)));
            _error.clear();
            if (!_ready) {
                _ready = true;
                emit readyChanged();
            }
            // The lists are compared in order, so a peer that moves to the top is reported even
            // when no chat was added or removed.
            if (chatIds() != before) emit chatIdsChanged();
        },
        [this](std::exception_ptr failure) {
            // The rows and _ready stay as they were; readyChanged is emitted because it is also
            // the notify signal of the error property.
            _error = failureMessage(failure);
            emit readyChanged();
        });
}

QStringList ConversationsModel::chatIds() const {
    QStringList ids;
    for (const Conversation& row : rows()) ids.append(ChatTarget::directId(quint32(row.peer)));
    return ids;
}

void ConversationsModel::_onUnread(const QString& chatId) {
    const ChatTarget target = ChatTarget::parse(chatId);
    if (!target.isDirect()) return;
    for (int i = 0; i < rows().size(); ++i) {
        if (rowAt(i).peer == qint64(*target.peer)) {
            const QModelIndex at = index(i);
            // Naming the two roles tells views that the rest of the row is unchanged.
            emit dataChanged(at, at, {UnreadRole, UnreadKnownRole});
        }
    }
}

QVariant ConversationsModel::data(const QModelIndex& index, int role) const {
    if (!hasRow(index)) return {};
    const Conversation& row = rowAt(index.row());
    const QString id = ChatTarget::directId(quint32(row.peer));
    switch (role) {
        case ChatIdRole:
            return id;
        case PeerRole:
            return qlonglong(row.peer);
        case Qt::DisplayRole:
        case LastBodyRole:
            return row.last.body;
        case LastTimeRole:
            return row.last.rxTime;
        case LastOutgoingRole:
            return row.last.isOutgoing;
        case LastEmojiRole:
            return qlonglong(row.last.emoji);
        case UnreadRole:
            // An unknown count reads as 0 here; UnreadKnownRole tells it apart from a real 0.
            return qlonglong(_unread.known(id).value_or(0));
        case UnreadKnownRole:
            return _unread.known(id).has_value();
        default:
            return {};
    }
}

QHash<int, QByteArray> ConversationsModel::roleNames() const {
    return {{ChatIdRole, "chatId"},
            {PeerRole, "peer"},
            {LastBodyRole, "lastBody"},
            {LastTimeRole, "lastTime"},
            {LastOutgoingRole, "lastOutgoing"},
            {LastEmojiRole, "lastEmoji"},
            {UnreadRole, "unread"},
            {UnreadKnownRole, "unreadKnown"}};
}
