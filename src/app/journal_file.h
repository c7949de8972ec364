#pragma once

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>

#include "core/radio/journal_line.h"

// The journal's copy on disk, "journal.log" in its folder, so that a diagnostics report can include
// the history of earlier runs. Lines are buffered and appended in batches, each written one flush
// delay (2 seconds) after its first line arrived. When a batch would take the file past `maxBytes`
// (its bytes on disk and the batch's UTF-16 units), the file first becomes "journal.1.log"
// (replacing the previous one), and the whole batch goes into a new "journal.log"; so at most two
// generations exist, and a batch is never split between them. A file thus passes `maxBytes` by at
// most the UTF-8 surplus of its last batch, or by the whole of a single batch longer than
// `maxBytes`. Nothing else is written into the files: no header, no separators between runs.
//
// The disk work runs on a worker thread of its own, one write after another in the order the
// flushes were asked for. Write failures (folder, rename, append, full disk) are swallowed: that
// batch is lost (no part of it stays in the file) and later batches are written normally. The files
// are private (privatefile): never written through a link; a link where a file should be is
// removed and a new file made, which `problem` tells once per run, as it tells a path that is not a
// regular file.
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

signals:
    // Something at the files' paths that the journal does not write through (a link, a folder);
    // each text once per run.
    void problem(const QString& text);

private:
    void _report(const QString& text);

    QString _folder;
    QString _buffer;
    QTimer _flushTimer;
    QThreadPool _disk;
    QFuture<void> _writeChain;
    QSet<QString> _reported;
};
