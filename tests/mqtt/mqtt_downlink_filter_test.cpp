// Which broker publications reach the radio.
#include "mqtt/mqtt_downlink_filter.h"

#include "core/proto/messages.h"

#include <gtest/gtest.h>

namespace {

constexpr quint32 own = 0xA1B2C3D4;
constexpr quint32 other = 0x0000BEEF;
const QString ownId = QStringLiteral("!a1b2c3d4");
const QString otherId = QStringLiteral("!0000beef");

enum class Payload { decoded, encrypted, none };

QByteArray envelope(std::optional<quint32> from, const QString& gateway,
                    const QString& channel = QStringLiteral("LongFast"), Payload payload = Payload::encrypted) {
    durazodaze::ServiceEnvelope envelope;
    if (from) {
        durazodaze::MeshPacket& packet = *envelope.mutable_packet();
        packet.set_from(*from);
        packet.set_to(0xFFFFFFFF);
        if (payload == Payload::decoded)
            packet.mutable_decoded()->set_payload("hi");
        else if (payload == Payload::encrypted)
            packet.set_encrypted(std::string("\x01\x02\x03", 3));
    }
    envelope.set_channel_id(channel.toStdString());
    envelope.set_gateway_id(gateway.toStdString());
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

QByteArray json(const QString& from, const QString& sender) {
    return QStringLiteral("{\"from\":%1,\"sender\":%2,\"type\":\"text\",\"payload\":{\"text\":\"hi\"}}")
        .arg(from, sender)
        .toUtf8();
}

struct FilterCase {
    const char* name;
    QString topic;
    QByteArray payload;
    std::optional<quint32> ownNum;
    MqttDownlink verdict;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, Decides) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(mqttDownlinkName(MqttDownlinkFilter::decide(c.topic, c.payload, c.ownNum)), mqttDownlinkName(c.verdict));
}

const QString e = QStringLiteral("msh/2/e/LongFast/!0000beef");
const QString j = QStringLiteral("msh/2/json/LongFast/!0000beef");

INSTANTIATE_TEST_SUITE_P(
    MqttDownlinkFilter, FilterTest,
    ::testing::Values(
        FilterCase{"StatusTopic", QStringLiteral("msh/2/stat/!0000beef"), QByteArray("online"), own,
                   MqttDownlink::status},
        FilterCase{"StatusTopicWithoutOwnNumber", QStringLiteral("msh/2/stat/!a1b2c3d4"), envelope(own, ownId),
                   std::nullopt, MqttDownlink::status},
        FilterCase{"OtherNodeOtherGateway", e, envelope(other, otherId), own, MqttDownlink::forward},
        FilterCase{"OwnSenderOtherGatewayIsForged", e, envelope(own, otherId), own, MqttDownlink::forgedSender},
        FilterCase{"OtherSenderOwnGatewayIsTheOwnUplinkEcho", e, envelope(other, ownId), own,
                   MqttDownlink::ownUplinkEcho},
        FilterCase{"OwnSenderOwnGatewayIsForwarded", e, envelope(own, ownId), own, MqttDownlink::forward},
        FilterCase{"UndecodableEnvelope", e, QByteArray("\xff\xff\xff\xff", 4), own, MqttDownlink::forward},
        FilterCase{"EnvelopeWithoutPacket", e, envelope(std::nullopt, otherId), own, MqttDownlink::forward},
        FilterCase{"PacketWithoutPayload", e, envelope(other, otherId, QStringLiteral("LongFast"), Payload::none), own,
                   MqttDownlink::noPayload},
        FilterCase{"DecodedPacket", e, envelope(other, otherId, QStringLiteral("LongFast"), Payload::decoded), own,
                   MqttDownlink::forward},
        FilterCase{"PkiChannelWithoutPayloadIsForwarded", QStringLiteral("msh/2/e/PKI/!0000beef"),
                   envelope(other, otherId, QStringLiteral("PKI"), Payload::none), own, MqttDownlink::forward},
        FilterCase{"PkiChannelStillCatchesForgery", QStringLiteral("msh/2/e/PKI/!0000beef"),
                   envelope(own, otherId, QStringLiteral("PKI")), own, MqttDownlink::forgedSender},
        FilterCase{"OwnGatewayWithoutPayloadIsForwarded", e,
                   envelope(own, ownId, QStringLiteral("LongFast"), Payload::none), own, MqttDownlink::forward},
        FilterCase{"WithoutOwnNumberNoEchoRule", e, envelope(other, ownId), std::nullopt, MqttDownlink::forward},
        FilterCase{"WithoutOwnNumberNoForgeryRule", e, envelope(own, otherId), std::nullopt, MqttDownlink::forward},
        FilterCase{"WithoutOwnNumberEmptyPacket", e, envelope(own, otherId, QStringLiteral("LongFast"), Payload::none),
                   std::nullopt, MqttDownlink::noPayload},
        FilterCase{"JsonOwnFromOtherSenderIsForged", j, json(QString::number(own), QStringLiteral("\"!0000beef\"")),
                   own, MqttDownlink::forgedSender},
        FilterCase{"JsonOtherFromOwnSenderIsTheEcho", j, json(QString::number(other), QStringLiteral("\"!a1b2c3d4\"")),
                   own, MqttDownlink::ownUplinkEcho},
        FilterCase{"JsonBothOwn", j, json(QString::number(own), QStringLiteral("\"!a1b2c3d4\"")), own,
                   MqttDownlink::forward},
        FilterCase{"JsonBothOther", j, json(QString::number(other), QStringLiteral("\"!0000beef\"")), own,
                   MqttDownlink::forward},
        FilterCase{"JsonFromAsTextIsNotJudged", j,
                   json(QStringLiteral("\"2712847316\""), QStringLiteral("\"!0000beef\"")), own, MqttDownlink::forward},
        FilterCase{"JsonSenderAsNumberIsNotJudged", j, json(QString::number(own), QStringLiteral("12")), own,
                   MqttDownlink::forward},
        FilterCase{"JsonFractionIsNotANodeNumber", j,
                   json(QStringLiteral("2712847316.5"), QStringLiteral("\"!0000beef\"")), own, MqttDownlink::forward},
        FilterCase{"JsonNotAnObject", j, QByteArray("[1,2]"), own, MqttDownlink::forward},
        FilterCase{"JsonUnreadable", j, QByteArray("{\"from\":"), own, MqttDownlink::forward},
        FilterCase{"JsonWithoutOwnNumber", j, json(QString::number(own), QStringLiteral("\"!0000beef\"")), std::nullopt,
                   MqttDownlink::forward}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

}  // namespace
