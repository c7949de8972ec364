#pragma once

#include "kit/context_link.h"

#include "chat/chat_channel.h"
#include "chat/chat_target.h"
#include "chat/ui/message_menu.h"
#include "store/tables/message.h"
#include "store/tables/node.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ChatContext;

// What one conversation screen owns: entering the chat (the read mark as it was, a feed long
// enough for every unread message), its title and the notice that says why nothing can be
// written, the message being answered, sending (with the question about pings in the primary
// channel), older messages from the store and then the mirror, the read mark moving forward,
// the word filter's switches and the chat's registration as open. The outside world comes
// through its ports, so tests drive it without drawing.
class ConversationController : public QObject, public ContextLink<ChatContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(bool direct READ direct NOTIFY chatIdChanged)
    Q_PROPERTY(qint64 peer READ peer NOTIFY chatIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY viewChanged)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY viewChanged)
    // A direct chat whose peer announced a public key that differs from the stored one.
    Q_PROPERTY(bool keyMismatch READ keyMismatch NOTIFY viewChanged)
    Q_PROPERTY(bool entered READ entered NOTIFY enteredChanged)
    Q_PROPERTY(QDateTime entryMark READ entryMarkOrNull NOTIFY enteredChanged)
    Q_PROPERTY(bool hasReply READ hasReply NOTIFY replyChanged)
    Q_PROPERTY(QString replyAuthor READ replyAuthor NOTIFY replyChanged)
    Q_PROPERTY(QString replyBody READ replyBody NOTIFY replyChanged)
    Q_PROPERTY(bool showFiltered READ showFiltered WRITE setShowFiltered NOTIFY showFilteredChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool mirrorExhausted READ mirrorExhausted NOTIFY loadingChanged)
    Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
    Q_PROPERTY(bool servicesAvailable READ servicesAvailable NOTIFY askingChanged)
    Q_PROPERTY(MessageMenuModel* menu READ menu CONSTANT)

