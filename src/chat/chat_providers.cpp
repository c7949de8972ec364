#include "chat/chat_providers.h"

#include "chat/chat_channels_model.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_search.h"
#include "chat/chat_settings.h"
#include "chat/chat_target.h"
#include "chat/conversations_model.h"
#include "chat/unread_counts.h"
#include "store/app_database.h"
#include "store/live_preset.h"
#include "store/live_sources.h"
#include "store/queries/feed_scope.h"
#include "store/queries/message_queries.h"
#include "store/sql/live_query.h"
#include "store/sql/sql_connection.h"

#include <QSet>

ChatProviders::ChatProviders(LiveSources& sources, AppSettings& settings, LivePreset& preset, QObject* parent)
    : QObject(parent), _sources(sources), _preset(preset), _unread(std::make_unique<UnreadCounts>(sources, settings)) {
    _channels = new ChatChannelsModel(sources, settings, preset, *_unread, this);
    _conversations = new ConversationsModel(sources, *_unread, this);
    _settings = new ChatSettings(settings, this);
    connect(&_preset, &LivePreset::changed, this, &ChatProviders::presetNameChanged);
    connect(_unread.get(), &UnreadCounts::countChanged, this, &ChatProviders::_updateTotal);
    connect(_channels, &ChatChannelsModel::chatIdsChanged, this, &ChatProviders::_updateTotal);
    connect(_conversations, &ConversationsModel::chatIdsChanged, this, &ChatProviders::_updateTotal);
    connect(&_sources, &LiveSources::databaseChanged, this, [this] {
        for (auto it = _direct.begin(); it != _direct.end(); ++it) _watchDirect(it.key());
    });
}

ChatProviders::~ChatProviders() {
    // The models' watches end before the counts they read.
    delete _channels;
    delete _conversations;
    qDeleteAll(_feeds);
}

QString ChatProviders::presetName() const { return _preset.presetName(); }

void ChatProviders::_updateTotal() {
    QSet<QString> ids;
    for (const QString& id : _channels->chatIds()) ids.insert(id);
    for (const QString& id : _conversations->chatIds()) ids.insert(id);
    const qint64 total = _unread->total(ids);
    if (total == _total) return;
    _total = total;
    emit totalUnreadChanged(total);
}

ChatFeedModel* ChatProviders::feed(const QString& chatId) {
    ChatFeedModel*& model = _feeds[chatId];
    if (!model) model = new ChatFeedModel(_sources, chatId, this);
    return model;
}

qint64 ChatProviders::unreadCount(const QString& chatId) { return _unread->count(chatId).value_or(-1); }

std::optional<bool> ChatProviders::directChatKnown(qint64 nodeNum) const {
    const auto found = _direct.constFind(nodeNum);
    return found == _direct.constEnd() ? std::nullopt : found.value()->value;
}

bool ChatProviders::hasDirectChat(qint64 nodeNum) {
    if (!_direct.contains(nodeNum)) {
        _direct.insert(nodeNum, std::make_shared<DirectFlag>());
        _watchDirect(nodeNum);
    }
    return _direct.value(nodeNum)->value.value_or(false);
}

void ChatProviders::_watchDirect(qint64 nodeNum) {
    const std::shared_ptr<DirectFlag> flag = _direct.value(nodeNum);
    flag->watch.reset();
    const SqlExpr where = MessageQueries::directChat(nodeNum);
    flag->watch = _sources.database().watch(
        {QStringLiteral("messages")},
        [where](SqlConnection& c) {
            return c
                .queryOne(QStringLiteral("SELECT 1 FROM messages WHERE ") + where.sql + QStringLiteral(" LIMIT 1"),
                          where.params)
                .has_value();
        },
        this,
        [this, nodeNum](const bool& exists) {
            const std::shared_ptr<DirectFlag> current = _direct.value(nodeNum);
            if (!current || current->value == exists) return;
            current->value = exists;
            emit hasDirectChatChanged(nodeNum);
        });
}

QFuture<void> ChatProviders::jumpToMessage(const QString& chatId, const Message& message) {
    const ChatTarget target = ChatTarget::parse(chatId);
    const FeedScope scope =
        target.isDirect() ? FeedScope::direct(*target.peer) : FeedScope::channel(target.key, _sources.mirrorActive());
    QPointer<ChatFeedModel> model = feed(chatId);
    const qint64 packetId = message.packetId;
    return _sources.database().feedCountSince(message.rxTime, scope).then(this, [model, packetId](qint64 count) {
        if (!model) return;
        const qint64 wanted = count + 50;
        if (model->limit() < wanted) model->setLimit(int(qMin<qint64>(wanted, std::numeric_limits<int>::max())));
        model->setJump(packetId);
    });
}

QFuture<QList<Message>> ChatProviders::searchFeed(const QString& chatId, const QString& query) {
    const ChatTarget target = ChatTarget::parse(chatId);
    const FeedScope scope =
        target.isDirect() ? FeedScope::direct(*target.peer) : FeedScope::channel(target.key, _sources.mirrorActive());
    return _sources.database().feedForSearch(scope).then(
        this, [query](const QList<Message>& rows) { return ChatSearch::filter(rows, query); });
}

void ChatProviders::setDraft(const QString& chatId, const QString& text) {
    if (text.isEmpty())
        _drafts.remove(chatId);
    else
        _drafts.insert(chatId, text);
}
