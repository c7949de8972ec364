// The picture viewer's gestures as plain rules: a picture that is not zoomed in follows a
// downward drag and closes the viewer when let go far enough down or flung down fast enough;
// the black behind it fades as it moves.
#pragma once

#include <QtGlobal>

namespace ViewerGestures {

inline constexpr double closeDistance = 120;
inline constexpr double closeSpeed = 800;
inline constexpr double maxOffset = 10000;
inline constexpr double zoomedScale = 1.01;

// The offset after a vertical movement: never above the picture's place.
double dragOffset(double offset, double dy);
// Whether letting go closes: further down than 120 px, or a downward fling over 800 px/s.
bool closes(double offset, double velocityY);
// The backdrop's opacity: 1 − offset / 400, between 0.3 and 1.
double backdropOpacity(double offset);
// Zoomed in when the larger scale of the two axes exceeds 1.01.
bool zoomed(double scaleX, double scaleY);

}  // namespace ViewerGestures