public:
    enum PingChoice { Services, Send, Cancel };
    Q_ENUM(PingChoice)

    using Delay = std::function<void(std::chrono::milliseconds pause, QObject* context, std::function<void()> then)>;

    struct Ports {
        // The chat's stored read mark; none when there is none.
        std::function<QFuture<std::optional<QDateTime>>(const QString& chatId)> storedMark;
        // Completes with the chat's unread count once it is known.
        std::function<QFuture<qint64>(const QString& chatId)> unreadCount;
        std::function<int(const QString& chatId)> feedLimit;
        // Completes once the feed has delivered its rows with the new limit.
        std::function<QFuture<void>(const QString& chatId, int limit)> setFeedLimit;
        // The channel list's entry of a key; none while the list is unread or without one.
        std::function<std::optional<ChatChannel>(const QString& key)> channel;
        std::function<std::optional<Node>(quint32 nodeNum)> node;
        std::function<QFuture<void>(quint32 index, const QString& key, const QString& text, bool emoji,
                                    std::optional<qint64> replyId)>
            sendToChannel;
        std::function<QFuture<void>(quint32 peer, const QString& text, bool emoji, std::optional<qint64> replyId)>
            sendDirect;
        // Stores a chat's read marker.
        std::function<QFuture<void>(const QString& chatId, const QDateTime& mark)> saveMark;
        // The chats where the message filter is off, and their write.
        std::function<QFuture<QStringList>()> filterOffChats;
        std::function<QFuture<void>(const QStringList& chatIds)> saveFilterOffChats;
        std::function<void(const QString& chatId)> openChat;
        std::function<void(const QString& chatId)> closeChat;
        std::function<void(const QString& emoji)> rememberReaction;
        // Whether the mirror is active (channel chats load its history then).
        std::function<bool()> mirrorActive;
        // Stores the next older page of the mirror's history; gives the number of messages in
        // it (0: the mirror has nothing older). Empty without a mirror client.
        std::function<QFuture<int>()> fetchMirrorPage;
        // Whether the radio is ready to send (read once as the message menu opens).
        std::function<bool()> radioReady;
        // The recently used reaction emoji, most recent first.
        std::function<QStringList()> recentReactions;
        // Puts text on the clipboard.
        std::function<void(const QString& text)> copy;
        // Sends a failed own message again.
        std::function<QFuture<void>(const Message& message)> retry;
        Delay delay;
    };

    static constexpr std::chrono::milliseconds unreadWait{3000};

    explicit ConversationController(QObject* parent = nullptr);
    ConversationController(Ports ports, QObject* parent = nullptr);
    ~ConversationController() override;

    const QString& chatId() const { return _chatId; }
    void setChatId(const QString& chatId);
    const ChatTarget& target() const { return _target; }
    bool direct() const { return _target.isDirect(); }
    qint64 peer() const { return _target.peer.value_or(0); }

    QString title() const;
    QString notice() const;
    bool canWrite() const { return notice().isEmpty(); }
    bool keyMismatch() const;
    bool entered() const { return _entered; }
    const std::optional<QDateTime>& entryMark() const { return _entryMark; }
    QDateTime entryMarkOrNull() const { return _entryMark.value_or(QDateTime()); }

    bool hasReply() const { return _reply.has_value(); }
    const std::optional<Message>& reply() const { return _reply; }
    QString replyAuthor() const;
    QString replyBody() const { return _reply ? _reply->body : QString(); }
    void setReply(std::optional<Message> message);

    bool showFiltered() const { return _showFiltered; }
    void setShowFiltered(bool show);
    bool loading() const { return _loading; }
    bool mirrorExhausted() const { return _mirrorExhausted; }
    bool asking() const { return bool(_ask); }
    bool servicesAvailable() const;

    // The author's shown name: the node's long name, else its node id text.
    QString authorName(quint32 nodeNum) const;
    Q_INVOKABLE QString authorOf(double nodeNum) const { return authorName(quint32(qint64(nodeNum))); }
    // The feed row of the oldest unread message as the chat was entered; -1 for none.
    Q_INVOKABLE int firstUnreadRow(QObject* feed) const;
    // Whether more can be loaded after the feed returned `rows` rows.
    Q_INVOKABLE bool canLoadMore(int rows) const;

    // One part of the composer's message. The first part (of a split message too) may ask about
    // pings first in the primary channel; only the first part carries the reply.
    [[nodiscard]] QFuture<bool> sendPart(const QString& text, bool first);
    // The question about a ping answered (or dismissed: Cancel).
    Q_INVOKABLE void answerPing(int choice);
    // A reaction to a message.
    void reactTo(const Message& message, const QString& emoji);
    // The next text answers this message.
    Q_INVOKABLE void replyTo(qint64 packetId, qint64 fromNum, const QString& body);
    Q_INVOKABLE void cancelReply() { setReply(std::nullopt); }
    // The message menu of the feed's row: its entries are fixed from here on.
    Q_INVOKABLE void openMenu(QObject* feed, int feedRow);
    void openMenuFor(const Message& message);
    // An entry of the open menu chosen; `emoji` for the quick reactions and the picker.
    Q_INVOKABLE void chooseMenuEntry(int entry, const QString& emoji = QString());
    MessageMenuModel* menu() { return &_menu; }

    // Older messages after the feed returned `rows` rows.
    Q_INVOKABLE void loadMore(int rows);
    // The user has seen messages up to this time.
    Q_INVOKABLE void seen(const QDateTime& candidate);
    // Flips the word filter for this chat; `filterOffHere` is whether it is off here now.
    Q_INVOKABLE void toggleFilterHere(bool filterOffHere);
    // The title, notice and lock follow the channel and node lists.
    Q_INVOKABLE void refresh() { emit viewChanged(); }

signals:
    void chatIdChanged();
    void viewChanged();
    void enteredChanged();
    void replyChanged();
    void showFilteredChanged();
    void loadingChanged();
    void askingChanged();
    // The page asks about a ping: two buttons, or three when the Services channel exists.
    void pingQuestion(bool servicesAvailable);
    void toast(const QString& text, int kind);
    void replyFocus();
    // The page goes to another screen (the Services chat after a ping was sent there).
    void navigateRequested(const QString& address);

private:
    void contextSet() override;
    void _enter();
    [[nodiscard]] QFuture<bool> _send(const QString& text, bool emoji, std::optional<Message> replyTo);
    [[nodiscard]] QFuture<bool> _sendToServices(const QString& text);
    void _error(const QString& text);
    bool _primary() const;

    Ports _ports;
    QString _chatId;
    ChatTarget _target;
    bool _registered = false;
    int _generation = 0;
    std::optional<QDateTime> _entryMark;
    bool _entered = false;
    std::optional<Message> _reply;
    bool _showFiltered = false;
    bool _loading = false;
    bool _raising = false;
    bool _mirrorExhausted = false;
    struct Ask {
        bool servicesAvailable = false;
        std::shared_ptr<QPromise<PingChoice>> promise;
    };
    std::optional<Ask> _ask;
    MessageMenuModel _menu;
};
