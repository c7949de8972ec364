#include "core/transport/dns_message.h"

#include <gtest/gtest.h>

namespace {

// A legacy unicast answer of avahi-daemon 0.8 to a PTR query for _durazodaze._tcp.local,
// with name compression: PTR, TXT, SRV, AAAA and A records.
const QByteArray avahiAnswer = QByteArray::fromHex(
    "000084000001000500000000"
    "0b5f647572617a6f64617a65045f746370056c6f63616c00000c0001"
    "c00c000c00010000000a000c0954657374526164696fc00c"
    "c034001000010000000a001a0c73686f72746e616d653d41420c69643d213132333435363738"
    "c034002100010000000a000b00000000113302766dc01d"
    "c078001c00010000000a001000000000000000000000000000000001"
    "c078000100010000000a00047f000001");

}  // namespace

TEST(DnsMessageTest, EncodesAPtrQuery) {
    const QByteArray query = DnsMessage::encodeQuery(
        {{DnsMessage::nameFromText(QStringLiteral("_durazodaze._tcp.local")), DnsMessage::typePtr}});
    EXPECT_EQ(query.toHex(), QByteArray("000000000001000000000000"
                                        "0b5f647572617a6f64617a65045f746370056c6f63616c00000c0001"));
}

TEST(DnsMessageTest, ParsesACompressedAnswer) {
    const auto message = DnsMessage::parse(avahiAnswer);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isResponse);
    EXPECT_EQ(message->responseCode, 0);
    ASSERT_EQ(message->questions.size(), 1);
    ASSERT_EQ(message->records.size(), 5);

    const auto& ptr = message->records[0];
    EXPECT_EQ(ptr.type, DnsMessage::typePtr);
    EXPECT_EQ(DnsMessage::nameText(ptr.name), QStringLiteral("_durazodaze._tcp.local"));
    EXPECT_EQ(DnsMessage::nameText(ptr.target), QStringLiteral("TestRadio._durazodaze._tcp.local"));
    EXPECT_EQ(ptr.ttl, 10u);

    const auto& txt = message->records[1];
    EXPECT_EQ(txt.type, DnsMessage::typeTxt);
    EXPECT_EQ(txt.texts, (QList<QByteArray>{"shortname=AB", "id=!12345678"}));

    const auto& srv = message->records[2];
    EXPECT_EQ(srv.type, DnsMessage::typeSrv);
    EXPECT_EQ(srv.port, 4403);
    EXPECT_EQ(DnsMessage::nameText(srv.target), QStringLiteral("vm.local"));

    EXPECT_EQ(message->records[3].address, QHostAddress(QStringLiteral("::1")));
    EXPECT_EQ(message->records[4].address, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(DnsMessage::sameName(message->records[4].name, DnsMessage::nameFromText(QStringLiteral("VM.Local"))));
}

TEST(DnsMessageTest, EveryTruncationIsRefusedOrParsedSafely) {
    const QByteArray bytes = avahiAnswer;
    for (qsizetype size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(DnsMessage::parse(bytes.left(size)).has_value()) << "size " << size;
    // Flipping any single byte must never crash the parser.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QByteArray changed = bytes;
        changed[i] = char(changed[i] ^ 0xFF);
        (void)DnsMessage::parse(changed);
    }
}

TEST(DnsMessageTest, CompressionLoopsAndForwardPointersAreRefused) {
    // One question whose name is a pointer to itself.
    const QByteArray selfPointer = QByteArray::fromHex(
        "000084000001000000000000"
        "c00c"
        "000c0001");
    EXPECT_FALSE(DnsMessage::parse(selfPointer));
    // A pointer forward, past its own position.
    const QByteArray forward = QByteArray::fromHex(
        "000084000001000000000000"
        "c012"
        "000c0001"
        "0161"
        "00");
    EXPECT_FALSE(DnsMessage::parse(forward));
    // A label, then a pointer back to that label: a loop that only the jump limit stops.
    const QByteArray loop = QByteArray::fromHex(
        "000084000001000000000000"
        "0161c00c"
        "000c0001");
    EXPECT_FALSE(DnsMessage::parse(loop));
}
