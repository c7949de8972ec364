/*
 * Plays the radio's side of the client protocol from state held in memory. Bytes from the client
 * enter at receive, which records them, parses them and hands them to the handler for their kind;
 * the handlers read or change the stored channels, sections and nodes and build answers. Answers
 * and pushed packets go through one outbox that is emptied from the event loop, so they leave in
 * the order they were queued and not inside the call that caused them. Public switches such as
 * silent, ackMode and queueReport change how the radio answers, and tests set them before the
 * client's message arrives.
 */
#include "fake_radio/fake_radio.h"

#include <QTimer>

#include <cmath>

#include "core/proto/wire.h"
#include "core/transport/stream_framer.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// A section envelope with the member at `position` of its oneof set to an empty section.
template <typename Envelope>
Envelope _section(int position) {
    // MutableMessage marks the member as set even though it stays empty, so the envelope still
    // tells which section it carries. It works through reflection, which spares a list of section
    // names here; the members of the oneof have to be messages.
    Envelope envelope;
    const auto* oneof = Envelope::descriptor()->FindOneofByName("payload_variant");
    const FieldDescriptor* field = oneof->field(position);
    envelope.GetReflection()->MutableMessage(&envelope, field);
    return envelope;
}

// The oneof member set in a section envelope, or -1.
template <typename Envelope>
int _sectionPosition(const Envelope& envelope) {
    // The counterpart of _section: the position found here is the index of the same section in
    // configs or moduleConfigs, which is how a changed section finds its slot.
    const auto* oneof = Envelope::descriptor()->FindOneofByName("payload_variant");
    const FieldDescriptor* set = envelope.GetReflection()->GetOneofFieldDescriptor(envelope, oneof);
    return set ? set->index_in_oneof() : -1;
}

// The length is passed on, so zero bytes inside, as at the start of the MAC addresses, do not cut
// the string short.
std::string _std(const QByteArray& bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }

}  // namespace

