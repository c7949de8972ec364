/*
 * Checks how the mirror's JSON is read into nodes, messages, events and dates, without network or
 * event loop. Literals are parsed by json() and then read by tryParse() or parse(). Three outcomes
 * are kept apart: a value, nothing (or an event of kind other) when a required part is missing or
 * unusable, and a MirrorFormatError when certain text members hold another kind. Events contain
 * nodes and messages, so the outcomes of the inner records show up again in the event tests.
 */
#include "mirror/mirror_date.h"
#include "mirror/mirror_event.h"
#include "mirror/mirror_format_error.h"
#include "mirror/mirror_json.h"
#include "mirror/mirror_message.h"
#include "mirror/mirror_node.h"

#include <gtest/gtest.h>

namespace {

MirrorJson json(const char* text) {
    std::optional<MirrorJson> value = MirrorJson::parse(QByteArray(text));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. A broken literal marks the test as failed, and the reading goes on with a default
    // MirrorJson.
    EXPECT_TRUE(value) << text;
    return value.value_or(MirrorJson());
}

// Expected times are built in UTC, so the checks do not depend on the time zone of the machine.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// 32 bytes 0x00 … 0x1f in the forms the mirror may send.
const QByteArray keyBytes = [] {
    QByteArray b;
    for (int i = 0; i < 32; ++i) b.append(char(i));
    return b;
}();

}  // namespace

TEST(MirrorNode, ReadsMembersLooselyAndRequiresATextNodeId) {
    const std::optional<MirrorNode> node = MirrorNode::tryParse(json(R"({
        "node_id": "!a1b2c3d4", "long_name": "Base", "short_name": null, "hw_model": 43.9,
        "last_lat": 59, "last_lon": 30.5, "position_corrected": 1, "battery_level": "80",
        "last_snr": 6, "modem_preset": 3, "firmware_version": "2.5.1", "last_seen_at": "2024-05-01T10:00:00"})"));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->nodeId, QStringLiteral("!a1b2c3d4"));
    EXPECT_EQ(node->longName, QStringLiteral("Base"));
    EXPECT_FALSE(node->shortName);
    EXPECT_EQ(node->hwModel, 43);            // truncated toward zero
    EXPECT_DOUBLE_EQ(*node->lastLat, 59.0);  // an integer is a real too
    EXPECT_FALSE(node->positionCorrected);   // only the JSON value true
    EXPECT_FALSE(node->batteryLevel);        // text is no number
    EXPECT_DOUBLE_EQ(*node->lastSnr, 6.0);
    EXPECT_FALSE(node->modemPreset);  // not text: none, without an error
    EXPECT_EQ(node->firmwareVersion, QStringLiteral("2.5.1"));
    // The text names no zone and is taken as UTC. The stored value is in local time, hence toUTC()
    // before comparing.
    EXPECT_EQ(node->lastSeenAt->toUTC(), utc(2024, 5, 1, 10, 0));

    // A node id of another kind, a missing one, and an array in place of the object all give no
    // node, and none of them throws.
    EXPECT_FALSE(MirrorNode::tryParse(json(R"({"node_id": 12345})")));
    EXPECT_FALSE(MirrorNode::tryParse(json(R"({"long_name": "x"})")));
    EXPECT_FALSE(MirrorNode::tryParse(json(R"(["!a1b2c3d4"])")));
    // A negative value tells truncation from rounding down: -7.9 becomes -7, not -8.
    EXPECT_TRUE(MirrorNode::tryParse(json(R"({"node_id": "!a1b2c3d4", "hw_model": -7.9})"))->hwModel == -7);
}

TEST(MirrorNode, ATextMemberOfAnotherKindFailsTheReading) {
    // Unlike modem_preset, which is simply left empty, these members throw when they hold another
    // kind. A null is accepted, as short_name shows in the test above.
    const char* bad[] = {
        R"({"node_id": "!a1b2c3d4", "long_name": 5})",
        R"({"node_id": "!a1b2c3d4", "short_name": true})",
        R"({"node_id": "!a1b2c3d4", "public_key": {}})",
        R"({"node_id": "!a1b2c3d4", "last_seen_at": 1714550400})",
    };
    for (const char* text : bad) EXPECT_THROW(MirrorNode::tryParse(json(text)), MirrorFormatError) << text;
}

