/*
 * Maps the set member of a FromRadio or AdminMessage oneof to a gapless position, and that
 * position to its text. payloadVariant reads the generated tag and turns it into an enum value, by
 * subtraction where the tags run without gaps and by a table search where they do not. variantName
 * then uses the value as an index into a names array, and variantText puts the enum's own name in
 * front. The enums, the names and the tags therefore have to keep the same order.
 */
#include "core/proto/oneof_members.h"

#include <array>

namespace {

// Member names in tag order, followed by "notSet"; index = position of the value.
constexpr std::array<const char*, fromRadioPayloadVariantCount> _fromRadioNames = {
    "packet",
    "myInfo",
    "nodeInfo",
    "config",
    "logRecord",
    "configCompleteId",
    "rebooted",
    "moduleConfig",
    "channel",
    "queueStatus",
    "xmodemPacket",
    "metadata",
    "mqttClientProxyMessage",
    "fileInfo",
    "clientNotification",
    "deviceuiConfig",
    "lockdownStatus",
    "regionPresets",
    "notSet",
};

// Tag of each member, in the same order as the names (notSet has none).
constexpr std::array<int, adminMessagePayloadVariantCount - 1> _adminTags = {
    1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 15, 16,  17,  18,  19,  20, 21,
    22, 23, 24, 25, 26, 27, 32, 33, 34, 35, 36, 37, 38, 39, 40,  41,  42,  43,  44, 45,
    46, 47, 48, 49, 64, 65, 66, 67, 94, 95, 96, 97, 98, 99, 100, 102, 103, 104,
};

// Runs parallel to _adminTags: index 26 holds tag 32 there and "setOwner" here. Two entries
// swapped in one list alone would still compile and give wrong names.
constexpr std::array<const char*, adminMessagePayloadVariantCount> _adminNames = {
    "getChannelRequest",
    "getChannelResponse",
    "getOwnerRequest",
    "getOwnerResponse",
    "getConfigRequest",
    "getConfigResponse",
    "getModuleConfigRequest",
    "getModuleConfigResponse",
    "getCannedMessageModuleMessagesRequest",
    "getCannedMessageModuleMessagesResponse",
    "getDeviceMetadataRequest",
    "getDeviceMetadataResponse",
    "getRingtoneRequest",
    "getRingtoneResponse",
    "getDeviceConnectionStatusRequest",
    "getDeviceConnectionStatusResponse",
    "setHamMode",
    "getNodeRemoteHardwarePinsRequest",
    "getNodeRemoteHardwarePinsResponse",
    "enterDfuModeRequest",
    "deleteFileRequest",
    "setScale",
    "backupPreferences",
    "restorePreferences",
    "removeBackupPreferences",
    "sendInputEvent",
    "setOwner",
    "setChannel",
    "setConfig",
    "setModuleConfig",
    "setCannedMessageModuleMessages",
    "setRingtoneMessage",
    "removeByNodenum",
    "setFavoriteNode",
    "removeFavoriteNode",
    "setFixedPosition",
    "removeFixedPosition",
    "setTimeOnly",
    "getUiConfigRequest",
    "getUiConfigResponse",
    "storeUiConfig",
    "setIgnoredNode",
    "removeIgnoredNode",
    "toggleMutedNode",
    "beginEditSettings",
    "commitEditSettings",
    "addContact",
    "keyVerification",
    "factoryResetDevice",
    "rebootOtaSeconds",
    "exitSimulator",
    "rebootSeconds",
    "shutdownSeconds",
    "factoryResetConfig",
    "nodedbReset",
    "otaRequest",
    "sensorConfig",
    "lockdownAuth",
    "notSet",
};

template <typename Variant, std::size_t N>
QString _nameOf(Variant variant, const std::array<const char*, N>& names) {
    // A negative value becomes a huge unsigned number in this cast, so the single comparison below
    // catches both ends of the range. Outside it the result is an empty string, not "notSet".
    const auto position = static_cast<std::size_t>(variant);
    return position < N ? QString::fromLatin1(names[position]) : QString();
}

}  // namespace

QString variantName(FromRadio_PayloadVariant variant) { return _nameOf(variant, _fromRadioNames); }

QString variantText(FromRadio_PayloadVariant variant) {
    return QStringLiteral("FromRadio_PayloadVariant.") + variantName(variant);
}

FromRadio_PayloadVariant payloadVariant(const durazodaze::FromRadio& message) {
    // The members are tags 2 to 19 without gaps, so the position is the tag less 2.
    const int tag = static_cast<int>(message.payload_variant_case());
    // Tag 0 means that nothing is set. The upper bound works out as 2 + 19 - 1 = 20, so tag 19
    // still passes and gives position 17, regionPresets.
    if (tag < 2 || tag >= 2 + fromRadioPayloadVariantCount - 1) {
        return FromRadio_PayloadVariant::notSet;
    }
    return static_cast<FromRadio_PayloadVariant>(tag - 2);
}

QString variantName(AdminMessage_PayloadVariant variant) { return _nameOf(variant, _adminNames); }

QString variantText(AdminMessage_PayloadVariant variant) {
    return QStringLiteral("AdminMessage_PayloadVariant.") + variantName(variant);
}

// The admin tags jump, for example from 8 to 10 and from 27 to 32, so the position has to be
// searched for: tag 34 is found at index 28, which is setConfig.
AdminMessage_PayloadVariant payloadVariant(const durazodaze::AdminMessage& message) {
    const int tag = static_cast<int>(message.payload_variant_case());
    for (std::size_t position = 0; position < _adminTags.size(); ++position) {
        if (_adminTags[position] == tag) {
            return static_cast<AdminMessage_PayloadVariant>(position);
        }
    }
    // Reached with case 0 (nothing set) and with a tag that the table does not hold.
    return AdminMessage_PayloadVariant::notSet;
}
