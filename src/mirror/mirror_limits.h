#pragma once

#include <QtGlobal>

// What the program accepts of a mirror server, which anyone may run: texts and names are cut to
// what the radio itself carries, and the amounts of data to what the largest real mesh produces.
namespace mirrorlimits {

// The most text one radio packet carries, in UTF-8 bytes.
inline constexpr int textBytes = 233;
// The radio's limits of a node's long and short name, in UTF-8 bytes (the long name of older
// firmware, the larger one).
inline constexpr int longNameBytes = 39;
inline constexpr int shortNameBytes = 4;
// A channel name on the radio holds at most 11 bytes.
inline constexpr int channelBytes = 11;
// A firmware version as the radio reports it ("2.5.15.79da236"), with room for a longer suffix.
inline constexpr int firmwareVersionBytes = 32;
// The name of a modem preset ("MEDIUM_SLOW", "SHORT_TURBO"), with room for a new one.
inline constexpr int modemPresetBytes = 24;
// A node id text is "!" and 8 hexadecimal digits. Ids are cut to one character more, so that a
// longer text stays what it was: no node id.
inline constexpr int nodeIdChars = 10;
// A public key is 64 hexadecimal digits or 44 characters of Base64; a longer text is no key.
inline constexpr int publicKeyChars = 64;
// Relaying nodes read of one message: a message is relayed by a few dozen nodes at most.
inline constexpr int relaysPerMessage = 256;

// Nodes read from one answer, and nodes known only from the mirror kept in a node database.
// One LoRa channel cannot hold more: a node announces itself every three hours or so, and at the
// usual presets one announcement takes about a second on the air, so some 10 000 announcements
// fill the channel's three hours.
inline constexpr int nodes = 10000;
// Messages known only from the mirror kept in a node database; past it the oldest of them go.
// The busiest mesh carries a few thousand chat messages a day, so this keeps a month of it and
// more (some 20 MB), while a feed that invents messages cannot fill the disk.
inline constexpr int messages = 100000;
// Messages read from one history page or one greeting of the feed. A history page holds the 200
// asked for; a greeting brings the recent messages, a few hundred on the busiest mesh.
inline constexpr int messagesPerAnswer = 1000;

// Decoded JSON values of one REST answer: 10 000 nodes of up to 30 members each. A value takes
// about a hundred bytes in memory however short its text is ("[]"), so this caps what an answer
// of tiny values can take, whatever its size.
inline constexpr int answerValues = 300000;
// Decoded JSON values of one feed frame: a greeting of 1000 messages of some 20 members and a
// few dozen relays each.
inline constexpr int frameValues = 100000;

}  // namespace mirrorlimits
