/*
 * Builds setting keys from a fixed prefix and an item's identifier: node 42 gives "dm.read.42".
 */
#include "store/tables/app_setting_keys.h"

QString AppSettingKeys::directRead(qint64 nodeNum) { return QStringLiteral("dm.read.") + QString::number(nodeNum); }

// The channel key goes in unchanged, so its letter case matters.
QString AppSettingKeys::channelRead(const QString& channelKey) { return QStringLiteral("chat.read.") + channelKey; }

QString AppSettingKeys::nodeMuted(qint64 nodeNum) { return QStringLiteral("node.mute.") + QString::number(nodeNum); }

QString AppSettingKeys::nodeNote(qint64 nodeNum) { return QStringLiteral("node.note.") + QString::number(nodeNum); }
