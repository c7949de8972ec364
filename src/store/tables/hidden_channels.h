#pragma once

#include <QSet>
#include <QString>

class SqlConnection;

// The channel chats the user has hidden, kept in the setting "chat.hiddenChannels" as a JSON
// array of channel keys sorted by their UTF-16 code units. These run on the connection of the
// database that holds the settings.
class HiddenChannels {
public:
    HiddenChannels() = delete;

    static QSet<QString> readOn(SqlConnection& connection);
    // Adds or removes the key and writes the list back, sorted.
    static void changeOn(SqlConnection& connection, const QString& channelKey, bool hidden);
    // Deletes the channel's messages known only from the mirror service (neither heard on the
    // radio nor written here); returns how many rows went.
    static int deleteMirrorOnlyOn(SqlConnection& connection, const QString& channelKey);
};
