#pragma once

#include <QtGlobal>

// What the program accepts of a mirror server, which anyone may run: texts and names are cut to
// what the radio itself carries, and the amounts of data to what the largest real mirror sends.
namespace mirrorlimits {

// The most text one radio packet carries, in UTF-8 bytes.
inline constexpr int textBytes = 233;
// The radio's limits of a node's long and short name, in UTF-8 bytes (the long name of older
// firmware, the larger one).
inline constexpr int longNameBytes = 39;
inline constexpr int shortNameBytes = 4;
// Relaying nodes read of one message: a message is relayed by a few dozen nodes at most.
inline constexpr int relaysPerMessage = 256;

}  // namespace mirrorlimits