TEST(MirrorNode, PublicKeyFromHexOrBase64OfExactly32Bytes) {
    const QString hex = QString::fromLatin1(keyBytes.toHex());
    const QString base64 = QString::fromLatin1(keyBytes.toBase64());
    // 32 bytes make 44 Base64 characters, the last of them "=". The case with chopped(1) relies on
    // that.
    ASSERT_EQ(base64.size(), 44);
    QString hexBad = hex;
    // "g" is no hex digit but is a Base64 character, so the 64 characters still decode, to 64 * 3
    // / 4 = 48 bytes, and fail on the length.
    hexBad[10] = QLatin1Char('g');
    struct Case {
        QString text;
        std::optional<QByteArray> bytes;
    };
    // 33 bytes also encode to 44 characters, without padding. The text is as long as that of a
    // proper key, so only the decoded size can reject it.
    const Case cases[] = {
        {hex, keyBytes},
        {hex.toUpper(), keyBytes},
        {base64, keyBytes},
        {base64.chopped(1), keyBytes},  // without the final "="
        {QString::fromLatin1(keyBytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
         keyBytes},
        {QString::fromLatin1((keyBytes + 'x').toBase64()), std::nullopt},  // 33 bytes
        {hexBad, std::nullopt},                                            // tried as Base64: 48 bytes
        {QStringLiteral("not a key"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        MirrorNode node;
        // The text is set directly, past tryParse(): the node keeps the key as sent, and
        // publicKeyBytes() decodes it on request.
        node.publicKey = c.text;
        EXPECT_EQ(node.publicKeyBytes(), c.bytes) << c.text.toStdString();
    }
    // A node without any key text, as opposed to the case above where the text is present but
    // empty.
    EXPECT_FALSE(MirrorNode().publicKeyBytes());
}

TEST(ParseMirrorDate, ZonesOffsetsAndFractions) {
    struct Case {
        const char* text;
        std::optional<QDateTime> utcValue;
    };
    // The offset is subtracted to get UTC: 13:00 at +03:00 and 07:30 at -02:30 are both 10:00.
    // Digits beyond milliseconds are cut, so .123456 becomes 123 ms.
    const Case cases[] = {
        {"2024-05-01T10:00:00", utc(2024, 5, 1, 10, 0)},
        {"  2024-05-01 10:00:00  ", utc(2024, 5, 1, 10, 0)},
        {"2024-05-01T10:00:00Z", utc(2024, 5, 1, 10, 0)},
        {"2024-05-01T13:00:00+03:00", utc(2024, 5, 1, 10, 0)},
        {"2024-05-01T13:00:00+0300", utc(2024, 5, 1, 10, 0)},
        {"2024-05-01T07:30:00-02:30", utc(2024, 5, 1, 10, 0)},
        {"2024-05-01T10:00:00.123456Z", utc(2024, 5, 1, 10, 0, 0, 123)},
        {"2024-05-01T10:00:00.5", utc(2024, 5, 1, 10, 0, 0, 500)},
        {"2024-05-01T13:00:00+03", std::nullopt},  // an offset of hours only
        {"2024-13-01T10:00:00", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> value = parseMirrorDate(QString::fromLatin1(c.text));
        // Fatal, because both optionals are read below and must agree on whether there is a value.
        ASSERT_EQ(value.has_value(), c.utcValue.has_value()) << c.text;
        if (value) {
            // Checked on its own, since QDateTime compares moments: an equal time in UTC would
            // pass the next line as well.
            EXPECT_EQ(value->timeSpec(), Qt::LocalTime) << c.text;
            EXPECT_EQ(value->toUTC(), *c.utcValue) << c.text;
        }
    }
    EXPECT_FALSE(parseMirrorDate(std::nullopt));
}

TEST(MirrorMessage, RequiresAnIntegerIdAndReadsRelaysInEveryForm) {
    // 12.0 equals 12 but is not written as an integer, so the message is refused. The next two
    // lack a sender and have the id as text.
    EXPECT_FALSE(MirrorMessage::tryParse(json(R"({"id": 12.0, "from_id": "!a1b2c3d4"})")));
    EXPECT_FALSE(MirrorMessage::tryParse(json(R"({"id": 12})")));
    EXPECT_FALSE(MirrorMessage::tryParse(json(R"({"id": "12", "from_id": "!a1b2c3d4"})")));
    const std::optional<MirrorMessage> m = MirrorMessage::tryParse(json(R"({
        "id": 12, "from_id": "!a1b2c3d4", "packet_id": 99, "to_id": "!ffffffff", "text": "hi",
        "reply_to_packet_id": 7, "emoji": 1, "snr": -3.25, "rssi": -110, "channel": "LongFast",
        "received_at": "2024-05-01T10:00:00Z", "is_bot": true,
        "relays": [{"node_id": "!00000001", "snr": 1}, 5, {"hops": 2}]})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, 12);
    EXPECT_EQ(m->packetId, 99);
    EXPECT_EQ(m->text, QStringLiteral("hi"));
    EXPECT_EQ(m->channel, QStringLiteral("LongFast"));
    EXPECT_DOUBLE_EQ(*m->snr, -3.25);
    EXPECT_TRUE(m->isBot);
    // The 5 is skipped because it is no object, while {"hops": 2} stays as a relay without a node
    // id. That leaves 2 of the 3 entries.
    ASSERT_EQ(m->relays.size(), 2);
    EXPECT_EQ(m->relays[0].nodeId, QStringLiteral("!00000001"));
    EXPECT_FALSE(m->relays[1].nodeId);

    struct Case {
        const char* relays;
        int count;
    };
    // Relays may come as an array or as text holding one. Any other form here gives an empty list,
    // and the message itself is still read.
    const Case forms[] = {
        {R"("[{\"node_id\":\"!00000001\"},{\"node_id\":\"!00000002\"}]")", 2},  // JSON text of an array
        {R"({"node_id": "!00000001"})", 0},                                     // an object
        {R"("not json")", 0},
        {R"("")", 0},
        {"null", 0},
    };
    for (const Case& c : forms) {
        // The relays are put in as raw JSON, so each case brings its own quotes and escapes.
        const QByteArray text = QByteArray(R"({"id": 1, "from_id": "!a1b2c3d4", "relays": )") + c.relays + "}";
        const std::optional<MirrorMessage> read = MirrorMessage::tryParse(*MirrorJson::parse(text));
        ASSERT_TRUE(read) << c.relays;
        EXPECT_EQ(read->relays.size(), c.count) << c.relays;
    }
    // A relay that is an object but has a node id of another kind is not skipped: the error fails
    // the whole message.
    EXPECT_THROW(MirrorMessage::tryParse(json(R"({"id": 1, "from_id": "!a1b2c3d4", "relays": [{"node_id": 5}]})")),
                 MirrorFormatError);
}

TEST(MirrorEvent, KindsAndWhatCountsAsOther) {
    EXPECT_EQ(
        MirrorEvent::parse(json(R"({"type": "init", "messages": [{"id": 1, "from_id": "!a1b2c3d4"}, {"id": 1.5}]})"))
            .kindName(),
        QStringLiteral("MirrorInit"));
    const MirrorEvent init =
        MirrorEvent::parse(json(R"({"type": "init", "messages": [{"id": 1, "from_id": "!a1b2c3d4"}, {"id": 1.5}]})"));
    // The entry with the id 1.5 is left out, and the event keeps the other one.
    EXPECT_EQ(std::get<MirrorInit>(init.kind()).messages.size(), 1);
    // Messages that are no array give an empty init, not an event of kind other.
    EXPECT_TRUE(std::get<MirrorInit>(MirrorEvent::parse(json(R"({"type": "init", "messages": {}})")).kind())
                    .messages.isEmpty());

    const MirrorEvent relay =
        MirrorEvent::parse(json(R"({"type": "relay_update", "message_id": 12, "relay": {"node_id": "!00000001"}})"));
    ASSERT_EQ(relay.kindName(), QStringLiteral("MirrorRelayUpdate"));
    EXPECT_EQ(std::get<MirrorRelayUpdate>(relay.kind()).messageId, 12);
    EXPECT_EQ(
        MirrorEvent::parse(json(R"({"type": "new_message", "message": {"id": 3, "from_id": "!a1b2c3d4"}})")).kindName(),
        QStringLiteral("MirrorNewMessage"));
    EXPECT_EQ(MirrorEvent::parse(json(R"({"type": "node_update", "node": {"node_id": "!a1b2c3d4"}})")).kindName(),
              QStringLiteral("MirrorNodeUpdate"));

    // In turn: an id not written as an integer, no relay, a relay that is no object, a message
    // without a sender, a node id that is no text, an unknown type, a type that is no text, and no
    // type.
    const char* others[] = {
        R"({"type": "relay_update", "message_id": 12.0, "relay": {}})",
        R"({"type": "relay_update", "message_id": 12})",
        R"({"type": "relay_update", "message_id": 12, "relay": []})",
        R"({"type": "new_message", "message": {"id": 3}})",
        R"({"type": "node_update", "node": {"node_id": 7}})",
        R"({"type": "stats"})",
        R"({"type": 5})",
        R"({})",
    };
    for (const char* text : others) EXPECT_TRUE(MirrorEvent::parse(json(text)).isOther()) << text;

    // The node id is valid here, so the node is read and the error of long_name passes out through
    // parse(). The caller has to catch it; it does not become an event of kind other.
    EXPECT_THROW(
        MirrorEvent::parse(json(R"({"type": "node_update", "node": {"node_id": "!a1b2c3d4", "long_name": 1}})")),
        MirrorFormatError);
}
