#include "store/tables/node.h"

#include "store/tables/row_ops.h"

const TableSpec& Node::tableSpec() {
    static const TableSpec spec{
        QStringLiteral("nodes"),
        {
            {QStringLiteral("num"), QStringLiteral("num"), true, false},
            {QStringLiteral("user_id"), QStringLiteral("userId"), true, false},
            {QStringLiteral("long_name"), QStringLiteral("longName"), true, false},
            {QStringLiteral("short_name"), QStringLiteral("shortName"), true, false},
            {QStringLiteral("hw_model"), QStringLiteral("hwModel"), true, false},
            {QStringLiteral("role"), QStringLiteral("role"), true, false},
            {QStringLiteral("public_key"), QStringLiteral("publicKey"), false, false},
            {QStringLiteral("new_public_key"), QStringLiteral("newPublicKey"), false, false},
            {QStringLiteral("first_heard"), QStringLiteral("firstHeard"), false, false},
            {QStringLiteral("firmware_version"), QStringLiteral("firmwareVersion"), false, false},
            {QStringLiteral("is_unmessagable"), QStringLiteral("isUnmessagable"), true, false},
            {QStringLiteral("has_xeddsa_signed"), QStringLiteral("hasXeddsaSigned"), true, false},
            {QStringLiteral("last_heard"), QStringLiteral("lastHeard"), false, false},
            {QStringLiteral("snr"), QStringLiteral("snr"), false, false},
            {QStringLiteral("hops_away"), QStringLiteral("hopsAway"), false, false},
            {QStringLiteral("via_mqtt"), QStringLiteral("viaMqtt"), true, false},
            {QStringLiteral("is_favorite"), QStringLiteral("isFavorite"), true, false},
            {QStringLiteral("is_ignored"), QStringLiteral("isIgnored"), true, false},
            {QStringLiteral("latitude"), QStringLiteral("latitude"), false, false},
            {QStringLiteral("longitude"), QStringLiteral("longitude"), false, false},
            {QStringLiteral("mirror_lat"), QStringLiteral("mirrorLat"), false, false},
            {QStringLiteral("mirror_lon"), QStringLiteral("mirrorLon"), false, false},
            {QStringLiteral("mirror_corrected"), QStringLiteral("mirrorCorrected"), true, false},
            {QStringLiteral("mirror_position_at"), QStringLiteral("mirrorPositionAt"), false, false},
            {QStringLiteral("mirror_good_lat"), QStringLiteral("mirrorGoodLat"), false, false},
            {QStringLiteral("mirror_good_lon"), QStringLiteral("mirrorGoodLon"), false, false},
            {QStringLiteral("mirror_good_at"), QStringLiteral("mirrorGoodAt"), false, false},
            {QStringLiteral("radio_good_lat"), QStringLiteral("radioGoodLat"), false, false},
            {QStringLiteral("radio_good_lon"), QStringLiteral("radioGoodLon"), false, false},
            {QStringLiteral("radio_good_at"), QStringLiteral("radioGoodAt"), false, false},
            {QStringLiteral("altitude"), QStringLiteral("altitude"), false, false},
            {QStringLiteral("battery_level"), QStringLiteral("batteryLevel"), false, false},
            {QStringLiteral("voltage"), QStringLiteral("voltage"), false, false},
            {QStringLiteral("channel_utilization"), QStringLiteral("channelUtilization"), false, false},
            {QStringLiteral("air_util_tx"), QStringLiteral("airUtilTx"), false, false},
            {QStringLiteral("uptime_seconds"), QStringLiteral("uptimeSeconds"), false, false},
            {QStringLiteral("rssi"), QStringLiteral("rssi"), false, false},
            {QStringLiteral("modem_preset"), QStringLiteral("modemPreset"), false, false},
            {QStringLiteral("on_radio"), QStringLiteral("onRadio"), true, false},
            {QStringLiteral("on_mirror"), QStringLiteral("onMirror"), true, false},
        },
        {QStringLiteral("num")},
        {},
    };
    return spec;
}

Node Node::fromRow(const SqlRow& row, const QString& prefix) {
    return rowops::read<Node>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap Node::toColumns() const { return rowops::toColumns(*this); }

QString Node::toString() const { return rowops::toString(*this); }

size_t qHash(const Node& row, size_t seed) { return rowops::hash(row, seed); }
