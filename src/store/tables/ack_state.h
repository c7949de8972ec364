#pragma once

#include <QString>

// Delivery state of an outgoing message, stored in messages.ack_state by its position.
enum class AckState { none = 0, pending = 1, acked = 2, failed = 3, timeout = 4, notSent = 5 };

// The name of a state ("notSent"); "AckState." + name is its text form.
QString ackStateName(AckState state);
// The state stored under a number; a number outside 0..5 reads as none.
AckState ackStateFromIndex(qint64 index);
inline qint64 ackStateIndex(AckState state) { return static_cast<qint64>(state); }
