#pragma once

#include <QLatin1String>

// Keys of the program-wide settings (values are texts in app_settings) and the defaults that
// apply while a key is not set. Flags are "true"/"false", lists are JSON arrays.
namespace SettingKeys {
inline constexpr QLatin1String connectionAutoReconnect{"connection.autoReconnect"};
inline constexpr QLatin1String connectionAutoConnect{"connection.autoConnect"};

inline constexpr QLatin1String appTheme{"app.theme"};
inline constexpr QLatin1String appAccent{"app.accent"};
inline constexpr QLatin1String appMentionColor{"app.mentionColor"};
inline constexpr QLatin1String appCloseToTray{"app.closeToTray"};
inline constexpr QLatin1String appTrayAsked{"app.trayAsked"};
inline constexpr QLatin1String appOrientation{"app.orientation"};

inline constexpr QLatin1String positionShare{"position.share"};
inline constexpr QLatin1String positionIntervalMin{"position.intervalMin"};

inline constexpr QLatin1String nodesFilter{"nodes.filter"};
inline constexpr QLatin1String nodesLayout{"nodes.layout"};
inline constexpr QLatin1String nodesAreaEnabled{"nodes.area.enabled"};
inline constexpr QLatin1String nodesAreaRadiusKm{"nodes.area.radiusKm"};
inline constexpr QLatin1String nodesAreaCenter{"nodes.area.center"};

inline constexpr QLatin1String mapStyle{"map.style"};
inline constexpr QLatin1String mapCluster{"map.cluster"};
inline constexpr QLatin1String mapRotate{"map.rotate"};
inline constexpr QLatin1String mapCorrection{"map.correction"};

inline constexpr QLatin1String chatShowImages{"chat.showImages"};
inline constexpr QLatin1String chatGlyphZipLevel{"chat.glyphZipLevel"};
inline constexpr QLatin1String chatRecentReactions{"chat.recentReactions"};
inline constexpr QLatin1String chatHiddenChannels{"chat.hiddenChannels"};

inline constexpr QLatin1String messagesFilterOn{"messages.filter.on"};
inline constexpr QLatin1String messagesFilterWords{"messages.filter.words"};
inline constexpr QLatin1String messagesFilterOffChats{"messages.filter.offChats"};
inline constexpr QLatin1String messagesShowIgnored{"messages.showIgnored"};

inline constexpr QLatin1String notifyDirect{"notify.direct"};
inline constexpr QLatin1String notifyReaction{"notify.reaction"};
inline constexpr QLatin1String notifyReply{"notify.reply"};
inline constexpr QLatin1String notifyMention{"notify.mention"};
inline constexpr QLatin1String notifyTraceroute{"notify.traceroute"};

inline constexpr QLatin1String mirrorEnabled{"mirror.enabled"};
inline constexpr QLatin1String mirrorAddress{"mirror.address"};
inline constexpr QLatin1String mirrorJammerZones{"mirror.jammerZones"};

inline constexpr QLatin1String mqttProxyLocal{"mqtt.proxyLocal"};

inline constexpr QLatin1String imagesUploads{"images.uploads"};

inline constexpr QLatin1String updateAutoCheck{"update.autoCheck"};
inline constexpr QLatin1String updateDismissed{"update.dismissed"};

inline constexpr QLatin1String dbNodes{"db.nodes"};
}  // namespace SettingKeys

// Values that hold while a key is not set.
namespace SettingDefaults {
inline constexpr bool connectionAutoReconnect = true;
inline constexpr bool connectionAutoConnect = true;

inline constexpr QLatin1String appTheme{"system"};
inline constexpr QLatin1String appAccent{"teal"};
// "off" means no mention colour.
inline constexpr QLatin1String appMentionColor{"green"};
inline constexpr bool appCloseToTray = true;
inline constexpr bool appTrayAsked = false;
inline constexpr QLatin1String appOrientation{"auto"};

inline constexpr bool positionShare = false;
inline constexpr int positionIntervalMin = 15;

inline constexpr bool nodesAreaEnabled = false;
inline constexpr int nodesAreaRadiusKm = 100;

inline constexpr QLatin1String mapStyle{"auto"};
inline constexpr bool mapCluster = true;
inline constexpr bool mapRotate = false;
inline constexpr bool mapCorrection = false;

inline constexpr bool chatShowImages = true;
inline constexpr int chatGlyphZipLevel = 0;

inline constexpr bool messagesFilterOn = false;
inline constexpr bool messagesShowIgnored = false;

inline constexpr bool notifyDirect = true;
inline constexpr bool notifyReaction = true;
inline constexpr bool notifyReply = true;
inline constexpr bool notifyMention = true;
inline constexpr bool notifyTraceroute = true;

inline constexpr bool mirrorEnabled = false;
inline constexpr QLatin1String mirrorAddress{""};

inline constexpr bool mqttProxyLocal = true;

inline constexpr bool updateAutoCheck = true;
}  // namespace SettingDefaults
