#pragma once

#include <QString>

// The state of the mirror's realtime feed.
enum class MirrorState { idle, connecting, connected, waiting };

QString mirrorStateName(MirrorState state);