FakeRadio::FakeRadio(int nodeCount, quint32 ownNodeNum, QObject* parent) : QObject(parent) {
    // Started here so that the times noted in receive count milliseconds from the creation of the
    // radio.
    _clock.start();

    myInfo.set_my_node_num(ownNodeNum);
    myInfo.set_reboot_count(3);
    myInfo.set_device_id(QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10").toStdString());
    myInfo.set_pio_env("fake-radio");
    myInfo.set_min_app_version(30200);

    metadata.set_firmware_version("2.6.11.fake");
    metadata.set_device_state_version(24);
    metadata.set_can_shutdown(true);
    metadata.set_has_bluetooth(true);
    metadata.set_hw_model(durazodaze::RAK4631);
    metadata.set_haspkc(true);

    // All eight slots exist from the start, with the list position equal to the channel's index;
    // the admin requests rely on that when they look up a channel by position. Only slot 0 is in
    // use, the others are sent as disabled.
    for (int index = 0; index < 8; ++index) {
        durazodaze::Channel channel;
        channel.set_index(index);
        if (index == 0) {
            channel.mutable_settings()->set_psk(std::string("\x01", 1));
            channel.mutable_settings()->set_name("");
            channel.set_role(durazodaze::Channel_Role_PRIMARY);
        } else {
            channel.set_role(durazodaze::Channel_Role_DISABLED);
        }
        channels.append(channel);
    }

    const int configCount = durazodaze::Config::descriptor()->FindOneofByName("payload_variant")->field_count();
    // One section per oneof member, in oneof order. _onAdmin indexes the list with the number in a
    // request and with _sectionPosition, so the order must not be changed.
    for (int position = 0; position < configCount; ++position) configs.append(_section<durazodaze::Config>(position));
    // The envelopes are changed in place; sections other than these two go out with their default
    // values.
    for (durazodaze::Config& config : configs) {
        if (config.has_lora()) {
            config.mutable_lora()->set_use_preset(true);
            config.mutable_lora()->set_modem_preset(durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST);
            config.mutable_lora()->set_hop_limit(3);
            config.mutable_lora()->set_tx_enabled(true);
        }
        if (config.has_device()) config.mutable_device()->set_role(durazodaze::Config_DeviceConfig_Role_CLIENT);
    }
    const int moduleCount = durazodaze::ModuleConfig::descriptor()->FindOneofByName("payload_variant")->field_count();
    for (int position = 0; position < moduleCount; ++position)
        moduleConfigs.append(_section<durazodaze::ModuleConfig>(position));

    setNodeCount(nodeCount);
}

// Derives everything from the number and the index, so the same count gives the same nodes in each
// run. Index 0 is the radio itself; it gets fixed names and no signal, last heard time or hop
// count, as those describe a node heard from afar.
durazodaze::NodeInfo FakeRadio::_makeNode(quint32 num, int index) const {
    durazodaze::NodeInfo node;
    node.set_num(num);
    durazodaze::User* user = node.mutable_user();
    // Eight hexadecimal digits with leading zeros: 0x10000001 becomes "!10000001".
    const QString id = QStringLiteral("!%1").arg(num, 8, 16, QLatin1Char('0'));
    user->set_id(id.toStdString());
    if (index == 0) {
        user->set_long_name("Fake Radio");
        user->set_short_name("FAKE");
    } else {
        user->set_long_name(QStringLiteral("Нода %1").arg(index).toStdString());
        // The remainder keeps the short name to four characters at most: index 1234 gives "N234".
        // Short names therefore repeat from index 1000 on, while the long names stay distinct.
        user->set_short_name(QStringLiteral("N%1").arg(index % 1000).toStdString());
    }
    // Two zero bytes, then the number with its high byte first: 0x10000001 gives 00 00 10 00 00
    // 01.
    QByteArray mac = QByteArray::fromHex("0000");
    mac.append(char((num >> 24) & 0xFF)).append(char((num >> 16) & 0xFF));
    mac.append(char((num >> 8) & 0xFF)).append(char(num & 0xFF));
    user->set_macaddr(_std(mac));
    user->set_hw_model(durazodaze::RAK4631);
    if (index > 0) {
        node.set_snr(6.5f);
        // Each further node was heard a minute earlier, which gives the list a known order by
        // time: index 5 is 300 seconds before the base time, and its hop count is 5 % 3 = 2.
        node.set_last_heard(1773489600u - quint32(index) * 60u);
        node.set_hops_away(quint32(index % 3));
    }
    return node;
}

// Replaces the whole list, so favourites, positions and names set through admin messages are lost.
// The radio's own node comes first and the others count up from 0x10000001; a count of 3 gives the
// own node, 0x10000001 and 0x10000002. A count of 0 leaves the list without the own node. Nothing
// is sent; a client sees the new list when it next asks for it.
void FakeRadio::setNodeCount(int count) {
    nodes.clear();
    for (int index = 0; index < count; ++index) {
        const quint32 num = index == 0 ? ownNodeNum() : 0x10000000u + quint32(index);
        nodes.append(_makeNode(num, index));
    }
}

durazodaze::User FakeRadio::ownUser() const {
    for (const durazodaze::NodeInfo& node : nodes) {
        if (node.num() == ownNodeNum()) return node.user();
    }
    // The own node can be absent after setNodeCount(0) or after a client removed it; the owner is
    // then rebuilt with the starting names.
    return _makeNode(ownNodeNum(), 0).user();
}

// --- Sending ------------------------------------------------------------------------------

void FakeRadio::_later(std::function<void()> action) {
    // Queued instead of run at once, so a client that writes to the radio returns from its write
    // before the answer reaches it. One timer serves all actions queued until it fires, and the
    // flag keeps further ones from being started.
    _outbox.push_back(std::move(action));
    if (!_flushQueued) {
        _flushQueued = true;
        QTimer::singleShot(0, this, &FakeRadio::_flush);
    }
}

void FakeRadio::_flush() {
    // Cleared before the actions run, so that an action queued by one of them can start a timer
    // again. The loop usually takes such an action in the same pass, and the later timer then
    // finds an empty outbox.
    _flushQueued = false;
    while (!_outbox.empty()) {
        // Taken out of the queue before it runs: an action may append to the queue, and if it
        // spins an event loop a nested flush must not run it a second time.
        std::function<void()> action = std::move(_outbox.front());
        _outbox.pop_front();
        action();
    }
}

// The message is turned into bytes here, not when it leaves, so later changes to the radio's state
// do not alter frames already queued.
void FakeRadio::_frame(const durazodaze::FromRadio& frame) { sendFramePayload(writeToBuffer(frame)); }

void FakeRadio::sendFrame(const durazodaze::FromRadio& frame) { _frame(frame); }

// The payload goes out without stream framing and need not be a valid message, which lets a test
// send broken ones. It enters the record of sent frames when it leaves, so that record does not
// show what still waits in the outbox.
void FakeRadio::sendFramePayload(const QByteArray& payload) {
    _later([this, payload] {
        _sentFrames.append(payload);
        emit frameOut(payload);
    });
}

// Bytes for the stream as they are: framing, if wanted, is the caller's part. They share the
// outbox with the frames and so keep their place among them, but they are not added to the record
// of sent frames.
void FakeRadio::sendRaw(const QByteArray& bytes) {
    _later([this, bytes] { emit rawOut(bytes); });
}

void FakeRadio::sendText(const QString& text) { sendRaw(text.toUtf8()); }

void FakeRadio::sendSplit(const durazodaze::FromRadio& frame, int pieces) {
    const QByteArray framed = StreamFramer::frame(writeToBuffer(frame));
    // At least one piece, and no more pieces than bytes; without the lower bound the division
    // below could be by zero.
    pieces = std::max(1, std::min(pieces, int(framed.size())));
    // Rounded up, so there are never more pieces than asked for, though there can be fewer: 10
    // bytes in 4 pieces go as 3, 3, 3 and 1, while 10 bytes in 6 pieces have a step of 2 and go as
    // five.
    const qsizetype step = (framed.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < framed.size(); at += step) sendRaw(framed.mid(at, step));
}

// Joins the framed messages into one chunk, the opposite case to sendSplit: the receiver has to
// find several frames in a single read.
void FakeRadio::sendTogether(const QList<durazodaze::FromRadio>& frames) {
    QByteArray bytes;
    for (const durazodaze::FromRadio& frame : frames) bytes += StreamFramer::frame(writeToBuffer(frame));
    sendRaw(bytes);
}

// Writes the header by hand, because its two length bytes are fixed and have nothing to do with
// the size of the text that follows.
void FakeRadio::sendOversizeHeader(const QByteArray& text) {
    QByteArray bytes;
    bytes.append(StreamFramer::marker1).append(StreamFramer::marker2).append(char(0x02)).append(char(0x58));
    bytes += text;
    sendRaw(bytes);
}

void FakeRadio::sendLogRecord(durazodaze::LogRecord_Level level, const QString& source, const QString& message,
                              bool asFrame) {
    durazodaze::LogRecord record;
    record.set_message(message.toStdString());
    record.set_time(1773489600u);
    record.set_source(source.toStdString());
    record.set_level(level);
    // As a frame the record travels like any other message and is noted among the sent frames.
    // Otherwise its bare bytes leave through a signal of their own and are not noted, but still in
    // order with the frames, since both ways use the outbox.
    if (asFrame) {
        durazodaze::FromRadio frame;
        *frame.mutable_log_record() = record;
        _frame(frame);
    } else {
        const QByteArray bytes = writeToBuffer(record);
        _later([this, bytes] { emit logRecordOut(bytes); });
    }
}

// Returns the packet as built, with its id, so a test can look for it at the client. It is only
// queued at that moment: the event loop has to run before the client gets it.
durazodaze::MeshPacket FakeRadio::pushText(quint32 from, const QString& text, quint32 to, quint32 channel, int rssi) {
    durazodaze::FromRadio frame;
    durazodaze::MeshPacket* packet = frame.mutable_packet();
    packet->set_from(from);
    packet->set_to(to);
    packet->set_channel(channel);
    packet->set_id(nextPacketId());
    packet->set_rx_time(1773489600u);
    packet->set_rx_snr(7.25f);
    packet->set_rx_rssi(rssi);
    packet->set_hop_limit(3);
    // Start and remaining hops are equal, which describes a packet heard directly, with no relay
    // between.
    packet->set_hop_start(3);
    packet->mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
    packet->mutable_decoded()->set_payload(text.toStdString());
    _frame(frame);
    return *packet;
}

durazodaze::MeshPacket FakeRadio::pushPosition(quint32 from, double latitude, double longitude, int altitude) {
    durazodaze::Position position;
    // Degrees are sent as whole numbers of 1e-7 degree: 55.7558 becomes 557558000. Rounding
    // matters because the product may fall just below the whole number, and a plain cast would cut
    // it down by one. Up to 180 degrees the value, 1800000000, fits 32 bits.
    position.set_latitude_i(qint32(std::lround(latitude * 1e7)));
    position.set_longitude_i(qint32(std::lround(longitude * 1e7)));
    position.set_altitude(altitude);
    position.set_time(1773489600u);
    durazodaze::FromRadio frame;
    durazodaze::MeshPacket* packet = frame.mutable_packet();
    packet->set_from(from);
    packet->set_to(broadcast);
    packet->set_id(nextPacketId());
    packet->set_rx_time(1773489600u);
    packet->mutable_decoded()->set_portnum(durazodaze::POSITION_APP);
    packet->mutable_decoded()->set_payload(position.SerializeAsString());
    _frame(frame);
    return *packet;
}

// The given time is used both as the time of the measurement and as the time of reception, so a
// test can build a history with chosen times.
durazodaze::MeshPacket FakeRadio::pushTelemetry(quint32 from, const durazodaze::DeviceMetrics& metrics, quint32 at) {
    durazodaze::Telemetry telemetry;
    telemetry.set_time(at);
    *telemetry.mutable_device_metrics() = metrics;
    durazodaze::FromRadio frame;
    durazodaze::MeshPacket* packet = frame.mutable_packet();
    packet->set_from(from);
    packet->set_to(broadcast);
    packet->set_id(nextPacketId());
    packet->set_rx_time(at);
    packet->mutable_decoded()->set_portnum(durazodaze::TELEMETRY_APP);
    packet->mutable_decoded()->set_payload(telemetry.SerializeAsString());
    _frame(frame);
    return *packet;
}

// Reports the current queueFree and queueMax, which are not counted down as packets arrive; a test
// that wants a fuller queue sets them itself.
void FakeRadio::pushQueueStatus(int res, quint32 meshPacketId) {
    durazodaze::FromRadio frame;
    durazodaze::QueueStatus* status = frame.mutable_queue_status();
    status->set_res(res);
    status->set_free(queueFree);
    status->set_maxlen(queueMax);
    status->set_mesh_packet_id(meshPacketId);
    _frame(frame);
}

void FakeRadio::pushRebooted() {
    durazodaze::FromRadio frame;
    frame.set_rebooted(true);
    _frame(frame);
}

// Makes up a request that has only the id, so a test can send a routing result at any moment, even
// for a packet the radio never got. As the request is addressed to everyone, the answer comes from
// the radio's own node.
void FakeRadio::pushRouting(quint32 requestId, durazodaze::Routing_Error error) {
    durazodaze::MeshPacket request;
    request.set_id(requestId);
    request.set_to(broadcast);
    _frame(_routingAnswer(request, error, true));
}

void FakeRadio::releaseHeldAcks() {
    // The list is emptied as it is taken, so a second call sends nothing. The answers go out in
    // the order they were held and keep the packet ids and errors they were given then, whatever
    // routingError says now.
    const QList<durazodaze::FromRadio> held = std::exchange(_heldAcks, {});
    for (const durazodaze::FromRadio& frame : held) _frame(frame);
}

// --- Receiving ----------------------------------------------------------------------------

QList<durazodaze::ToRadio> FakeRadio::messages() const {
    // Writes that did not parse are left out, so a position in this list can differ from the index
    // given by toRadioReceived. The other queries build on this one and share that rule.
    QList<durazodaze::ToRadio> result;
    for (const Received& item : _received) {
        if (item.message) result.append(*item.message);
    }
    return result;
}

// In order of arrival and with repeats, so a test can tell a second request for the same number
// from the first.
QList<quint32> FakeRadio::wantConfigIds() const {
    QList<quint32> result;
    for (const durazodaze::ToRadio& message : messages()) {
        if (message.payload_variant_case() == durazodaze::ToRadio::kWantConfigId)
            result.append(message.want_config_id());
    }
    return result;
}

QList<durazodaze::MeshPacket> FakeRadio::meshPackets() const {
    QList<durazodaze::MeshPacket> result;
    for (const durazodaze::ToRadio& message : messages()) {
        if (message.has_packet()) result.append(message.packet());
    }
    return result;
}

int FakeRadio::heartbeatCount() const {
    int count = 0;
    for (const durazodaze::ToRadio& message : messages()) count += message.has_heartbeat() ? 1 : 0;
    return count;
}

int FakeRadio::disconnectCount() const {
    int count = 0;
    for (const durazodaze::ToRadio& message : messages())
        count += message.payload_variant_case() == durazodaze::ToRadio::kDisconnect ? 1 : 0;
    return count;
}

// Only the records go. Frames still in the outbox are noted when they leave, even if they were
// queued before this call, and held acknowledgements stay held. Indexes given by toRadioReceived
// start again from 0.
void FakeRadio::clearRecords() {
    _received.clear();
    _sentFrames.clear();
}

// Takes one unframed message from the client. It is recorded first, with its time and raw bytes,
// then announced, then answered, so a listener sees the record before any answer is built.
void FakeRadio::receive(const QByteArray& bytes) {
    Received item;
    item.atMs = _clock.elapsed();
    item.bytes = bytes;
    durazodaze::ToRadio message;
    // Bytes that do not parse are recorded without a message and get no answer. Empty input does
    // parse, as a message with nothing set, and falls to the default case below.
    if (message.ParseFromArray(bytes.constData(), int(bytes.size()))) item.message = message;
    _received.append(item);
    emit toRadioReceived(int(_received.size()) - 1);
    // Read after the signal, so a directly connected listener can still silence the radio for this
    // very message. A silent radio goes on recording.
    if (!item.message || silent) return;

    switch (message.payload_variant_case()) {
        case durazodaze::ToRadio::kWantConfigId:
            _onWantConfig(message.want_config_id());
            break;
        case durazodaze::ToRadio::kHeartbeat:
            _onHeartbeat();
            break;
        case durazodaze::ToRadio::kPacket:
            _onPacket(message.packet());
            break;
        case durazodaze::ToRadio::kDisconnect:
            if (closeOnDisconnect) closeConnection();
            break;
        default:
            break;
    }
}

void FakeRadio::_onWantConfig(quint32 number) {
    // No frames and no completion either, so the client sees a request that is never answered.
    if (ignoredConfigRequests.contains(number)) return;
    // The number selects the content: nodesRequest gets the nodes alone, everythingRequest the
    // configuration and then the nodes, and any other number the configuration alone.
    if (number == nodesRequest) {
        _sendNodes();
    } else {
        _sendConfiguration();
        if (number == everythingRequest) _sendNodes();
    }
    durazodaze::FromRadio complete;
    // Comes after all the content and repeats the client's number, which tells it that this
    // download, and not an earlier one, is complete.
    complete.set_config_complete_id(number);
    _frame(complete);
}

// Sends own info, metadata, channels, config sections and module sections in that order, each in a
// frame of its own. One message object can be reused, because _frame has turned it into bytes
// before it is cleared.
void FakeRadio::_sendConfiguration() {
    durazodaze::FromRadio frame;
    *frame.mutable_my_info() = myInfo;
    _frame(frame);
    frame.Clear();
    *frame.mutable_metadata() = metadata;
    _frame(frame);
    for (const durazodaze::Channel& channel : std::as_const(channels)) {
        frame.Clear();
        *frame.mutable_channel() = channel;
        _frame(frame);
    }
    for (const durazodaze::Config& config : std::as_const(configs)) {
        frame.Clear();
        *frame.mutable_config() = config;
        _frame(frame);
    }
    for (const durazodaze::ModuleConfig& config : std::as_const(moduleConfigs)) {
        frame.Clear();
        *frame.mutable_module_config() = config;
        _frame(frame);
    }
}

void FakeRadio::_sendNodes() {
    for (const durazodaze::NodeInfo& node : std::as_const(nodes)) {
        durazodaze::FromRadio frame;
        *frame.mutable_node_info() = node;
        _frame(frame);
    }
}

void FakeRadio::_onHeartbeat() {
    // A positive count is used up, a negative one lasts: with 2 the first two heartbeats are
    // answered and the third is not, with -1 they are answered without end.
    if (heartbeatAnswers == 0) return;
    if (heartbeatAnswers > 0) --heartbeatAnswers;
    // Packet id 0 is never the id of a packet the client sent.
    pushQueueStatus(0, 0);
}

// Tells the client whether its packet was taken into the send queue; queueResult 0 means it was.
// The wrongId case reports packet 41 as 42, to show what the client does with a report that
// matches none of its packets.
void FakeRadio::_sendQueueReport(const durazodaze::MeshPacket& packet) {
    switch (queueReport) {
        case QueueReport::normal:
            pushQueueStatus(queueResult, packet.id());
            break;
        case QueueReport::wrongId:
            pushQueueStatus(queueResult, packet.id() + 1);
            break;
        case QueueReport::none:
            break;
    }
}

durazodaze::FromRadio FakeRadio::_routingAnswer(const durazodaze::MeshPacket& packet, durazodaze::Routing_Error error,
                                                bool parsable) {
    durazodaze::FromRadio frame;
    durazodaze::MeshPacket* answer = frame.mutable_packet();
    // The addressed node answers for itself. A packet to everyone, or one without a destination,
    // has no such node, so the radio's own number stands in.
    answer->set_from(packet.to() == broadcast || packet.to() == 0 ? ownNodeNum() : packet.to());
    answer->set_to(ownNodeNum());
    answer->set_id(nextPacketId());
    answer->set_ack_proof_status(ackProof);
    durazodaze::Data* data = answer->mutable_decoded();
    data->set_portnum(durazodaze::ROUTING_APP);
    // The request id ties the answer to the client's packet; the answer's own id is a fresh one.
    data->set_request_id(packet.id());
    if (parsable) {
        durazodaze::Routing routing;
        routing.set_error_reason(error);
        data->set_payload(routing.SerializeAsString());
    } else {
        // Both bytes have the continuation bit of a protobuf varint set, so the first tag never
        // ends and parsing fails. The packet around it stays valid; only the routing payload is
        // broken.
        data->set_payload(std::string("\xFF\xFF", 2));
    }
    return frame;
}

// The usual order is queue report, acknowledgement, then the admin answer, all for the same
// packet. In the beforeQueueReport mode the acknowledgement goes first, and therefore goes out
// even when the queue report then refuses the packet.
void FakeRadio::_onPacket(const durazodaze::MeshPacket& packet) {
    if (packet.want_ack() && ackMode == AckMode::beforeQueueReport) _frame(_routingAnswer(packet, routingError, true));
    _sendQueueReport(packet);
    // A refused packet never left the queue, so it gets no further acknowledgement and its admin
    // message has no effect.
    if (queueResult != 0) return;

    bool wasSet = false;
    std::optional<durazodaze::AdminMessage> admin;
    // Admin messages count only when they are readable and meant for this radio, by its number or
    // by destination 0. One for another node is acknowledged like any packet but not carried out.
    if (packet.has_decoded() && packet.decoded().portnum() == durazodaze::ADMIN_APP &&
        (packet.to() == ownNodeNum() || packet.to() == 0)) {
        durazodaze::AdminMessage parsed;
        if (parsed.ParseFromString(packet.decoded().payload())) admin = parsed;
    }

    if (packet.want_ack()) {
        switch (ackMode) {
            case AckMode::normal:
                _frame(_routingAnswer(packet, routingError, true));
                break;
            case AckMode::unparsable:
                _frame(_routingAnswer(packet, routingError, false));
                break;
            case AckMode::held:
                // Only the acknowledgement waits for releaseHeldAcks; an admin message in the same
                // packet is still carried out now.
                _heldAcks.append(_routingAnswer(packet, routingError, true));
                break;
            case AckMode::none:
            case AckMode::beforeQueueReport:
                break;
        }
    }
    // Comes after the acknowledgement so that the client gets the answer to its request second.
    if (admin) wasSet = _onAdmin(packet, *admin);
    // Only messages that _onAdmin reports as changes lead to a restart; reading a setting does
    // not.
    if (wasSet && rebootAfterSet) {
        pushRebooted();
        closeConnection();
    }
}

// The radio answers as its own node to its own node, and the request id lets the client match the
// answer to its question.
void FakeRadio::_adminAnswer(const durazodaze::MeshPacket& request, const durazodaze::AdminMessage& answer) {
    durazodaze::FromRadio frame;
    durazodaze::MeshPacket* packet = frame.mutable_packet();
    packet->set_from(ownNodeNum());
    packet->set_to(ownNodeNum());
    packet->set_id(nextPacketId());
    durazodaze::Data* data = packet->mutable_decoded();
    data->set_portnum(durazodaze::ADMIN_APP);
    data->set_payload(answer.SerializeAsString());
    data->set_request_id(request.id());
    _frame(frame);
}

// Carries out one admin message on the stored state. Returns true for a change, even one that
// found nothing to store, and false for a question or a message of no effect; _onPacket uses this
// to decide on a restart. Questions for a section or channel that does not exist stay unanswered,
// apart from the packet's acknowledgement.
bool FakeRadio::_onAdmin(const durazodaze::MeshPacket& packet, const durazodaze::AdminMessage& admin) {
    using Admin = durazodaze::AdminMessage;
    durazodaze::AdminMessage answer;
    // The pointer leads into the node list and holds only until the list changes, so it is used at
    // once and not kept. Null means the node is not in the list.
    auto nodeNum = [this](quint32 num) -> durazodaze::NodeInfo* {
        for (durazodaze::NodeInfo& node : nodes) {
            if (node.num() == num) return &node;
        }
        return nullptr;
    };

    switch (admin.payload_variant_case()) {
        case Admin::kGetConfigRequest: {
            // The number in the request serves directly as the position in the list, which the
            // constructor filled in oneof order.
            const int position = int(admin.get_config_request());
            if (position >= 0 && position < configs.size()) {
                *answer.mutable_get_config_response() = configs[position];
                _adminAnswer(packet, answer);
            }
            return false;
        }
        case Admin::kGetModuleConfigRequest: {
            const int position = int(admin.get_module_config_request());
            if (position >= 0 && position < moduleConfigs.size()) {
                *answer.mutable_get_module_config_response() = moduleConfigs[position];
                _adminAnswer(packet, answer);
            }
            return false;
        }
        case Admin::kGetChannelRequest: {
            // The request names the channel by its index plus one.
            const int index = int(admin.get_channel_request()) - 1;
            if (index >= 0 && index < channels.size()) {
                *answer.mutable_get_channel_response() = channels[index];
                _adminAnswer(packet, answer);
            }
            return false;
        }
        case Admin::kGetOwnerRequest:
            *answer.mutable_get_owner_response() = ownUser();
            _adminAnswer(packet, answer);
            return false;
        case Admin::kGetDeviceMetadataRequest:
            *answer.mutable_get_device_metadata_response() = metadata;
            _adminAnswer(packet, answer);
            return false;
        case Admin::kGetCannedMessageModuleMessagesRequest:
            answer.set_get_canned_message_module_messages_response(cannedMessages.toStdString());
            _adminAnswer(packet, answer);
            return false;
        case Admin::kGetRingtoneRequest:
            answer.set_get_ringtone_response(ringtone.toStdString());
            _adminAnswer(packet, answer);
            return false;

        case Admin::kSetConfig: {
            // An envelope with no section set gives -1 and changes nothing. Otherwise the whole
            // stored section is replaced, so fields the client left out fall back to their
            // defaults.
            const int position = _sectionPosition(admin.set_config());
            if (position >= 0 && position < configs.size()) configs[position] = admin.set_config();
            return true;
        }
        case Admin::kSetModuleConfig: {
            const int position = _sectionPosition(admin.set_module_config());
            if (position >= 0 && position < moduleConfigs.size()) moduleConfigs[position] = admin.set_module_config();
            return true;
        }
        case Admin::kSetChannel: {
            // The index inside the channel picks the slot, without the offset of one that the read
            // request has.
            const int index = admin.set_channel().index();
            if (index >= 0 && index < channels.size()) channels[index] = admin.set_channel();
            return true;
        }
        case Admin::kSetOwner:
            // Only the names and, when given, the unmessagable flag are taken over; id, MAC
            // address and hardware model stay as they were. With no own node in the list nothing
            // is stored.
            if (durazodaze::NodeInfo* own = nodeNum(ownNodeNum())) {
                durazodaze::User* user = own->mutable_user();
                user->set_long_name(admin.set_owner().long_name());
                user->set_short_name(admin.set_owner().short_name());
                if (admin.set_owner().has_is_unmessagable())
                    user->set_is_unmessagable(admin.set_owner().is_unmessagable());
            }
            return true;
        case Admin::kSetCannedMessageModuleMessages:
            cannedMessages = QString::fromStdString(admin.set_canned_message_module_messages());
            return true;
        case Admin::kSetRingtoneMessage:
            ringtone = QString::fromStdString(admin.set_ringtone_message());
            return true;
        case Admin::kSetFavoriteNode:
        // Setting and removing share one path; which of the two fields holds the node number
        // depends on the message. A number that is not in the list changes nothing.
        case Admin::kRemoveFavoriteNode: {
            const bool favourite = admin.payload_variant_case() == Admin::kSetFavoriteNode;
            const quint32 num = favourite ? admin.set_favorite_node() : admin.remove_favorite_node();
            if (durazodaze::NodeInfo* node = nodeNum(num)) node->set_is_favorite(favourite);
            return true;
        }
        case Admin::kSetIgnoredNode:
        case Admin::kRemoveIgnoredNode: {
            const bool ignored = admin.payload_variant_case() == Admin::kSetIgnoredNode;
            const quint32 num = ignored ? admin.set_ignored_node() : admin.remove_ignored_node();
            if (durazodaze::NodeInfo* node = nodeNum(num)) node->set_is_ignored(ignored);
            return true;
        }
        case Admin::kRemoveByNodenum: {
            const quint32 num = admin.remove_by_nodenum();
            // Nothing guards the radio's own node here; once it is removed, ownUser answers with
            // the starting names.
            nodes.removeIf([num](const durazodaze::NodeInfo& node) { return node.num() == num; });
            return true;
        }
        case Admin::kSetFixedPosition:
            if (durazodaze::NodeInfo* own = nodeNum(ownNodeNum()))
                *own->mutable_position() = admin.set_fixed_position();
            return true;
        case Admin::kRemoveFixedPosition:
            if (durazodaze::NodeInfo* own = nodeNum(ownNodeNum())) own->clear_position();
            return true;
        case Admin::kNodedbReset:
            // Keeps the first entry, the place where setNodeCount puts the radio's own node.
            if (!nodes.isEmpty()) nodes = nodes.mid(0, 1);
            return true;
        // As the result is false, these messages do not set off the restart of rebootAfterSet.
        default:
            // Edit brackets, reboot, shutdown and factory resets: acknowledged, nothing kept.
            return false;
    }
}
