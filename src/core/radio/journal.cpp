#include "core/radio/journal.h"

#include <QDateTime>

#include <utility>

Journal::Journal(QObject* parent) : QObject(parent) {}

void Journal::setSink(Sink sink) { _sink = std::move(sink); }

void Journal::add(JournalKind kind, const QString& text, std::optional<QString> fileText, bool toFile) {
    const JournalLine line(QDateTime::currentDateTime(), kind, text, std::move(fileText));
    if (_newest && !_lines.isEmpty() && line.kind() == _newest->kind() && line.text() == _newest->text() &&
        line.fileText() == _newest->fileText()) {
        ++_repeats;
        _lines.last() = JournalLine(line.time(), kind, JournalLine::withRepeats(line.text(), _repeats),
                                    JournalLine::withRepeats(line.fileText(), _repeats));
        if (toFile && _sink) {
            _sink(line);
        }
        emit lastLineChanged();
        return;
    }
    _newest = line;
    _repeats = 0;
    _lines.append(line);
    if (toFile && _sink) {
        _sink(line);
    }
    if (_lines.size() > maxLines) {
        _lines.remove(0, _lines.size() - maxLines);
    }
    emit changed();
}

void Journal::fileOnly(const QString& text) {
    if (!_sink) {
        return;
    }
    _sink(JournalLine(QDateTime::currentDateTime(), JournalKind::radio, text));
}

void Journal::clear() {
    _lines.clear();
    _newest.reset();
    _repeats = 0;
    emit changed();
}
