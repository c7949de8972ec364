#include "chat/ui/feed_scroll.h"

namespace feedscroll {

bool atBottom(double offset) { return offset < bottomZone; }

QString downBadge(qint64 unread) {
    if (unread <= 0) return {};
    return unread < 1000 ? QString::number(unread) : QStringLiteral("999+");
}

bool jumpsToBottom(double offset, double viewportHeight) { return offset > 3 * viewportHeight; }

}  // namespace feedscroll
