#pragma once

#include "mirror/mirror_json.h"
#include "mirror/mirror_relay.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One chat message as the mirror service stored it. An immutable value.
struct MirrorMessage {
    // The mirror's own message number.
    qint64 id = 0;
    // Sender node id text ("!" and 8 hexadecimal digits).
    QString fromId;
    std::optional<qint64> packetId;
    std::optional<QString> toId;
    std::optional<QString> text;
    std::optional<qint64> replyToPacketId;
    std::optional<qint64> emoji;
    std::optional<double> snr;
    std::optional<qint64> rssi;
    std::optional<QString> channel;
    std::optional<QDateTime> receivedAt;
    std::optional<QDateTime> sentAt;
    std::optional<QString> shortName;
    std::optional<QString> longName;
    bool isBot = false;
    QList<MirrorRelay> relays;

    // The record of a decoded JSON value: none unless it is an object with an integer "id" (a
    // number with a fraction does not count) and a text "from_id". A text member holding another
    // kind of value throws MirrorFormatError.
    static std::optional<MirrorMessage> tryParse(const MirrorJson& value);

    bool operator==(const MirrorMessage&) const = default;
};
