// Web links in a message text, so that the message view can make them tappable.
#pragma once

#include "chat/link_segment.h"

#include <QList>
#include <QString>

// The text cut into plain and link segments, in order; their texts joined give the text back.
// A link starts with "http://", "https://" or "www." (any letter case) and runs to the next
// white space, "<", ">" or double quote. Trailing punctuation (. , ; : ! ? ) ] } » ' ") goes to
// the following plain text, except a ")" that closes a "(" of the link itself. "www." links
// open as "https://" + the text. A candidate that gives no host stays plain text.
// An empty text gives no segments; a text without links one plain segment.
QList<LinkSegment> splitLinks(const QString& text);
