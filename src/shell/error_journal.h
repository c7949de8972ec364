#pragma once

#include <QString>

class Journal;

// The stack of the calling thread as text, one frame a line; "" where it cannot be had.
QString stackText();

// An error that nothing else handles, as the journal keeps it: a line of kind error with the
// error's text, a line break and the stack where it was noted.
void journalError(Journal& journal, const QString& text);
