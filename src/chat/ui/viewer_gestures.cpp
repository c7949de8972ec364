#include "chat/ui/viewer_gestures.h"

#include <algorithm>

namespace ViewerGestures {

double dragOffset(double offset, double dy) { return std::clamp(offset + dy, 0.0, maxOffset); }

bool closes(double offset, double velocityY) { return offset > closeDistance || velocityY > closeSpeed; }

double backdropOpacity(double offset) { return std::clamp(1.0 - offset / 400.0, 0.3, 1.0); }

bool zoomed(double scaleX, double scaleY) { return std::max(scaleX, scaleY) > zoomedScale; }

}  // namespace ViewerGestures
