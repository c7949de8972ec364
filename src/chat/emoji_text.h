// Whether a text is made of emoji only: such a text is shown large in its bubble and, as a reply,
// counts as a reaction.
#pragma once

#include <QString>

// True when the text, trimmed of white space, is not empty, has at most 12 Unicode code points
// and consists only of pictographs, skin-tone modifiers, regional indicators (flags), keycaps
// (0-9, "#" or "*", an optional U+FE0F, then U+20E3), zero-width joiners and U+FE0F.
bool isEmojiOnly(const QString& text);
