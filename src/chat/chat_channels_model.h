#pragma once

#include "chat/chat_channel.h"
#include "store/keyed_list_model.h"

#include <QStringList>

#include <memory>

class LivePreset;
class LiveQuery;
class AppSettings;
class LiveSources;
class UnreadCounts;

// The channel section of the chat list (see buildChatChannels), with each chat's unread count.
// Follows the radio's channel slots, the stored LoRa preset, the channel keys of stored messages
// (those known only from the mirror while the mirror is active) and the hidden channels (chatHiddenChannels).
// Empty and not ready until the channel slots have been read.
class ChatChannelsModel : public KeyedListModel<ChatChannel, QString> {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString error READ error NOTIFY readyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        KeyRole,
        NameRole,
        ChannelIndexRole,  // -1 for a key known only from messages
        PrimaryRole,
        OnRadioRole,  // listed from the radio's channel slots
        UnreadRole,   // 0 while unknown
        UnreadKnownRole,
    };
    Q_ENUM(Role)

    ChatChannelsModel(LiveSources& sources, AppSettings& settings, LivePreset& preset, UnreadCounts& unread,
                      QObject* parent = nullptr);
    ~ChatChannelsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool ready() const { return _ready; }
    const QString& error() const { return _error; }
    int count() const { return rowCount(); }
    // The chat ids listed, in order (one per key).
    QStringList chatIds() const;

signals:
    void readyChanged();
    void countChanged();
    // The list of chat ids changed.
    void chatIdsChanged();

protected:
    QString keyOf(const ChatChannel& row) const override;

private:
    void _bindAll();
    void _bindKeys();
    void _rebuild();
    void _onUnread(const QString& chatId);

    LiveSources& _sources;
    AppSettings& _settings;
    LivePreset& _preset;
    UnreadCounts& _unread;
    std::unique_ptr<LiveQuery> _channelsWatch;
    std::unique_ptr<LiveQuery> _keysWatch;
    std::optional<QList<MeshChannel>> _channels;
    QStringList _messageKeys;
    bool _ready = false;
    QString _error;
};
