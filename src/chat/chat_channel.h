#pragma once

#include "store/tables/mesh_channel.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One channel entry of the chat list; an immutable value.
struct ChatChannel {
    // Lower-case channel key; also the chat id of the channel.
    QString key;
    // The name shown.
    QString name;
    // The radio's channel index; none for a key seen only in stored messages.
    std::optional<qint64> index;
    // The radio's primary channel.
    bool primary = false;

    bool operator==(const ChatChannel&) const = default;
};

// The channel entries of the chat list. First the radio's channels in index order: disabled
// slots are skipped; a slot's name is its own, or for the unnamed primary channel the preset name
// ("LongFast" while none is known); slots whose name stays empty are skipped. Then the keys known
// only from stored messages, in ascending order, unless hidden or already listed. Radio channels
// are never hidden; two of them whose names differ only in case are both listed with one key.
QList<ChatChannel> buildChatChannels(const QList<MeshChannel>& rows, const QString& presetName,
                                     const QStringList& messageKeys, const QSet<QString>& hidden);
