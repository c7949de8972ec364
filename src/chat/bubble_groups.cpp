/*
 * Decides which adjacent messages share a bubble and where each stands in its group. A message is
 * compared only with its two direct neighbours, so a group is a chain of close pairs and may last
 * longer than 300 seconds in all.
 */
#include "chat/bubble_groups.h"

#include "chat/chat_days.h"

namespace {

constexpr qint64 _groupWindowMs = 300 * 1000;

}  // namespace

QString bubblePosText(BubblePos pos) {
    switch (pos) {
        case BubblePos::single:
            return QStringLiteral("BubblePos.single");
        case BubblePos::first:
            return QStringLiteral("BubblePos.first");
        case BubblePos::middle:
            return QStringLiteral("BubblePos.middle");
        case BubblePos::last:
            return QStringLiteral("BubblePos.last");
    }
    return {};
}

bool sameBubbleGroup(const Message& a, const Message& b) {
    if (a.isOutgoing != b.isOutgoing) return false;
    // Own messages group whatever their fromNum is.
    if (!a.isOutgoing && a.fromNum != b.fromNum) return false;
    if (!sameDay(a.rxTime, b.rxTime)) return false;
    // The absolute value lets the two messages come in either order. A gap of 300000 ms still
    // groups, 300001 ms does not.
    return std::abs(a.rxTime.msecsTo(b.rxTime)) <= _groupWindowMs;
}

QList<BubblePos> bubblePositions(const QList<Message>& newestFirst) {
    QList<BubblePos> positions;
    positions.reserve(newestFirst.size());
    for (qsizetype i = 0; i < newestFirst.size(); ++i) {
        // In a newest-first list, i + 1 is the older neighbour. One sender's messages at 400, 200
        // and 0 s of the same day give last, middle, first.
        const bool joinsOlder = i + 1 < newestFirst.size() && sameBubbleGroup(newestFirst.at(i), newestFirst.at(i + 1));
        const bool joinsNewer = i >= 1 && sameBubbleGroup(newestFirst.at(i), newestFirst.at(i - 1));
        if (joinsOlder && joinsNewer)
            positions.append(BubblePos::middle);
        else if (joinsOlder)
            positions.append(BubblePos::last);
        else if (joinsNewer)
            positions.append(BubblePos::first);
        else
            positions.append(BubblePos::single);
    }
    return positions;
}
