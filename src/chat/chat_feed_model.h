#pragma once

#include "chat/chat_target.h"
#include "store/keyed_list_model.h"
#include "store/live_list_state.h"
#include "store/tables/message.h"

#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;

// The messages of one chat, newest first (row 0 is the newest), at most `limit` of them. A channel
// chat shows the messages heard on the radio or sent by the user, and also those known only from
// the mirror while the mirror is active; a direct chat shows both directions. Rows are keyed by
// message id: a new message is one inserted row, a delivery mark one changed row, a page of older
// messages rows appended at the end.
//
// `limit` starts at 100 and only the conversation screen and jumps raise it; it survives
// node-database switches, as does the jump request (`jumpPacketId`, 0 for none) that the message
// list clears once it has scrolled.
class ChatFeedModel : public KeyedListModel<Message, qint64> {
    Q_OBJECT
    Q_PROPERTY(QString chatId READ chatId CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString error READ error NOTIFY readyChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(qint64 jumpPacketId READ jumpPacketIdOrZero NOTIFY jumpChanged)

public:
    static constexpr int pageSize = 100;

    enum Role {
        IdRole = Qt::UserRole + 1,
        PacketIdRole,
        FromRole,
        ToRole,
        ChannelRole,
        ChannelKeyRole,
        BodyRole,
        RxTimeRole,
        OutgoingRole,
        ReplyIdRole,
        EmojiRole,
        RxSnrRole,
        RxRssiRole,
        HopStartRole,
        HopLimitRole,
        ViaMqttRole,
        PkiEncryptedRole,
        SignedRole,
        AckProofRole,
        AckStateRole,
        AckErrorRole,
        HeardOnRadioRole,
        HeardOnMirrorRole,
        MirrorIdRole,
        RelayCountRole,
        BotRole,
    };
    Q_ENUM(Role)

    ChatFeedModel(LiveSources& sources, const QString& chatId, QObject* parent = nullptr);
    ~ChatFeedModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString& chatId() const { return _chatId; }
    const ChatTarget& target() const { return _target; }
    bool ready() const { return _live.ready(); }
    const QString& error() const { return _live.error(); }
    int count() const { return rowCount(); }
    int limit() const { return _limit; }
    void setLimit(int limit);
    // One more page of older messages.
    Q_INVOKABLE void loadMore() { setLimit(_limit + pageSize); }

    const std::optional<qint64>& jumpPacketId() const { return _jump; }
    qint64 jumpPacketIdOrZero() const { return _jump.value_or(0); }
    void setJump(std::optional<qint64> packetId);
    Q_INVOKABLE void clearJump() { setJump(std::nullopt); }
    // The row of the message with that packet id; -1 when it is not loaded.
    Q_INVOKABLE int rowOfPacket(qint64 packetId) const;

signals:
    void readyChanged();
    void limitChanged();
    void countChanged();
    void jumpChanged();
    // The rows of a query run have been applied (also when nothing changed).
    void delivered();

protected:
    qint64 keyOf(const Message& row) const override { return row.id; }
    QList<int> changedRoles(const Message& before, const Message& after) const override;

private:
    void _bind();

    LiveSources& _sources;
    QString _chatId;
    ChatTarget _target;
    int _limit = pageSize;
    std::optional<qint64> _jump;
    std::unique_ptr<LiveQuery> _watch;
    LiveListState _live;
};
