/*
 * Fills a FakeRadio with a repeatable mesh and then plays traffic from it. shape() sets names,
 * models and channels on the radio's own lists; push() later reads node numbers back by index, so
 * shape() has to run first. All values are computed from loop counters, which makes each run push
 * the same content in the same order. The counters in Traffic go up beside each push, so tests can
 * compare them with what the client stored.
 */
#include "fixture_mesh.h"

#include "fake_radio.h"

#include <QStringList>

#include <cmath>

namespace fixture_mesh {

namespace {

// Entry k here belongs with entry k of kShortNames. Both tables hold 38 entries and must stay the
// same length, since shape() takes the count from this one and indexes both.
const char* const kLongNames[] = {
    "Маяк на Волге",   "Base Station", "Дача Петровых", "Hill Repeater", "Сокол-2",  "Tver North",
    "Лесник",          "Rover 7",      "Северный пост", "Kayak",         "Ёлка",     "Solar Relay",
    "Пасека",          "Tower 12",     "Рыбак",         "Mobile Ivan",   "Школа №3", "Ridge",
    "Водокачка",       "Balcony",      "Старый мост",   "Alpha",         "Гараж",    "Bravo",
    "Пожарная часть",  "Charlie",      "Озеро",         "Delta",         "Штаб",     "Echo",
    "Заправка",        "Foxtrot",      "Ферма",         "Golf",          "Почта",    "Hotel",
    "Ретранслятор Юг", "India"};
const char* const kShortNames[] = {"МАЯК", "BASE", "ДАЧА", "HILL", "СОК2", "TVRN", "ЛЕС",  "RV7", "СЕВ",  "KYK",
                                   "ЁЛКА", "SOL",  "ПАС",  "T12",  "РЫБ",  "IVAN", "ШК3",  "RDG", "ВОД",  "BAL",
                                   "МОСТ", "ALFA", "ГАР",  "BRAV", "ПЧ",   "CHRL", "ОЗЕР", "DLT", "ШТАБ", "ECHO",
                                   "АЗС",  "FOX",  "ФЕРМ", "GOLF", "ПОЧТ", "HTL",  "ЮГ",   "IND"};
const durazodaze::HardwareModel kModels[] = {durazodaze::RAK4631, durazodaze::TBEAM, durazodaze::HELTEC_V3,
                                             durazodaze::T_ECHO, durazodaze::STATION_G2};

quint32 numOf(const FakeRadio& radio, int index) { return radio.nodes.at(index).num(); }

}  // namespace

QList<QString> channelNames() { return {QString(), QStringLiteral("Маяк"), QStringLiteral("Emergency")}; }

void shape(FakeRadio& radio) {
    // The node count must be set before the names, because the loop below edits the nodes this
    // call creates. Node 0 is left as it was made.
    radio.setNodeCount(nodeCount);
    constexpr int named = int(sizeof(kLongNames) / sizeof(kLongNames[0]));
    for (int index = 1; index < radio.nodes.size(); ++index) {
        durazodaze::User* user = radio.nodes[index].mutable_user();
        // The last node has no names at all: the screens show "?" and its id.
        if (index == radio.nodes.size() - 1) {
            user->clear_long_name();
            user->clear_short_name();
            // Skipping the rest leaves this node's hardware model untouched too.
            continue;
        }
        // With 40 nodes, index 1 takes entry 0 and index 38 takes entry 37, so each name is used
        // once. A larger mesh would start to repeat names.
        const int k = (index - 1) % named;
        user->set_long_name(kLongNames[k]);
        user->set_short_name(kShortNames[k]);
        // The 5 must match the length of kModels. Node 1 gets the second model, node 5 the first.
        user->set_hw_model(kModels[index % 5]);
    }
    const QList<QString> names = channelNames();
    // Starts at 1 because the primary channel keeps the settings the radio already has.
    for (int index = 1; index < names.size(); ++index) {
        durazodaze::Channel& channel = radio.channels[index];
        channel.set_role(durazodaze::Channel_Role_SECONDARY);
        channel.mutable_settings()->set_name(names[index].toStdString());
        // Sixteen bytes that all equal the channel index, so the two secondary channels have
        // different keys.
        channel.mutable_settings()->set_psk(std::string(16, char(index)));
    }
}

Traffic push(FakeRadio& radio) {
    Traffic traffic;
    const quint32 own = radio.ownNodeNum();
    const int count = int(radio.nodes.size());

    // Stops four short of the end: with 40 nodes, 1 to 35 get a position and 36 to 39 stay without
    // one, which covers nodes that cannot be put on a map.
    for (int index = 1; index < count - 4; ++index) {
        const double angle = index * 0.7;
        // The angle grows by 0.7 radians per node while the factors cycle through 1 to 4 and 1 to
        // 3, which scatters the nodes around the centre instead of on one ring. Node 1 lands near
        // 56.963, 36.084.
        radio.pushPosition(numOf(radio, index), 56.86 + 0.08 * std::sin(angle) * (1 + index % 4),
                           35.90 + 0.12 * std::cos(angle) * (1 + index % 3), 120 + index * 3);
        ++traffic.positions;
    }
    for (int index = 1; index < 21; ++index) {
        durazodaze::DeviceMetrics metrics;
        // Keeps the level within 20 to 100: node 11 gets 20 + 77 = 97, node 12 wraps to 20 + 3 =
        // 23.
        metrics.set_battery_level(quint32(20 + (index * 7) % 81));
        metrics.set_voltage(3.5f + float(index % 7) * 0.1f);
        metrics.set_channel_utilization(float(index % 30) + 0.5f);
        metrics.set_air_util_tx(float(index % 5) + 0.25f);
        metrics.set_uptime_seconds(quint32(3600 * index));
        radio.pushTelemetry(numOf(radio, index), metrics);
        ++traffic.telemetry;
    }

    // A day of device reports from node 5, every half hour, with a three-hour silence in the middle:
    // its telemetry screen draws lines with a break.
    for (int step = 48; step >= 1; --step) {
        // Drops steps 25 to 20, six reports, so 42 of the 48 are sent. Together with the 20 above
        // that makes 62 telemetry packets.
        if (step >= 20 && step < 26) continue;
        durazodaze::DeviceMetrics metrics;
        metrics.set_battery_level(quint32(40 + step));
        metrics.set_voltage(3.6f + float(step) * 0.01f);
        metrics.set_channel_utilization(8.0f + float((step * 7) % 11));
        metrics.set_air_util_tx(1.0f + float((step * 3) % 5) * 0.5f);
        metrics.set_uptime_seconds(quint32(86400 * 3 - step * 1800));
        radio.pushTelemetry(numOf(radio, 5), metrics, 1773489600u - quint32(step) * 1800u);
        ++traffic.telemetry;
    }

    // A traceroute answer from node 5 over nodes 2 and 3.
    {
        durazodaze::RouteDiscovery route;
        route.add_route(numOf(radio, 2));
        route.add_route(numOf(radio, 3));
        // A path over n nodes has n + 1 links, and each link has its own value: three for the two
        // nodes on the way there, two for the single node on the way back.
        route.add_snr_towards(24);
        route.add_snr_towards(-8);
        route.add_snr_towards(12);
        route.add_route_back(numOf(radio, 3));
        route.add_snr_back(16);
        route.add_snr_back(4);
        durazodaze::FromRadio frame;
        durazodaze::MeshPacket* packet = frame.mutable_packet();
        packet->set_from(numOf(radio, 5));
        packet->set_to(own);
        packet->set_id(radio.nextPacketId());
        packet->set_rx_time(1773489600u);
        packet->mutable_decoded()->set_portnum(durazodaze::TRACEROUTE_APP);
        packet->mutable_decoded()->set_payload(route.SerializeAsString());
        // The id is fixed and handed back in Traffic, so the caller can tell which request this
        // answer names.
        traffic.tracerouteRequestId = 0x5EED0001u;
        packet->mutable_decoded()->set_request_id(traffic.tracerouteRequestId);
        radio.sendFrame(frame);
        ++traffic.traceroutes;
    }

    const QStringList texts{
        QStringLiteral("Всем привет! Кто слышит?"),
        QStringLiteral("Слышу хорошо, SNR 7"),
        QStringLiteral("👍"),
        QStringLiteral("Good evening from the hill"),
        QStringLiteral("На мосту пробка, объезжайте через Заречье"),
        QStringLiteral("🔥🔥🔥"),
        QStringLiteral("ok"),
        QStringLiteral("Ретранслятор на водокачке снова работает после грозы"),
        QStringLiteral("Test 123"),
        QStringLiteral("Кто-нибудь видел Ивана? Он не выходит на связь с утра"),
        QStringLiteral("🙂"),
        QStringLiteral("Погода: +3, ветер северо-западный 5 м/с, видимость хорошая"),
    };
    // A text of exactly 200 UTF-8 bytes: 100 two-byte Cyrillic letters.
    const QString longText = QString(100, QChar(0x0416));
    const quint32 channels[] = {0, 1, 2};
    QList<durazodaze::MeshPacket> sent;
    for (int i = 0; i < 180; ++i) {
        // 7 and 39 share no factor, so with 40 nodes the senders run through 1 to 39 before any
        // repeats: i = 0 gives node 1, i = 1 node 8, i = 6 node 4. Node 0 never sends here.
        const quint32 from = numOf(radio, 1 + (i * 7) % (count - 1));
        const quint32 channel = channels[i % 3];
        // Message 42 carries the long text. It must not fall on a reply turn, which would replace
        // the text; 42 % 17 is 8, so it does not.
        QString text = i == 42 ? longText : texts[i % texts.size()];
        // True for i = 5, 22 and so on up to 175, eleven replies in all. They are built by hand to
        // set the reply id and are not added to sent, so the reactions below never point at a
        // reply.
        if (i % 17 == 5 && !sent.isEmpty()) {
            // A reply to an earlier message of the same channel.
            durazodaze::FromRadio frame;
            durazodaze::MeshPacket* packet = frame.mutable_packet();
            packet->set_from(from);
            packet->set_to(FakeRadio::broadcast);
            packet->set_channel(channel);
            packet->set_id(radio.nextPacketId());
            packet->set_rx_time(1773489600u + quint32(i) * 30u);
            packet->set_rx_snr(5.5f);
            packet->set_rx_rssi(-101);
            packet->set_hop_limit(2);
            packet->set_hop_start(3);
            packet->mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
            packet->mutable_decoded()->set_payload(QStringLiteral("Согласен, ответ на сообщение выше").toStdString());
            packet->mutable_decoded()->set_reply_id(sent.last().id());
            radio.sendFrame(frame);
            ++traffic.messages;
            continue;
        }
        sent.append(radio.pushText(from, text, FakeRadio::broadcast, channel, -90 - i % 30));
        ++traffic.messages;
    }
    // Reactions to some of the messages.
    for (int i = 0; i < 12; ++i) {
        // sent holds 169 messages and the largest index is 121, so the twelve reactions go to
        // twelve different messages.
        const durazodaze::MeshPacket& target = sent.at((i * 11) % sent.size());
        durazodaze::FromRadio frame;
        durazodaze::MeshPacket* packet = frame.mutable_packet();
        packet->set_from(numOf(radio, 2 + i));
        packet->set_to(FakeRadio::broadcast);
        packet->set_channel(target.channel());
        packet->set_id(radio.nextPacketId());
        // 6000 seconds puts the reactions after the last reply, which is stamped 175 * 30 = 5250
        // seconds past the base.
        packet->set_rx_time(1773489600u + 6000u + quint32(i));
        packet->mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
        packet->mutable_decoded()->set_payload(i % 2 ? std::string("❤️") : std::string("👍"));
        packet->mutable_decoded()->set_reply_id(target.id());
        // Port and reply id are set just as for a reply; this flag is what marks the packet as a
        // reaction.
        packet->mutable_decoded()->set_emoji(1);
        radio.sendFrame(frame);
        ++traffic.messages;
    }
    // Direct messages to the own node.
    for (int i = 0; i < 8; ++i) {
        radio.pushText(numOf(radio, 1 + i % 3), i % 2 ? QStringLiteral("Привет, ты где?") : QStringLiteral("📍"), own);
        // Brings the total to 180 + 12 + 8 = 200 messages.
        ++traffic.messages;
    }
    return traffic;
}

}  // namespace fixture_mesh
