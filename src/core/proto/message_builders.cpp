/*
 * Assembles schema messages from plain field structs and loose values. An optional input is
 * written only when it is present, so an absent one leaves its message field unset, while required
 * inputs are written every time. Smaller results feed larger ones: a User goes into a shared
 * contact, and channel settings into a channel or a channel set. Sub-messages are copied, so later
 * changes to the input do not reach the result. The builders check no ranges or combinations,
 * which leaves those to the caller.
 */
#include "core/proto/message_builders.h"

namespace {

// QString::toStdString encodes as UTF-8, so the length in bytes can exceed the number of
// characters: "км" takes 4 bytes.
std::string _utf8(const QString& text) { return text.toStdString(); }

// Copies by length, not up to a terminator, so zero bytes inside a key or payload survive.
std::string _bytes(const QByteArray& bytes) { return bytes.toStdString(); }

}  // namespace

// Each test asks whether the field is present, not whether its value is true or non-zero:
// rebootSeconds of 0 is still written. If several present fields belong to one oneof, the setter
// that runs last wins, because protobuf clears the member set before; the order of the lines then
// decides which one remains.
durazodaze::AdminMessage makeAdminMessage(const AdminMessageFields& fields) {
    durazodaze::AdminMessage message;
    if (fields.getConfigRequest) message.set_get_config_request(*fields.getConfigRequest);
    if (fields.getModuleConfigRequest) message.set_get_module_config_request(*fields.getModuleConfigRequest);
    if (fields.getCannedMessageModuleMessagesRequest)
        message.set_get_canned_message_module_messages_request(*fields.getCannedMessageModuleMessagesRequest);
    if (fields.getRingtoneRequest) message.set_get_ringtone_request(*fields.getRingtoneRequest);
    // mutable_set_owner() marks the field as set before the copy, so even a User with nothing
    // filled in leaves it present.
    if (fields.setOwner) *message.mutable_set_owner() = *fields.setOwner;
    if (fields.setChannel) *message.mutable_set_channel() = *fields.setChannel;
    if (fields.setConfig) *message.mutable_set_config() = *fields.setConfig;
    if (fields.setModuleConfig) *message.mutable_set_module_config() = *fields.setModuleConfig;
    if (fields.setCannedMessageModuleMessages)
        message.set_set_canned_message_module_messages(_utf8(*fields.setCannedMessageModuleMessages));
    if (fields.setRingtoneMessage) message.set_set_ringtone_message(_utf8(*fields.setRingtoneMessage));
    if (fields.removeByNodenum) message.set_remove_by_nodenum(*fields.removeByNodenum);
    if (fields.setFavoriteNode) message.set_set_favorite_node(*fields.setFavoriteNode);
    if (fields.removeFavoriteNode) message.set_remove_favorite_node(*fields.removeFavoriteNode);
    if (fields.setFixedPosition) *message.mutable_set_fixed_position() = *fields.setFixedPosition;
    if (fields.removeFixedPosition) message.set_remove_fixed_position(*fields.removeFixedPosition);
    if (fields.setIgnoredNode) message.set_set_ignored_node(*fields.setIgnoredNode);
    if (fields.removeIgnoredNode) message.set_remove_ignored_node(*fields.removeIgnoredNode);
    if (fields.beginEditSettings) message.set_begin_edit_settings(*fields.beginEditSettings);
    if (fields.commitEditSettings) message.set_commit_edit_settings(*fields.commitEditSettings);
    if (fields.factoryResetDevice) message.set_factory_reset_device(*fields.factoryResetDevice);
    if (fields.rebootSeconds) message.set_reboot_seconds(*fields.rebootSeconds);
    if (fields.shutdownSeconds) message.set_shutdown_seconds(*fields.shutdownSeconds);
    if (fields.factoryResetConfig) message.set_factory_reset_config(*fields.factoryResetConfig);
    if (fields.nodedbReset) message.set_nodedb_reset(*fields.nodedbReset);
    return message;
}

durazodaze::SharedContact makeSharedContact(quint32 nodeNum, const durazodaze::User& user, bool manuallyVerified) {
    durazodaze::SharedContact contact;
    contact.set_node_num(nodeNum);
    *contact.mutable_user() = user;
    contact.set_manually_verified(manuallyVerified);
    return contact;
}

