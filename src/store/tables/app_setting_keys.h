#pragma once

#include <QString>

// Keys of the settings that exist once per item (a chat, a node).
class AppSettingKeys {
public:
    AppSettingKeys() = delete;

    // Read marker of the direct chat with a node: "dm.read." + node number.
    static QString directRead(qint64 nodeNum);
    // Read marker of a channel chat: "chat.read." + channel key.
    static QString channelRead(const QString& channelKey);
    // "true" while alerts from the node are muted: "node.mute." + node number.
    static QString nodeMuted(qint64 nodeNum);
    // The user's note on a node: "node.note." + node number.
    static QString nodeNote(qint64 nodeNum);
};
