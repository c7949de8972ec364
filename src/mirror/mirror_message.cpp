#include "mirror/mirror_message.h"

#include "config/trim_to_bytes.h"
#include "mirror/mirror_limits.h"
#include "mirror/mirror_reading.h"

namespace {

// JSON values of one relay entry read from a text: the object and its members "node_id", "snr",
// "rssi" and "hops", with room for a few more.
constexpr int relayValues = 8;

// "relays": an array as it is, or a text that holds the JSON of an array; anything else is
// empty. Elements that are not objects are skipped.
QList<MirrorRelay> readRelays(const MirrorJson& value) {
    MirrorJson list = value;
    if (value.isText()) {
        const QString text = value.toText();
        // Entries past the relay limit are not read, so a longer list is not decoded either.
        std::optional<MirrorJson> parsed =
            text.isEmpty() ? std::nullopt
                           : MirrorJson::parse(text, nullptr, qint64(mirrorlimits::relaysPerMessage) * relayValues);
        list = parsed ? *parsed : MirrorJson();
    }
    QList<MirrorRelay> relays;
    for (const MirrorJson& element : list.toArray()) {
        if (relays.size() >= mirrorlimits::relaysPerMessage) break;
        if (element.isObject()) relays.append(MirrorRelay::fromJson(element));
    }
    return relays;
}

std::optional<QString> trimmed(std::optional<QString> text, int bytes) {
    if (text) *text = trimToBytes(*text, bytes);
    return text;
}

}  // namespace

std::optional<MirrorMessage> MirrorMessage::tryParse(const MirrorJson& value) {
    using namespace mirrorreading;
    if (!value.isObject()) return std::nullopt;
    const MirrorJson id = value.member(QStringLiteral("id"));
    const MirrorJson fromId = value.member(QStringLiteral("from_id"));
    // The mirror numbers its messages from 1; a message without a packet id is stored under the
    // negated number, which must stay a valid, distinct value.
    if (!id.isInteger() || id.toInteger() <= 0 || !fromId.isText()) return std::nullopt;
    MirrorMessage message;
    message.id = id.toInteger();
    message.fromId = fromId.toText().left(mirrorlimits::nodeIdChars);
    message.packetId = integer(value, QStringLiteral("packet_id"));
    message.toId = mirrorreading::text(value, QStringLiteral("to_id"));
    if (message.toId) message.toId = message.toId->left(mirrorlimits::nodeIdChars);
    message.text = trimmed(mirrorreading::text(value, QStringLiteral("text")), mirrorlimits::textBytes);
    message.replyToPacketId = integer(value, QStringLiteral("reply_to_packet_id"));
    message.emoji = integer(value, QStringLiteral("emoji"));
    message.snr = real(value, QStringLiteral("snr"));
    message.rssi = integer(value, QStringLiteral("rssi"));
    message.channel = trimmed(mirrorreading::text(value, QStringLiteral("channel")), mirrorlimits::channelBytes);
    message.receivedAt = date(value, QStringLiteral("received_at"));
    message.sentAt = date(value, QStringLiteral("sent_at"));
    message.shortName = trimmed(mirrorreading::text(value, QStringLiteral("short_name")), mirrorlimits::shortNameBytes);
    message.longName = trimmed(mirrorreading::text(value, QStringLiteral("long_name")), mirrorlimits::longNameBytes);
    message.isBot = flag(value, QStringLiteral("is_bot"));
    message.relays = readRelays(value.member(QStringLiteral("relays")));
    return message;
}
