#pragma once

#include <QString>
#include <QtGlobal>

// Broadcast address: a packet to this node number goes to every node.
inline constexpr quint32 broadcastNodeNum = 0xFFFFFFFFu;

// "!" and the node number in lower-case hexadecimal, padded with "0" to 8 digits
// ("!00000abc"; the broadcast address gives "!ffffffff"). Never fails.
QString nodeIdString(quint64 nodeNum);
