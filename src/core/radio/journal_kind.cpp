/*
 * Spells journal kinds as fixed words, used alone or behind a type prefix.
 */
#include "core/radio/journal_kind.h"

QString journalKindName(JournalKind kind) {
    switch (kind) {
        case JournalKind::app:
            return QStringLiteral("app");
        case JournalKind::radio:
            return QStringLiteral("radio");
        case JournalKind::node:
            return QStringLiteral("node");
        case JournalKind::error:
            return QStringLiteral("error");
    }
    // A value outside the enumeration gets an empty name, leaving journalKindText with
    // "JournalKind." alone.
    return {};
}

QString journalKindText(JournalKind kind) { return QStringLiteral("JournalKind.") + journalKindName(kind); }
