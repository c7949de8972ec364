#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/radio/journal_line.h"

// The program's in-memory event log: the newest lines, oldest first, shown by the journal screen.
// Each added line is also handed to the file sink (the journal file) unless the writer says not to.
// One journal exists per run; it notifies its listeners through `changed` on every change.
//
// A line that repeats the newest one (same kind, text and file text) is not held again: the newest
// line takes its time and counts it, "… (повторено 5 раз)", and `lastLineChanged` tells so. A
// radio that sends the same frame a hundred thousand times thus leaves one line, not a journal
// whose earlier lines were all pushed out. The sink still receives every line as added (the
// journal file folds repeats of its own).
class Journal : public QObject {
    Q_OBJECT

public:
    using Sink = std::function<void(const JournalLine&)>;

    // How many lines are held; older lines are dropped from memory (the file keeps them).
    static constexpr int maxLines = 5000;

    explicit Journal(QObject* parent = nullptr);

    // The action that receives every line meant for the file; an empty action removes the sink.
    void setSink(Sink sink);
    bool hasSink() const { return static_cast<bool>(_sink); }

    // Adds a line stamped with the current local time. `fileText` is the reduced form for the file
    // (the text itself when absent); with `toFile` false the line is held and shown but never
    // reaches the sink.
    void add(JournalKind kind, const QString& text, std::optional<QString> fileText = std::nullopt, bool toFile = true);

    // Hands a `radio` line with this text to the sink only: it is not held and nobody is notified.
    // Without a sink nothing happens.
    void fileOnly(const QString& text);

    // A copy of the held lines, oldest first.
    QList<JournalLine> lines() const { return _lines; }

    // Removes every held line; the journal file is not touched.
    void clear();

signals:
    void changed();
    // The newest line was replaced by itself with one repeat more; nothing else changed.
    void lastLineChanged();

private:
    QList<JournalLine> _lines;
    Sink _sink;
    // The newest line as added, before any count was put on it, and its repeats since.
    std::optional<JournalLine> _newest;
    qint64 _repeats = 0;
};
