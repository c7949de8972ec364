#include "core/radio/journal_line.h"

#include <utility>

namespace {

constexpr int _kindWidth = 5;

}  // namespace

JournalLine::JournalLine(QDateTime time, JournalKind kind, QString text, std::optional<QString> fileText)
    : _time(std::move(time)), _kind(kind), _text(std::move(text)), _fileText(fileText ? std::move(*fileText) : _text) {}

QString JournalLine::fileLine() const {
    // Times carry milliseconds only, so the microsecond digits (written when not zero) never occur.
    const QString stamp = _time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    return stamp + QLatin1Char(' ') + journalKindName(_kind).leftJustified(_kindWidth, QLatin1Char(' ')) +
           QLatin1Char(' ') + _fileText;
}
