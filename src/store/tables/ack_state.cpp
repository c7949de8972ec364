/*
 * Turns delivery states into names and stored numbers into states.
 */
#include "store/tables/ack_state.h"

QString ackStateName(AckState state) {
    switch (state) {
        case AckState::none:
            return QStringLiteral("none");
        case AckState::pending:
            return QStringLiteral("pending");
        case AckState::acked:
            return QStringLiteral("acked");
        case AckState::failed:
            return QStringLiteral("failed");
        case AckState::timeout:
            return QStringLiteral("timeout");
        case AckState::notSent:
            return QStringLiteral("notSent");
    }
    // Reached only by a value that is none of the enumerators.
    return QStringLiteral("none");
}

AckState ackStateFromIndex(qint64 index) {
    // The bound is the position of notSent; a state added after it reads as none until the bound
    // is raised.
    if (index < 0 || index > 5) return AckState::none;
    return static_cast<AckState>(index);
}
