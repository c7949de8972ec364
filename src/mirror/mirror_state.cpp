/*
 * Maps each feed state to a fixed lower-case name; a value outside the four enumerators falls
 * through to a null string.
 */
#include "mirror/mirror_state.h"

QString mirrorStateName(MirrorState state) {
    switch (state) {
        case MirrorState::idle:
            return QStringLiteral("idle");
        case MirrorState::connecting:
            return QStringLiteral("connecting");
        case MirrorState::connected:
            return QStringLiteral("connected");
        case MirrorState::waiting:
            return QStringLiteral("waiting");
    }
    return QString();
}
