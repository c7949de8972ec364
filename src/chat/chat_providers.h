#pragma once

#include "chat/chat_channels_model.h"
#include "chat/chat_settings.h"
#include "chat/conversations_model.h"
#include "store/tables/message.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class AppSettings;
class ChatFeedModel;
class LivePreset;
class LiveQuery;
class LiveSources;
class UnreadCounts;

// Everything the chat screens watch: the chat list (channels and conversations), each chat's
// feed, read marker and unread count, the total of unread messages for the shell's badge, whether
// a direct chat with a node exists, jumps to a message, search within a chat and the unsent texts
// of the composers. Every list follows the active node database.
class ChatProviders : public QObject {
    Q_OBJECT
    Q_PROPERTY(ChatChannelsModel* channels READ channels CONSTANT)
    Q_PROPERTY(ConversationsModel* conversations READ conversations CONSTANT)
    Q_PROPERTY(ChatSettings* settings READ settings CONSTANT)
    Q_PROPERTY(qint64 totalUnread READ totalUnread NOTIFY totalUnreadChanged)
    Q_PROPERTY(QString presetName READ presetName NOTIFY presetNameChanged)

public:
    ChatProviders(LiveSources& sources, AppSettings& settings, LivePreset& preset, QObject* parent = nullptr);
    ~ChatProviders() override;

    ChatChannelsModel* channels() const { return _channels; }
    ConversationsModel* conversations() const { return _conversations; }
    UnreadCounts& unreadCounts() const { return *_unread; }
    ChatSettings* settings() const { return _settings; }

    // The unread messages of every listed chat, each chat id counted once (two radio channels
    // whose names differ only in case share one chat); chats without a count yet add 0.
    qint64 totalUnread() const { return _total; }
    // The name of the unnamed primary channel: the stored preset, "LongFast" without one.
    QString presetName() const;

    // The feed of a chat; one per chat id for the run (owned here).
    Q_INVOKABLE ChatFeedModel* feed(const QString& chatId);
    // The unread count of a chat; -1 while unknown.
    Q_INVOKABLE qint64 unreadCount(const QString& chatId);
    // Whether any direct message from or to the node is stored; false until known.
    Q_INVOKABLE bool hasDirectChat(qint64 nodeNum);
    std::optional<bool> directChatKnown(qint64 nodeNum) const;

    // Makes the chat's feed hold the message and 50 older ones beyond it (the limit grows to the
    // number of messages at or after its time plus 50, never shrinks), then asks the message list
    // to scroll to it. Completes when both are set.
    [[nodiscard]] QFuture<void> jumpToMessage(const QString& chatId, const Message& message);
    // The chat's messages whose lower-cased text contains every word of the query: at most the
    // newest 5000 messages, reactions left out, newest first.
    [[nodiscard]] QFuture<QList<Message>> searchFeed(const QString& chatId, const QString& query);

    // The unsent composer text of a chat ("" when none); kept for the run, across switches.
    Q_INVOKABLE QString draft(const QString& chatId) const { return _drafts.value(chatId); }
    Q_INVOKABLE void setDraft(const QString& chatId, const QString& text);

signals:
    void totalUnreadChanged(qint64 total);
    void presetNameChanged();
    void hasDirectChatChanged(qint64 nodeNum);

private:
    void _updateTotal();
    void _watchDirect(qint64 nodeNum);

    LiveSources& _sources;
    LivePreset& _preset;
    std::unique_ptr<UnreadCounts> _unread;
    ChatChannelsModel* _channels = nullptr;
    ConversationsModel* _conversations = nullptr;
    ChatSettings* _settings = nullptr;
    QHash<QString, ChatFeedModel*> _feeds;
    struct DirectFlag {
        std::optional<bool> value;
        std::unique_ptr<LiveQuery> watch;
    };
    QHash<qint64, std::shared_ptr<DirectFlag>> _direct;
    QHash<QString, QString> _drafts;
    qint64 _total = 0;
};
