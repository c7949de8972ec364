#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <optional>

#include "core/radio/journal_line.h"

// The journal's copy on disk, "journal.log" in its folder, so that a diagnostics report can include
// the history of earlier runs. Lines are buffered and appended in batches, each written one flush
// delay (2 seconds) after its first line arrived. When the next line would take the file past
// `maxBytes` (its bytes on disk and the line's UTF-16 units), the file first becomes
// "journal.1.log" (replacing the previous one), so at most two generations exist; a batch larger
// than that is split across the rotation. A file thus passes `maxBytes` by at most its last line
// (the UTF-8 surplus of that line, or the whole of a single line longer than `maxBytes`). Nothing
// else is written into the files: no header, no separators between runs.
//
// A line that repeats the one before it (same kind and file text) is not written again: the count
// of such repeats goes into one line at the end of the batch, the line's file text followed by
// "(повторено N раз)" at the time of the last repeat, and repeats in the next batch are counted
// anew.
//
// The disk work runs on a worker thread of its own, one write after another in the order the
// flushes were asked for. Write failures (folder, rename, append, full disk) are swallowed: that
// batch is lost and later batches are written normally.
//
// On an orderly exit (QCoreApplication::aboutToQuit) the lines still waiting for their batch are
// written before the application object goes away; the journal file connects to that signal
// itself. A process that is killed, or that ends without leaving the event loop, loses them.
class JournalFile : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultFlushDelay{2000};
    static constexpr qint64 maxBytes = 1048576;

    // Nothing touches the disk until the first write.
    explicit JournalFile(QString folder, std::chrono::milliseconds flushDelay = defaultFlushDelay,
                         QObject* parent = nullptr);
    ~JournalFile() override;

    // The folder of the run's journal file: "logs" in the application support folder.
    static QString defaultFolder();

    const QString& folder() const { return _folder; }

    // Whether lines are waiting for a scheduled flush.
    bool flushPending() const { return _flushTimer.isActive(); }

    // Appends the line's file form and a line break to the pending text; when no flush is pending,
    // one is scheduled for one flush delay later. Returns at once and never fails.
    void add(const JournalLine& line);

    // Hands the pending text to a write now. The future finishes when that write and every earlier
    // one are done, successfully or not; with nothing pending it finishes with the writes already
    // queued.
    [[nodiscard]] QFuture<void> flush();

    // Flushes, then answers "journal.1.log" followed by "journal.log" ("" when neither exists).
    // A file that exists but cannot be read fails the future with JournalFileError.
    [[nodiscard]] QFuture<QString> readAll();

private:
    // Puts the count of the repeats of the last line into the pending text.
    void _closeRepeats();

    QString _folder;
    QString _buffer;
    std::optional<JournalLine> _last;
    qint64 _repeats = 0;
    QDateTime _lastRepeat;
    QTimer _flushTimer;
    QThreadPool _disk;
    QFuture<void> _writeChain;
};
