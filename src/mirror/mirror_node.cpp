/*
 * Turns one decoded JSON object into a node value and, on demand, its key text into raw bytes.
 * Members go through the shared reading helpers, so a number of the wrong kind becomes none, while
 * a strictly read text or a date of the wrong kind makes tryParse throw. Names and other texts are
 * cut to their limits here, but the key stays as text: its form is judged only when
 * publicKeyBytes() is called.
 */
#include "mirror/mirror_node.h"

#include "config/trim_to_bytes.h"
#include "mirror/mirror_limits.h"
#include "mirror/mirror_reading.h"

#include <algorithm>

namespace {

// Compares with the ASCII ranges only. The check must come before QByteArray::fromHex, which skips
// characters it does not know instead of refusing them.
bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

std::optional<MirrorNode> MirrorNode::tryParse(const MirrorJson& value) {
    using namespace mirrorreading;
    if (!value.isObject()) return std::nullopt;
    // The id is tested by kind and not read with text(), so a wrong kind here gives no record
    // instead of an exception.
    const MirrorJson nodeId = value.member(QStringLiteral("node_id"));
    if (!nodeId.isText()) return std::nullopt;
    MirrorNode node;
    node.nodeId = nodeId.toText().left(mirrorlimits::nodeIdChars);
    node.longName = text(value, QStringLiteral("long_name"));
    if (node.longName) node.longName = trimToBytes(*node.longName, mirrorlimits::longNameBytes);
    node.shortName = text(value, QStringLiteral("short_name"));
    if (node.shortName) node.shortName = trimToBytes(*node.shortName, mirrorlimits::shortNameBytes);
    node.hwModel = integer(value, QStringLiteral("hw_model"));
    node.lastLat = real(value, QStringLiteral("last_lat"));
    node.lastLon = real(value, QStringLiteral("last_lon"));
    node.positionCorrected = flag(value, QStringLiteral("position_corrected"));
    node.positionAt = date(value, QStringLiteral("position_at"));
    node.lastGoodLat = real(value, QStringLiteral("last_good_lat"));
    node.lastGoodLon = real(value, QStringLiteral("last_good_lon"));
    node.lastGoodAt = date(value, QStringLiteral("last_good_at"));
    node.lastSeenAt = date(value, QStringLiteral("last_seen_at"));
    node.batteryLevel = integer(value, QStringLiteral("battery_level"));
    node.lastSnr = real(value, QStringLiteral("last_snr"));
    node.modemPreset = looseText(value, QStringLiteral("modem_preset"));
    if (node.modemPreset) node.modemPreset = trimToBytes(*node.modemPreset, mirrorlimits::modemPresetBytes);
    node.publicKey = text(value, QStringLiteral("public_key"));
    // A longer text spells no key of 32 bytes in either form.
    if (node.publicKey && node.publicKey->size() > mirrorlimits::publicKeyChars) node.publicKey = QString();
    node.firmwareVersion = looseText(value, QStringLiteral("firmware_version"));
    if (node.firmwareVersion)
        node.firmwareVersion = trimToBytes(*node.firmwareVersion, mirrorlimits::firmwareVersionBytes);
    return node;
}

std::optional<QByteArray> MirrorNode::publicKeyBytes() const {
    if (!publicKey || publicKey->isEmpty()) return std::nullopt;
    const QString& key = *publicKey;
    // The same 64 characters would also be valid Base64, but for 48 bytes, so trying hexadecimal
    // first takes no key away from the other form.
    if (key.size() == 64 && std::all_of(key.cbegin(), key.cend(), isHexDigit))
        return QByteArray::fromHex(key.toLatin1());
    // Base64 in either alphabet; the padding may be left out.
    QByteArray text = key.toLatin1();
    // toLatin1() cannot keep characters outside Latin-1; the way back shows whether the key was
    // altered.
    if (QString::fromLatin1(text) != key) return std::nullopt;
    // Both alphabets become the standard one and the length a multiple of four: 32 bytes without
    // padding are 43 characters and get one "=".
    text.replace('-', '+').replace('_', '/');
    while (text.size() % 4 != 0) text.append('=');
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32) return std::nullopt;
    return decoded.decoded;
}
