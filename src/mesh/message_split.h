#pragma once

#include <QString>
#include <QStringList>

// Cuts a text that is too long for one radio message into numbered parts that each fit the
// message limit (maxMessageBytes UTF-8 bytes).
//
// The text is trimmed first; a text that fits is one part, unchanged and without a number.
// A longer one is wrapped at word boundaries into chunks, and part k of n reads
// "[k/n] " + chunk k. The chunk budget leaves room for the widest prefix of the part count's
// number of digits (194 bytes for up to 9 parts, 192 for up to 99, 190 for up to 999). A word
// longer than the budget is cut between code points, never inside one (a surrogate pair stays
// whole). Whitespace inside a chunk stays as typed; whitespace at a cut disappears.
class MessageSplit {
public:
    // The parts of the text; none for a text of whitespace only.
    static QStringList split(const QString& text);

private:
    // The text in chunks of at most `budget` UTF-8 bytes, each trimmed and never empty.
    static QStringList _wrap(const QString& text, int budget);
};
