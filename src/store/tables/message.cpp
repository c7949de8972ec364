#include "store/tables/message.h"

#include "store/tables/row_ops.h"

const TableSpec& Message::tableSpec() {
    static const TableSpec spec{
        QStringLiteral("messages"),
        {
            {QStringLiteral("id"), QStringLiteral("id"), true, false},
            {QStringLiteral("packet_id"), QStringLiteral("packetId"), true, true},
            {QStringLiteral("from_num"), QStringLiteral("fromNum"), true, true},
            {QStringLiteral("to_num"), QStringLiteral("toNum"), true, true},
            {QStringLiteral("channel"), QStringLiteral("channel"), false, false},
            {QStringLiteral("channel_key"), QStringLiteral("channelKey"), true, false},
            {QStringLiteral("body"), QStringLiteral("body"), true, true},
            {QStringLiteral("rx_time"), QStringLiteral("rxTime"), true, true},
            {QStringLiteral("is_outgoing"), QStringLiteral("isOutgoing"), true, false},
            {QStringLiteral("reply_id"), QStringLiteral("replyId"), false, false},
            {QStringLiteral("emoji"), QStringLiteral("emoji"), true, false},
            {QStringLiteral("rx_snr"), QStringLiteral("rxSnr"), false, false},
            {QStringLiteral("rx_rssi"), QStringLiteral("rxRssi"), false, false},
            {QStringLiteral("hop_start"), QStringLiteral("hopStart"), false, false},
            {QStringLiteral("hop_limit"), QStringLiteral("hopLimit"), false, false},
            {QStringLiteral("via_mqtt"), QStringLiteral("viaMqtt"), true, false},
            {QStringLiteral("pki_encrypted"), QStringLiteral("pkiEncrypted"), true, false},
            {QStringLiteral("xeddsa_signed"), QStringLiteral("xeddsaSigned"), true, false},
            {QStringLiteral("ack_proof"), QStringLiteral("ackProof"), false, false},
            {QStringLiteral("ack_state"), QStringLiteral("ackState"), true, false},
            {QStringLiteral("ack_error"), QStringLiteral("ackError"), false, false},
            {QStringLiteral("heard_on_radio"), QStringLiteral("heardOnRadio"), true, false},
            {QStringLiteral("heard_on_mirror"), QStringLiteral("heardOnMirror"), true, false},
            {QStringLiteral("mirror_id"), QStringLiteral("mirrorId"), false, false},
            {QStringLiteral("relay_count"), QStringLiteral("relayCount"), true, false},
            {QStringLiteral("is_bot"), QStringLiteral("isBot"), true, false},
        },
        {QStringLiteral("id")},
        {{QStringLiteral("packet_id"), QStringLiteral("from_num")}, {QStringLiteral("mirror_id")}},
    };
    return spec;
}

Message Message::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<Message>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap Message::toColumns() const { return rowops::toColumns(*this); }

QString Message::toString() const { return rowops::toString(*this); }

size_t qHash(const Message& row, size_t seed) { return rowops::hash(row, seed); }
