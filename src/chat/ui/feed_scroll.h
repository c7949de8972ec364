// The message list's scroll rules, apart from the view: when the list counts as at its newest
// end, what the "Вниз" button's badge says, and whether going down jumps or animates.
#pragma once

#include <QString>

namespace feedscroll {

// Within this distance of the newest end the list is at the bottom (the distance itself is away).
inline constexpr double bottomZone = 150;

// `offset` is the distance from the newest end, in pixels.
bool atBottom(double offset);
// The unread badge of the button: empty for 0, the number below 1000, "999+" from 1000 on.
QString downBadge(qint64 unread);
// Further than three viewports from the newest end, the list jumps there; nearer, it animates.
bool jumpsToBottom(double offset, double viewportHeight);

}  // namespace feedscroll
