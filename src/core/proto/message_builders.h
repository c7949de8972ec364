#pragma once

// Messages built from named values, the way the program builds them: every value given is set
// (also when it equals the default, so it is written), every other field stays unset.
// Use with designated initializers: makeAdminMessage({.rebootSeconds = 5}).

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "core/proto/messages.h"

// The admin members the program sends. Callers give exactly one; since they are all members of
// one oneof, a later one in this order would replace an earlier one.
struct AdminMessageFields {
    std::optional<durazodaze::AdminMessage_ConfigType> getConfigRequest{};
    std::optional<durazodaze::AdminMessage_ModuleConfigType> getModuleConfigRequest{};
    std::optional<bool> getCannedMessageModuleMessagesRequest{};
    std::optional<bool> getRingtoneRequest{};
    std::optional<durazodaze::User> setOwner{};
    std::optional<durazodaze::Channel> setChannel{};
    std::optional<durazodaze::Config> setConfig{};
    std::optional<durazodaze::ModuleConfig> setModuleConfig{};
    std::optional<QString> setCannedMessageModuleMessages{};
    std::optional<QString> setRingtoneMessage{};
    std::optional<quint32> removeByNodenum{};
    std::optional<quint32> setFavoriteNode{};
    std::optional<quint32> removeFavoriteNode{};
    std::optional<durazodaze::Position> setFixedPosition{};
    std::optional<bool> removeFixedPosition{};
    std::optional<quint32> setIgnoredNode{};
    std::optional<quint32> removeIgnoredNode{};
    std::optional<bool> beginEditSettings{};
    std::optional<bool> commitEditSettings{};
    std::optional<qint32> factoryResetDevice{};
    std::optional<qint32> rebootSeconds{};
    std::optional<qint32> shutdownSeconds{};
    std::optional<qint32> factoryResetConfig{};
    // True asks the node to keep its favourite nodes.
    std::optional<bool> nodedbReset{};
};
durazodaze::AdminMessage makeAdminMessage(const AdminMessageFields& fields);

// A contact link's identity; should_ignore stays unset.
durazodaze::SharedContact makeSharedContact(quint32 nodeNum, const durazodaze::User& user, bool manuallyVerified);

// Sets the index, then the settings when given, then the role.
durazodaze::Channel makeChannel(qint32 index, durazodaze::Channel_Role role,
                                const std::optional<durazodaze::ChannelSettings>& settings = std::nullopt);

// Sets the key first, then the name, each when given.
durazodaze::ChannelSettings makeChannelSettings(const std::optional<QString>& name = std::nullopt,
                                                const std::optional<QByteArray>& psk = std::nullopt);

// A ModuleSettings with position_precision set to 0: unlike an empty one it is written (08 00).
durazodaze::ModuleSettings makeModuleSettings();

// Settings entries appended in order, and the LoRa section when given.
durazodaze::ChannelSet makeChannelSet(const std::vector<durazodaze::ChannelSettings>& settings = {},
                                      const std::optional<durazodaze::Config_LoRaConfig>& loraConfig = std::nullopt);

// A device profile with its two containers when given; the other fields are set one by one.
durazodaze::DeviceProfile makeDeviceProfile(
    const std::optional<durazodaze::LocalConfig>& config = std::nullopt,
    const std::optional<durazodaze::LocalModuleConfig>& moduleConfig = std::nullopt);

// A packet to send: to, id and decoded always; the rest only when given. `from` stays unset, the
// radio fills it in.
struct MeshPacketFields {
    quint32 to = 0;
    quint32 id = 0;
    durazodaze::Data decoded{};
    std::optional<quint32> channel{};
    std::optional<bool> wantAck{};
    std::optional<durazodaze::MeshPacket_Priority> priority{};
    std::optional<QByteArray> publicKey{};
    std::optional<bool> pkiEncrypted{};
};
durazodaze::MeshPacket makeMeshPacket(const MeshPacketFields& fields);

// A payload: portnum and payload always, the rest only when given.
struct DataFields {
    durazodaze::PortNum portnum = durazodaze::UNKNOWN_APP;
    QByteArray payload{};
    std::optional<bool> wantResponse{};
    std::optional<quint32> replyId{};
    std::optional<quint32> emoji{};
};
durazodaze::Data makeData(const DataFields& fields);

struct PositionFields {
    std::optional<qint32> latitudeI{};
    std::optional<qint32> longitudeI{};
    std::optional<qint32> altitude{};
    std::optional<quint32> time{};
    std::optional<quint32> timestamp{};
    std::optional<durazodaze::Position_LocSource> locationSource{};
};
durazodaze::Position makePosition(const PositionFields& fields);

struct UserFields {
    std::optional<QString> id{};
    std::optional<QString> longName{};
    std::optional<QString> shortName{};
    std::optional<durazodaze::HardwareModel> hwModel{};
    std::optional<durazodaze::Config_DeviceConfig_Role> role{};
    std::optional<QByteArray> publicKey{};
    std::optional<bool> isUnmessagable{};
};
durazodaze::User makeUser(const UserFields& fields);
