#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The verdict on one publication from the broker: only `forward` goes to the radio; the others
// say why it is dropped.
enum class MqttDownlink {
    forward,
    // A status topic ("/stat/").
    status,
    // The radio's own uplink coming back: the own radio published it for another sender.
    ownUplinkEcho,
    // Someone else published a packet in the own radio's name.
    forgedSender,
    // A mesh packet with neither a decoded nor an encrypted payload.
    noPayload,
};

// "forward", "status", "ownUplinkEcho", "forgedSender", "noPayload".
QString mqttDownlinkName(MqttDownlink verdict);

// What the proxy hands on to the radio of what the broker delivers.
class MqttDownlinkFilter {
public:
    // The verdict for a publication on `topic` with `payload`, given the own radio's node
    // number (none while it is unknown: then only the status rule, undecodable payloads and
    // empty packets are told apart).
    //
    // Status topics are dropped. A "/json/" topic is judged by the members "from" (an integer
    // node number) and "sender" (a node id text) of its JSON object, anything else by the
    // service envelope it carries: a packet from the own node published by another gateway is
    // forged, one from another node published by the own gateway is the own uplink's echo.
    // Payloads that cannot be read, envelopes without a packet, the direct-message channel
    // "PKI" and what the own gateway published of its own node are forwarded.
    static MqttDownlink decide(const QString& topic, const QByteArray& payload, std::optional<quint32> ownNum);
};
