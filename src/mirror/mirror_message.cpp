#include "mirror/mirror_message.h"

#include "mirror/mirror_reading.h"

namespace {

// "relays": an array as it is, or a text that holds the JSON of an array; anything else is
// empty. Elements that are not objects are skipped.
QList<MirrorRelay> readRelays(const MirrorJson& value) {
    MirrorJson list = value;
    if (value.isText()) {
        const QString text = value.toText();
        std::optional<MirrorJson> parsed = text.isEmpty() ? std::nullopt : MirrorJson::parse(text);
        list = parsed ? *parsed : MirrorJson();
    }
    QList<MirrorRelay> relays;
    for (const MirrorJson& element : list.toArray()) {
        if (element.isObject()) relays.append(MirrorRelay::fromJson(element));
    }
    return relays;
}

}  // namespace

std::optional<MirrorMessage> MirrorMessage::tryParse(const MirrorJson& value) {
    using namespace mirrorreading;
    if (!value.isObject()) return std::nullopt;
    const MirrorJson id = value.member(QStringLiteral("id"));
    const MirrorJson fromId = value.member(QStringLiteral("from_id"));
    if (!id.isInteger() || !fromId.isText()) return std::nullopt;
    MirrorMessage message;
    message.id = id.toInteger();
    message.fromId = fromId.toText();
    message.packetId = integer(value, QStringLiteral("packet_id"));
    message.toId = mirrorreading::text(value, QStringLiteral("to_id"));
    message.text = mirrorreading::text(value, QStringLiteral("text"));
    message.replyToPacketId = integer(value, QStringLiteral("reply_to_packet_id"));
    message.emoji = integer(value, QStringLiteral("emoji"));
    message.snr = real(value, QStringLiteral("snr"));
    message.rssi = integer(value, QStringLiteral("rssi"));
    message.channel = mirrorreading::text(value, QStringLiteral("channel"));
    message.receivedAt = date(value, QStringLiteral("received_at"));
    message.sentAt = date(value, QStringLiteral("sent_at"));
    message.shortName = mirrorreading::text(value, QStringLiteral("short_name"));
    message.longName = mirrorreading::text(value, QStringLiteral("long_name"));
    message.isBot = flag(value, QStringLiteral("is_bot"));
    message.relays = readRelays(value.member(QStringLiteral("relays")));
    return message;
}
