// What anyone can publish on a broker the proxy subscribes to: the downlink filter gives one
// verdict for a publication, the same every time; status topics are always dropped, and without
// the own node number nobody is judged by it.
//
// Input: one byte of flags (bit 0: the own number is known), four bytes of the own number, one
// byte of topic length, the topic, then the payload.
#include "fuzz_app.h"
#include "fuzz_check.h"
#include "mqtt/mqtt_downlink_filter.h"

#include <cstdint>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("mqtt_downlink_fuzz");
    if (size < 6) return 0;
    const bool known = (data[0] & 1) != 0;
    const quint32 own = quint32(data[1]) << 24 | quint32(data[2]) << 16 | quint32(data[3]) << 8 | quint32(data[4]);
    const size_t topicLength = std::min<size_t>(data[5], size - 6);
    const QString topic = QString::fromUtf8(reinterpret_cast<const char*>(data + 6), qsizetype(topicLength));
    const QByteArray payload(reinterpret_cast<const char*>(data + 6 + topicLength), qsizetype(size - 6 - topicLength));
    const std::optional<quint32> ownNum = known ? std::optional<quint32>(own) : std::nullopt;

    const MqttDownlink verdict = MqttDownlinkFilter::decide(topic, payload, ownNum);
    FUZZ_CHECK(MqttDownlinkFilter::decide(topic, payload, ownNum) == verdict);
    FUZZ_CHECK(!mqttDownlinkName(verdict).isEmpty());
    if (topic.contains(QLatin1String("/stat/"))) FUZZ_CHECK(verdict == MqttDownlink::status);
    if (!known) FUZZ_CHECK(verdict != MqttDownlink::forgedSender && verdict != MqttDownlink::ownUplinkEcho);
    return 0;
}
