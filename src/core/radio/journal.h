#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

#include "core/radio/journal_line.h"

// The program's in-memory event log: the newest lines, oldest first, shown by the journal screen.
// Each added line is also handed to the file sink (the journal file) unless the writer says not to.
// One journal exists per run; it notifies its listeners through `changed` on every change. Every
// line added is a line of its own, also one that reads like the line before it.
//
// Adding a line costs the same however many lines are held: the oldest line goes out at the front
// as the newest comes in at the back, and nothing copies the held lines but `lines()`. Every line
// held gets a number, one more than the line before it; a line keeps its number while older ones go
// out, so a listener tells by the numbers which lines left and which came since it last looked.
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
    QList<JournalLine> lines() const;

    // How many lines are held, and the one at `index` (0 the oldest; within 0 and count() - 1).
    int count() const { return int(_lines.size()); }
    const JournalLine& at(int index) const { return _lines.at(std::size_t(index)); }
    // The number of the oldest line held (of the next line to come while none is held); the line
    // at `index` has the number firstNumber() + index.
    qint64 firstNumber() const { return _first; }

    // Removes every held line; the journal file is not touched.
    void clear();

signals:
    // A line added (older ones perhaps gone) or the lines cleared.
    void changed();

private:
    std::deque<JournalLine> _lines;
    qint64 _first = 0;
    Sink _sink;
};
