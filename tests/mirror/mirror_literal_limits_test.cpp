// The caps on what a mirror server sends, by their values: the radio's own limits of a text
// (233 bytes) and of a node's long (39 bytes) and short (4 bytes) name, and 256 relaying nodes of
// a message. Each cap is met by inputs at it and one byte (or one node) over it, written out here
// rather than taken from the constants under test, so a wrong constant fails.
#include "mirror/mirror_json.h"
#include "mirror/mirror_message.h"
#include "mirror/mirror_node.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Builds a record from three default members plus the given ones and sends it through JSON bytes
// and the parser, so the caps are met on the same kind of input a server's answer gives. The parse
// result is dereferenced unchecked, which holds because QJsonDocument writes valid JSON.
std::optional<MirrorMessage> messageWith(const QJsonObject& members, int relayCount = 0) {
    QJsonObject record{{"id", 5}, {"from_id", "!00000001"}, {"channel", "LongFast"}};
    // insert() replaces a value already stored under the key, so a caller can override a default
    // as well as add a member.
    for (auto it = members.begin(); it != members.end(); ++it) record.insert(it.key(), it.value());
    if (relayCount > 0) {
        QJsonArray relays;
        // The ids start at 16, written as eight hex digits: the first is !00000010 and the 257th
        // is !00000110. They are all different and none equals the sender !00000001, so merging
        // equal ids could not lower the count.
        for (int i = 0; i < relayCount; ++i)
            relays.append(QJsonObject{{"node_id", QStringLiteral("!%1").arg(i + 16, 8, 16, QLatin1Char('0'))}});
        record.insert(QStringLiteral("relays"), relays);
    }
    return MirrorMessage::tryParse(*MirrorJson::parse(QJsonDocument(record).toJson()));
}

std::optional<MirrorNode> nodeWith(const QString& longName, const QString& shortName) {
    return MirrorNode::tryParse(*MirrorJson::parse(
        QJsonDocument(QJsonObject{{"node_id", "!00000001"}, {"long_name", longName}, {"short_name", shortName}})
            .toJson()));
}

// Counts characters, not bytes: 116 two-byte letters make 232 bytes.
QString repeated(int count, QChar c) { return QString(count, c); }

}  // namespace

TEST(MirrorLiteralLimits, TextsAreCutAt233Bytes) {
    struct Case {
        const char* what;
        QString sent;
        QString kept;
    };
    const QChar zhe(u'ж');  // two bytes in UTF-8
    // A cut must fall between letters. 117 two-byte letters are 234 bytes, and cutting at 233
    // would leave half a letter, so 116 letters (232 bytes) remain. In the last row 232 + 2 is
    // again 234, and the whole letter goes.
    const Case cases[] = {
        {"233 ASCII bytes stay", repeated(233, 'a'), repeated(233, 'a')},
        {"234 ASCII bytes lose one", repeated(234, 'a'), repeated(233, 'a')},
        {"116 two-byte letters (232 bytes) stay", repeated(116, zhe), repeated(116, zhe)},
        {"117 two-byte letters: the last would split", repeated(117, zhe), repeated(116, zhe)},
        {"231 ASCII bytes and a letter stay", repeated(231, 'a') + zhe, repeated(231, 'a') + zhe},
        {"232 ASCII bytes and a letter lose the letter", repeated(232, 'a') + zhe, repeated(232, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MirrorMessage> message = messageWith({{"text", c.sent}});
        ASSERT_TRUE(message);
        ASSERT_TRUE(message->text);
        EXPECT_EQ(*message->text, c.kept);
    }
}

TEST(MirrorLiteralLimits, NamesAreCutAt39And4Bytes) {
    struct Case {
        const char* what;
        QString longName, shortName;
        QString keptLong, keptShort;
    };
    const QChar zhe(u'ж');
    // In the last row 20 letters are 40 bytes and shrink to 19 (38 bytes), as 39 would split one,
    // while 3 letters are 6 bytes and shrink to 2, which fill the 4 bytes exactly.
    const Case cases[] = {
        {"at the limits", repeated(39, 'L'), QStringLiteral("ABCD"), repeated(39, 'L'), QStringLiteral("ABCD")},
        {"one byte over", repeated(40, 'L'), QStringLiteral("ABCDE"), repeated(39, 'L'), QStringLiteral("ABCD")},
        {"two-byte letters", repeated(20, zhe), repeated(3, zhe), repeated(19, zhe), repeated(2, zhe)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MirrorNode> node = nodeWith(c.longName, c.shortName);
        ASSERT_TRUE(node);
        // value_or turns an absent name into an empty text, so it fails the comparison instead of
        // dereferencing an empty optional.
        EXPECT_EQ(node->longName.value_or(QString()), c.keptLong);
        EXPECT_EQ(node->shortName.value_or(QString()), c.keptShort);
        // A message carries its sender's names too, and they must be cut at the same places as
        // those of a node record.
        const std::optional<MirrorMessage> message =
            messageWith({{"text", "hi"}, {"long_name", c.longName}, {"short_name", c.shortName}});
        ASSERT_TRUE(message);
        EXPECT_EQ(message->longName.value_or(QString()), c.keptLong);
        EXPECT_EQ(message->shortName.value_or(QString()), c.keptShort);
    }
}

TEST(MirrorLiteralLimits, AMessageKeeps256RelayingNodes) {
    // One below the cap, at it and one above: only the 257th node is dropped.
    for (const auto& [sent, kept] : {std::pair{255, 255}, std::pair{256, 256}, std::pair{257, 256}}) {
        SCOPED_TRACE(sent);
        const std::optional<MirrorMessage> message = messageWith({{"text", "hi"}}, sent);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->relays.size(), kept);
    }
}
