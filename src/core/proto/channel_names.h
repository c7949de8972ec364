#pragma once

#include <QString>

#include "core/proto/messages.h"

// Display name of a LoRa configuration's modem preset ("LongFast", "LongMod", ...), or "Custom"
// when no preset is used. The name becomes part of stored channel keys and MQTT topics, so it
// must stay exactly as it is.
QString modemPresetName(const durazodaze::Config_LoRaConfig& lora);

// An upper-case enumeration name as words run together: lower-cased, split at "_", the first
// character of every non-empty word upper-cased ("LONG_FAST" gives "LongFast", "A__B" gives "AB").
QString pascalCaseName(const QString& enumName);

// The key of a channel chat: the channel name in lower case.
QString channelKey(const QString& channelName);
