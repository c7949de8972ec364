#pragma once

#include "store/tables/mesh_channel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// How the channel screens name and mark the radio's channel slots.
class ChannelTitles {
public:
    ChannelTitles() = delete;

    // The active slots (role above 0), by index.
    static QList<MeshChannel> active(const QList<MeshChannel>& rows);
    // The slot's name; for an empty name the preset's name on the primary slot ("LongFast" while
    // the preset is not known) and "Channel " + index on any other.
    static QString title(const MeshChannel& row, const std::optional<QString>& preset);
    // "Первичный" for the primary role, "Второй" for any other.
    static QString roleText(qint64 role);
    // Whether a key protects the slot: the lock is open without a key and for the one-byte
    // default key.
    static bool locked(const std::optional<QByteArray>& psk);
    static bool locked(const std::string& psk) { return psk.size() >= 2; }
};
