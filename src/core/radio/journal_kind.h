#pragma once

#include <QString>

// The kind of a journal line: events of the program and its services, frames from the radio,
// the radio's own debug log, and failures reported by other parts of the program.
enum class JournalKind {
    app,
    radio,
    node,
    error,
};

// The value's name as the journal file writes it ("radio").
QString journalKindName(JournalKind kind);
// The value's full text form ("JournalKind.radio").
QString journalKindText(JournalKind kind);
