// One diagnostics report: facts about the program, the computer, the radio link and the own node,
// in four sections ("app", "system", "radio", "node"), and the tail of the journal files. It
// holds no message text, coordinate, key, channel name or mirror address; what the journal tail
// holds is what the journal's file form keeps.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

class DiagnosticReport {
public:
    // The most journal text a report carries, in UTF-8 bytes (2 MiB).
    static constexpr qsizetype maxTailBytes = 2'097'152;

    // A value: none (std::monostate), text, an integer or a flag.
    using Value = std::variant<std::monostate, QString, qint64, bool>;
    struct Entry {
        QString key;
        Value value;
        bool operator==(const Entry& other) const = default;
    };
    struct Section {
        QString key;
        QList<Entry> entries;
        bool operator==(const Section& other) const = default;
    };

    DiagnosticReport() = default;
    DiagnosticReport(QList<Section> sections, QString journalTail);

    const QList<Section>& sections() const { return _sections; }
    const QString& journalTail() const { return _journalTail; }
    // The number of line breaks in the journal tail.
    qsizetype logLines() const { return _journalTail.count(u'\n'); }

    // The preview text: each section's label on a line of its own, then one line per entry with
    // a value ("  " + label + ": " + value); entries without a value are left out.
    QString describe() const;

    // The sections as one JSON object of section objects, keys in order, none written as null.
    static QByteArray infoJson(const QList<Section>& sections);
    QByteArray infoJson() const { return infoJson(_sections); }

    // The last 2 MiB of the journal text: the text itself when its UTF-8 form fits, otherwise the
    // last 2 MiB from the first whole line on (the cut may split a character; a tail without a
    // line break is taken whole).
    static QString tail(const QString& journal);

    // The Russian label of a section or entry key; the key itself when it has none.
    static QString label(const QString& key);
    // A value as the preview writes it: texts as they are (the link's state is its RadioState
    // name), integers in decimal, flags as "true" or "false".
    static QString valueText(const Value& value);

private:
    QList<Section> _sections;
    QString _journalTail;
};
