#include "core/radio/journal_line.h"

#include <utility>

namespace {

constexpr int _kindWidth = 5;

// One file line per entry: a line break in text from the radio or another node would let that text
// write a line of its own that looks genuine. Line breaks become "⏎", other control characters "�".
QString singleLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') continue;  // CR LF is one break
        if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x85 || u == 0x0B || u == 0x0C)
            out += QChar(0x23CE);
        else if (u == u'\t')
            out += QLatin1Char(' ');
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            out += QChar(0xFFFD);
        else
            out += c;
    }
    return out;
}

}  // namespace

JournalLine::JournalLine(QDateTime time, JournalKind kind, QString text, std::optional<QString> fileText)
    : _time(std::move(time)), _kind(kind), _text(std::move(text)), _fileText(fileText ? std::move(*fileText) : _text) {}

QString JournalLine::fileLine() const {
    // Times carry milliseconds only, so the microsecond digits (written when not zero) never occur.
    const QString stamp = _time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    return stamp + QLatin1Char(' ') + journalKindName(_kind).leftJustified(_kindWidth, QLatin1Char(' ')) +
           QLatin1Char(' ') + singleLine(_fileText);
}
