#pragma once

// Which member of a oneof is set, as the rest of the program names and counts it. The values are
// interface values: one per member in tag order (position 0 first), then notSet. They are not the
// generated *_case() numbers, which are tags with 0 for "not set". The names are used as text
// (journal lines, stored keys) and the positions as numbers (dispatch), so neither may change.

#include <QString>

#include "core/proto/messages.h"

enum class FromRadio_PayloadVariant {
    packet,
    myInfo,
    nodeInfo,
    config,
    logRecord,
    configCompleteId,
    rebooted,
    moduleConfig,
    channel,
    queueStatus,
    xmodemPacket,
    metadata,
    mqttClientProxyMessage,
    fileInfo,
    clientNotification,
    deviceuiConfig,
    lockdownStatus,
    regionPresets,
    notSet,
};

// Number of values including notSet, for walking the values by position.
inline constexpr int fromRadioPayloadVariantCount = 19;

QString variantName(FromRadio_PayloadVariant variant);  // "myInfo"
QString variantText(FromRadio_PayloadVariant variant);  // "FromRadio_PayloadVariant.myInfo"
FromRadio_PayloadVariant payloadVariant(const durazodaze::FromRadio& message);

enum class AdminMessage_PayloadVariant {
    getChannelRequest,
    getChannelResponse,
    getOwnerRequest,
    getOwnerResponse,
    getConfigRequest,
    getConfigResponse,
    getModuleConfigRequest,
    getModuleConfigResponse,
    getCannedMessageModuleMessagesRequest,
    getCannedMessageModuleMessagesResponse,
    getDeviceMetadataRequest,
    getDeviceMetadataResponse,
    getRingtoneRequest,
    getRingtoneResponse,
    getDeviceConnectionStatusRequest,
    getDeviceConnectionStatusResponse,
    setHamMode,
    getNodeRemoteHardwarePinsRequest,
    getNodeRemoteHardwarePinsResponse,
    enterDfuModeRequest,
    deleteFileRequest,
    setScale,
    backupPreferences,
    restorePreferences,
    removeBackupPreferences,
    sendInputEvent,
    setOwner,
    setChannel,
    setConfig,
    setModuleConfig,
    setCannedMessageModuleMessages,
    setRingtoneMessage,
    removeByNodenum,
    setFavoriteNode,
    removeFavoriteNode,
    setFixedPosition,
    removeFixedPosition,
    setTimeOnly,
    getUiConfigRequest,
    getUiConfigResponse,
    storeUiConfig,
    setIgnoredNode,
    removeIgnoredNode,
    toggleMutedNode,
    beginEditSettings,
    commitEditSettings,
    addContact,
    keyVerification,
    factoryResetDevice,
    rebootOtaSeconds,
    exitSimulator,
    rebootSeconds,
    shutdownSeconds,
    factoryResetConfig,
    nodedbReset,
    otaRequest,
    sensorConfig,
    lockdownAuth,
    notSet,
};

// Number of values including notSet, for walking the values by position.
inline constexpr int adminMessagePayloadVariantCount = 59;

QString variantName(AdminMessage_PayloadVariant variant);  // "setConfig"
QString variantText(AdminMessage_PayloadVariant variant);  // "AdminMessage_PayloadVariant.setConfig"
AdminMessage_PayloadVariant payloadVariant(const durazodaze::AdminMessage& message);
