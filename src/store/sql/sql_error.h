#pragma once

#include "core/async/future_outcome.h"

#include <QString>

#include <stdexcept>

// A failure of the SQLite layer: a statement SQLite refused (constraint violation, syntax,
// missing column), a file that cannot be opened or upgraded, or a call on a closed handle.
// `code` is SQLite's extended result code, 0 when the failure did not come from SQLite.
//
// The user is shown a sentence chosen by the result code (userMessage, through failureMessage);
// SQLite's own English words stay in what(), for the journal. A failure that did not come from
// SQLite carries the program's own message, shown as it is.
class SqlError : public std::runtime_error, public ExplainedFailure {
public:
    explicit SqlError(const QString& message, int code = 0);

    // The sentence for the user of a SQLite result code (primary or extended).
    static QString sentence(int code);
    QString userMessage() const override { return _code == 0 ? message() : sentence(_code); }

    QString message() const { return QString::fromUtf8(what()); }
    int code() const { return _code; }
    // The primary result code (the low byte of the extended one), e.g. SQLITE_CONSTRAINT.
    int primaryCode() const { return _code & 0xff; }
    // Whether the file or the disk failed rather than the statement: the disk is full, the file
    // cannot be opened, read or written, is not a database or is damaged. The same statement may
    // succeed once that is mended.
    bool storageFailed() const;

private:
    int _code;
};
