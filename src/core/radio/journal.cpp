/*
 * Holds a bounded queue of lines; add() stores, writes to the sink, trims and only then signals,
 * so listeners find the numbering settled.
 */
#include "core/radio/journal.h"

#include <QDateTime>

#include <utility>

Journal::Journal(QObject* parent) : QObject(parent) {}

void Journal::setSink(Sink sink) { _sink = std::move(sink); }

void Journal::add(JournalKind kind, const QString& text, std::optional<QString> fileText, bool toFile) {
    const JournalLine line(QDateTime::currentDateTime(), kind, text, std::move(fileText));
    _lines.push_back(line);
    if (toFile && _sink) {
        _sink(line);
    }
    // At 5000 lines with _first 0, one more drops the oldest and makes _first 1.
    while (_lines.size() > std::size_t(maxLines)) {
        _lines.pop_front();
        ++_first;
    }
    emit changed();
}

void Journal::fileOnly(const QString& text) {
    if (!_sink) {
        return;
    }
    _sink(JournalLine(QDateTime::currentDateTime(), JournalKind::radio, text));
}

QList<JournalLine> Journal::lines() const { return QList<JournalLine>(_lines.begin(), _lines.end()); }

void Journal::clear() {
    // Cleared numbers are not reused: _first 10 with 3 lines becomes 13.
    _first += qint64(_lines.size());
    _lines.clear();
    emit changed();
}
