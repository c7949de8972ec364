/*
 * Keeps the message a second time as UTF-8 bytes, so that what() can return a pointer that lives
 * as long as the error.
 */
#include "app/journal_file_error.h"

#include <utility>

// _what reads the member, as the parameter is already moved from; this relies on _text being
// declared first.
JournalFileError::JournalFileError(QString text) : _text(std::move(text)), _what(_text.toUtf8()) {}
