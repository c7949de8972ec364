/*
 * Sorts one publication from the broker into a verdict: hand it on, or drop it for a named reason.
 * The topic picks the route: status topics are settled without a look at the payload, JSON topics
 * go to _json, and the rest is parsed as a service envelope. Both readers reduce what they find to
 * two comparisons with the own node id and let _judge weigh them. No state is kept between calls,
 * and content that can't be read or judged is forwarded.
 */
#include "mqtt/mqtt_downlink_filter.h"

#include "core/proto/messages.h"
#include "core/proto/node_id.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace {

// The two comparisons with the own id: sender equal but gateway different is forged, gateway
// equal but sender different is the echo of the own uplink.
std::optional<MqttDownlink> _judge(bool senderIsOwn, bool gatewayIsOwn) {
    if (senderIsOwn && !gatewayIsOwn) return MqttDownlink::forgedSender;
    if (gatewayIsOwn && !senderIsOwn) return MqttDownlink::ownUplinkEcho;
    // Both equal or both different proves nothing, so the caller goes on with its own rules.
    return std::nullopt;
}

// A JSON number that is a whole node number (0 … 2^53).
std::optional<quint64> _nodeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // A fraction fails because floor changes it: 12.5 becomes 12. The bounds also keep the cast
    // below defined, which it is not for a NaN or a double outside the range of quint64.
    if (!std::isfinite(number) || number < 0 || number > 9007199254740992.0 || std::floor(number) != number)
        return std::nullopt;
    return quint64(number);
}

MqttDownlink _json(const QByteArray& payload, const std::optional<QString>& ownId) {
    // Without an own id neither comparison can be made, so the payload is not even parsed.
    if (!ownId) return MqttDownlink::forward;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return MqttDownlink::forward;
    const QJsonObject object = document.object();
    const std::optional<quint64> from = _nodeNumber(object.value(QLatin1String("from")));
    const QJsonValue sender = object.value(QLatin1String("sender"));
    if (!from || !sender.isString()) return MqttDownlink::forward;
    return _judge(nodeIdString(*from) == *ownId, sender.toString() == *ownId).value_or(MqttDownlink::forward);
}

}  // namespace

QString mqttDownlinkName(MqttDownlink verdict) {
    switch (verdict) {
        case MqttDownlink::forward:
            return QStringLiteral("forward");
        case MqttDownlink::status:
            return QStringLiteral("status");
        case MqttDownlink::ownUplinkEcho:
            return QStringLiteral("ownUplinkEcho");
        case MqttDownlink::forgedSender:
            return QStringLiteral("forgedSender");
        case MqttDownlink::noPayload:
            return QStringLiteral("noPayload");
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets compilers
    // warn when a new verdict has no name here.
    return QString();
}

MqttDownlink MqttDownlinkFilter::decide(const QString& topic, const QByteArray& payload,
                                        std::optional<quint32> ownNum) {
    // The test is for presence, not for the value: a node number of 0 still yields an id.
    const std::optional<QString> ownId = ownNum ? std::optional<QString>(nodeIdString(*ownNum)) : std::nullopt;
    if (topic.contains(QLatin1String("/stat/"))) return MqttDownlink::status;
    if (topic.contains(QLatin1String("/json/"))) return _json(payload, ownId);

    durazodaze::ServiceEnvelope envelope;
    if (!envelope.ParseFromArray(payload.constData(), int(payload.size()))) return MqttDownlink::forward;
    const QString gatewayId = QString::fromStdString(envelope.gateway_id());
    // Judged before the exits below, so a forged sender or an echo is dropped on the "PKI" channel
    // too.
    if (ownId && envelope.has_packet()) {
        const std::optional<MqttDownlink> verdict =
            _judge(nodeIdString(envelope.packet().from()) == *ownId, gatewayId == *ownId);
        if (verdict) return *verdict;
    }
    if (envelope.channel_id() == "PKI") return MqttDownlink::forward;
    // With a packet present, _judge has already taken out other senders, so this is the own node's
    // packet, and it passes even when its payload is empty.
    if (ownId && gatewayId == *ownId) return MqttDownlink::forward;
    if (!envelope.has_packet()) return MqttDownlink::forward;
    const durazodaze::MeshPacket& packet = envelope.packet();
    if (!packet.has_decoded() && !packet.has_encrypted()) return MqttDownlink::noPayload;
    return MqttDownlink::forward;
}