// Without settings the sub-message is not touched and has_settings() stays false, which a reader
// can tell from settings that are present but empty.
durazodaze::Channel makeChannel(qint32 index, durazodaze::Channel_Role role,
                                const std::optional<durazodaze::ChannelSettings>& settings) {
    durazodaze::Channel channel;
    channel.set_index(index);
    if (settings) *channel.mutable_settings() = *settings;
    channel.set_role(role);
    return channel;
}

durazodaze::ChannelSettings makeChannelSettings(const std::optional<QString>& name,
                                                const std::optional<QByteArray>& psk) {
    durazodaze::ChannelSettings settings;
    // An empty key or name that is present still reaches its setter; only nullopt skips it.
    if (psk) settings.set_psk(_bytes(*psk));
    if (name) settings.set_name(_utf8(*name));
    return settings;
}

durazodaze::ModuleSettings makeModuleSettings() {
    durazodaze::ModuleSettings settings;
    // The setter is called even for 0: where the schema tracks presence for this field, that makes
    // it an explicit 0 rather than an unset one.
    settings.set_position_precision(0);
    return settings;
}

durazodaze::ChannelSet makeChannelSet(const std::vector<durazodaze::ChannelSettings>& settings,
                                      const std::optional<durazodaze::Config_LoRaConfig>& loraConfig) {
    durazodaze::ChannelSet set;
    // Entries are appended in the order of the vector, duplicates included; an empty vector adds
    // none.
    for (const auto& entry : settings) *set.add_settings() = entry;
    if (loraConfig) *set.mutable_lora_config() = *loraConfig;
    return set;
}

durazodaze::DeviceProfile makeDeviceProfile(const std::optional<durazodaze::LocalConfig>& config,
                                            const std::optional<durazodaze::LocalModuleConfig>& moduleConfig) {
    durazodaze::DeviceProfile profile;
    if (config) *profile.mutable_config() = *config;
    if (moduleConfig) *profile.mutable_module_config() = *moduleConfig;
    return profile;
}

durazodaze::MeshPacket makeMeshPacket(const MeshPacketFields& fields) {
    durazodaze::MeshPacket packet;
    packet.set_to(fields.to);
    // A present channel of 0 is still written; the recipient, decoded data and id have no absent
    // form here.
    if (fields.channel) packet.set_channel(*fields.channel);
    *packet.mutable_decoded() = fields.decoded;
    packet.set_id(fields.id);
    if (fields.wantAck) packet.set_want_ack(*fields.wantAck);
    if (fields.priority) packet.set_priority(*fields.priority);
    if (fields.publicKey) packet.set_public_key(_bytes(*fields.publicKey));
    if (fields.pkiEncrypted) packet.set_pki_encrypted(*fields.pkiEncrypted);
    return packet;
}

durazodaze::Data makeData(const DataFields& fields) {
    durazodaze::Data data;
    data.set_portnum(fields.portnum);
    data.set_payload(_bytes(fields.payload));
    if (fields.wantResponse) data.set_want_response(*fields.wantResponse);
    if (fields.replyId) data.set_reply_id(*fields.replyId);
    if (fields.emoji) data.set_emoji(*fields.emoji);
    return data;
}

durazodaze::Position makePosition(const PositionFields& fields) {
    durazodaze::Position position;
    // Zero is a real coordinate, so presence decides: latitudeI of 0 is written, while an absent
    // one leaves the field unset.
    if (fields.latitudeI) position.set_latitude_i(*fields.latitudeI);
    if (fields.longitudeI) position.set_longitude_i(*fields.longitudeI);
    if (fields.altitude) position.set_altitude(*fields.altitude);
    if (fields.time) position.set_time(*fields.time);
    if (fields.locationSource) position.set_location_source(*fields.locationSource);
    if (fields.timestamp) position.set_timestamp(*fields.timestamp);
    return position;
}

durazodaze::User makeUser(const UserFields& fields) {
    durazodaze::User user;
    if (fields.id) user.set_id(_utf8(*fields.id));
    if (fields.longName) user.set_long_name(_utf8(*fields.longName));
    if (fields.shortName) user.set_short_name(_utf8(*fields.shortName));
    if (fields.hwModel) user.set_hw_model(*fields.hwModel);
    if (fields.role) user.set_role(*fields.role);
    // The key is copied as raw bytes, unlike the id and names, which go through UTF-8 encoding.
    if (fields.publicKey) user.set_public_key(_bytes(*fields.publicKey));
    if (fields.isUnmessagable) user.set_is_unmessagable(*fields.isUnmessagable);
    return user;
}
