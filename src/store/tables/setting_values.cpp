/*
 * Turns setting texts into flags, string lists and sets, and string lists back into JSON text.
 * Reading goes through Qt's JSON parser, while writing builds the text one UTF-16 unit at a time.
 * A set has no fixed order, so sorting it by code units before encoding gives equal sets the same
 * text.
 */
#include "store/tables/setting_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

bool settingFlag(const std::optional<QString>& value, bool defaultOn) {
    // Unknown texts fall back to the default: "TRUE" or "1" matches neither literal, so it reads
    // as on here and as off in the line below.
    if (defaultOn) return !(value && *value == QLatin1String("false"));
    return value && *value == QLatin1String("true");
}

QStringList settingStringList(const std::optional<QString>& value) {
    if (!value || value->isEmpty()) return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(value->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
    QStringList out;
    for (const QJsonValue& item : doc.array()) {
        // The text ["a",1,"b"] therefore gives a and b, not an empty list.
        if (item.isString()) out.append(item.toString());
    }
    return out;
}

QSet<QString> parseHiddenChannels(const std::optional<QString>& value) {
    const QStringList items = settingStringList(value);
    return QSet<QString>(items.begin(), items.end());
}

namespace {

void _appendJsonString(QString& out, const QString& text) {
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
            case u'"':
                out += QLatin1String("\\\"");
                break;
            case u'\\':
                out += QLatin1String("\\\\");
                break;
            case u'\b':
                out += QLatin1String("\\b");
                break;
            case u'\f':
                out += QLatin1String("\\f");
                break;
            case u'\n':
                out += QLatin1String("\\n");
                break;
            case u'\r':
                out += QLatin1String("\\r");
                break;
            case u'\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (u < 0x20)
                    out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    out += QLatin1Char('"');
}

}  // namespace

QString encodeJsonStringList(const QStringList& items) {
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) out += QLatin1Char(',');
        _appendJsonString(out, items.at(i));
    }
    out += QLatin1Char(']');
    return out;
}

QStringList sortedByCodeUnits(const QSet<QString>& items) {
    QStringList list(items.begin(), items.end());
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        // Units are compared, not code points: U+1F600 starts with the unit D83D and so sorts
        // before U+FF01.
        return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    });
    return list;
}
