// Which neighbouring messages of a conversation share one bubble: messages of the same sender
// (own messages count as one sender) sent on the same day at most 300 seconds apart.
#pragma once

#include "store/tables/message.h"

#include <QList>
#include <QString>

// The place of a message in its bubble group, read in time order: `first` is the oldest message
// of a group of two or more, `last` the newest.
enum class BubblePos { single, first, middle, last };

// "BubblePos." followed by the value's name.
QString bubblePosText(BubblePos pos);

// Same direction, the same sender when incoming, the same calendar day and at most 300 seconds
// apart (300 s still groups).
bool sameBubbleGroup(const Message& a, const Message& b);

// One position per message of a newest-first list, in the same order.
QList<BubblePos> bubblePositions(const QList<Message>& newestFirst);
