#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/radio/journal_kind.h"

// One line of the journal, an immutable value. `text` is what the screen shows; `fileText` is what
// the journal file gets, a reduced form without message texts, channel names and coordinates when
// the writer gave one, else the same as `text`.
class JournalLine {
public:
    JournalLine(QDateTime time, JournalKind kind, QString text, std::optional<QString> fileText = std::nullopt);

    const QDateTime& time() const { return _time; }
    JournalKind kind() const { return _kind; }
    const QString& text() const { return _text; }
    const QString& fileText() const { return _fileText; }

    // The line as the journal file holds it, without the line break:
    // "2026-12-13T19:21:36.123 app   Запуск приложения" (local time with milliseconds and no zone,
    // the kind's name padded to 5 characters, the file text).
    QString fileLine() const;

    bool operator==(const JournalLine& other) const = default;

private:
    QDateTime _time;
    JournalKind _kind;
    QString _text;
    QString _fileText;
};
