/*
 * Turns the sections of a report into two forms and shortens the journal text it travels with. The
 * preview goes through label() and valueText() and leaves out entries without a value, while the
 * JSON form keeps the raw keys and typed values. Both walk the sections in list order, so the
 * order in which they were built is the order shown. tail() does not depend on a report object and
 * is meant to run before one is made, since the constructor stores the text as given.
 */
#include "report/diagnostic_report.h"

#include "store/json/ordered_json_object.h"

#include <QHash>
#include <QJsonValue>

DiagnosticReport::DiagnosticReport(QList<Section> sections, QString journalTail)
    : _sections(std::move(sections)), _journalTail(std::move(journalTail)) {}

QString DiagnosticReport::label(const QString& key) {
    // Sections and entries share this one flat table, so a key used for both would get the same
    // label. It is built on the first call and kept.
    static const QHash<QString, QString> labels{
        {QStringLiteral("app"), QStringLiteral("Приложение")},
        {QStringLiteral("system"), QStringLiteral("Система")},
        {QStringLiteral("radio"), QStringLiteral("Соединение")},
        {QStringLiteral("node"), QStringLiteral("Своя нода")},
        {QStringLiteral("name"), QStringLiteral("Название")},
        {QStringLiteral("version"), QStringLiteral("Версия")},
        {QStringLiteral("build"), QStringLiteral("Сборка")},
        {QStringLiteral("platform"), QStringLiteral("Платформа")},
        {QStringLiteral("osVersion"), QStringLiteral("Версия ОС")},
        {QStringLiteral("device"), QStringLiteral("Устройство")},
        {QStringLiteral("locale"), QStringLiteral("Язык")},
        {QStringLiteral("utcOffset"), QStringLiteral("Часовой пояс")},
        {QStringLiteral("state"), QStringLiteral("Состояние")},
        {QStringLiteral("target"), QStringLiteral("Подключение")},
        {QStringLiteral("attempts"), QStringLiteral("Попыток")},
        {QStringLiteral("disconnects"), QStringLiteral("Разрывов")},
        {QStringLiteral("connectedSince"), QStringLiteral("Подключено с")},
        {QStringLiteral("mirror"), QStringLiteral("Зеркало")},
        {QStringLiteral("id"), QStringLiteral("ID")},
        {QStringLiteral("hwModel"), QStringLiteral("Модель")},
        {QStringLiteral("firmware"), QStringLiteral("Прошивка")},
        {QStringLiteral("role"), QStringLiteral("Роль")},
        {QStringLiteral("region"), QStringLiteral("Регион")},
        {QStringLiteral("modemPreset"), QStringLiteral("Пресет")},
        {QStringLiteral("rebootCount"), QStringLiteral("Перезагрузок")},
        {QStringLiteral("nodesKnown"), QStringLiteral("Нод в базе")},
        {QStringLiteral("nodesOnRadio"), QStringLiteral("Нод в эфире")},
        {QStringLiteral("channels"), QStringLiteral("Каналов")},
    };
    // The key doubles as the default, so a key added to a section without a row here still shows
    // up in the preview.
    return labels.value(key, key);
}

QString DiagnosticReport::valueText(const Value& value) {
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* number = std::get_if<qint64>(&value)) return QString::number(*number);
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? QStringLiteral("true") : QStringLiteral("false");
    // What is left is std::monostate, which reads as empty text; describe() skips such entries
    // before it gets here.
    return QString();
}

QString DiagnosticReport::describe() const {
    QString text;
    for (const Section& section : _sections) {
        // The label is written before the entries are looked at, so a section whose entries all
        // lack a value still gets its line.
        text += label(section.key) + u'\n';
        for (const Entry& entry : section.entries) {
            if (std::holds_alternative<std::monostate>(entry.value)) continue;
            text += QStringLiteral("  ") + label(entry.key) + QStringLiteral(": ") + valueText(entry.value) + u'\n';
        }
    }
    // Trailing white space of the whole text goes.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    // The cut is made once, after the loop has found the end. A single entry "name" with the value
    // "X" leaves a line break after "X", and that goes; an empty text value in the last entry also
    // loses the space after its colon.
    text.truncate(end);
    return text;
}

QByteArray DiagnosticReport::infoJson(const QList<Section>& sections) {
    OrderedJsonObject info;
    for (const Section& section : sections) {
        OrderedJsonObject object;
        for (const Entry& entry : section.entries) {
            // A value holding std::monostate matches none of the branches below and stays null, so
            // its key is kept here although the preview drops it.
            QJsonValue value(QJsonValue::Null);
            if (const auto* text = std::get_if<QString>(&entry.value))
                value = *text;
            else if (const auto* number = std::get_if<qint64>(&entry.value))
                value = *number;
            else if (const auto* flag = std::get_if<bool>(&entry.value))
                value = *flag;
            object.insert(entry.key, value);
        }
        info.insert(section.key, object);
    }
    return info.toJson();
}

QString DiagnosticReport::tail(const QString& journal) {
    // The limit counts UTF-8 bytes, not QString's UTF-16 units: a Cyrillic letter is one unit but
    // two bytes.
    const QByteArray bytes = journal.toUtf8();
    if (bytes.size() <= maxTailBytes) return journal;
    // With 2,097,162 bytes the first 10 are cut off. A character split by the cut decodes to
    // replacement characters, which normally go with the partial first line below.
    const QString last = QString::fromUtf8(bytes.right(maxTailBytes));
    const qsizetype lineBreak = last.indexOf(u'\n');
    // Everything up to and including the first line break goes, even when the cut happened to fall
    // on the start of a line. If the only line break is the last character, the result is empty.
    return lineBreak < 0 ? last : last.mid(lineBreak + 1);
}
