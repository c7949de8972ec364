/*
 * Builds JSON as text from the start: each value is turned into UTF-8 when it is inserted, and
 * toJson() only joins the finished pieces. A nested object or list is therefore a snapshot, and
 * later changes to it do not show in its parent. All insert() overloads end in _put(), which keeps
 * keys unique.
 */
#include "store/json/ordered_json_object.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

QByteArray _stringText(const QString& text) {
    // Escapes are added to a copy of the text, which is then encoded to UTF-8 once, so
    // that surrogate pairs stay whole.
    QString out;
    // Room for the text and its two quotes; escapes can still make it grow.
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'"':
                out.append(QLatin1String("\\\""));
                break;
            case u'\\':
                out.append(QLatin1String("\\\\"));
                break;
            case u'\b':
                out.append(QLatin1String("\\b"));
                break;
            case u'\f':
                out.append(QLatin1String("\\f"));
                break;
            case u'\n':
                out.append(QLatin1String("\\n"));
                break;
            case u'\r':
                out.append(QLatin1String("\\r"));
                break;
            case u'\t':
                out.append(QLatin1String("\\t"));
                break;
            default:
                // Remaining control characters take four hex digits, so 0x1b ends in 001b;
                // everything else, non-ASCII included, is kept as it is.
                if (c.unicode() < 0x20)
                    out.append(QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')));
                else
                    out.append(c);
        }
    }
    out.append(QLatin1Char('"'));
    return out.toUtf8();
}

}  // namespace

QByteArray OrderedJsonObject::valueText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return QByteArrayLiteral("null");
        case QJsonValue::Bool:
            return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // Comes before the integer conversion below, which is undefined for NaN and infinity.
            if (!std::isfinite(d)) return QByteArrayLiteral("null");
            // Whole numbers that a double holds exactly are written as integers ("1700000000000",
            // not "1.7e+12"), so that readers expecting an integer get one.
            if (d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0) return QByteArray::number(qint64(d));
            // Fractions and whole numbers beyond 9007199254740992 (2 to the power 53) get here,
            // with the fewest digits that read back as the same double: 0.1 stays 0.1.
            return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        }
        case QJsonValue::String:
            return _stringText(value.toString());
        case QJsonValue::Array:
            return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        case QJsonValue::Object:
            // Nested keys come out sorted, as QJsonObject holds them; where their order matters,
            // insert an OrderedJsonObject instead.
            return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    }
    return QByteArrayLiteral("null");
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const QJsonValue& value) {
    return _put(key, valueText(value));
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const OrderedJsonObject& value) {
    return _put(key, value.toJson());
}

// An empty list gives "[]", as the separator is written only before the second and later elements.
OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const QList<OrderedJsonObject>& values) {
    QByteArray text = QByteArrayLiteral("[");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) text.append(',');
        text.append(values.at(i).toJson());
    }
    text.append(']');
    return _put(key, std::move(text));
}

bool OrderedJsonObject::contains(const QString& key) const {
    for (const auto& member : _members) {
        if (member.first == key) return true;
    }
    return false;
}

QByteArray OrderedJsonObject::toJson() const {
    QByteArray out = QByteArrayLiteral("{");
    for (qsizetype i = 0; i < _members.size(); ++i) {
        if (i > 0) out.append(',');
        out.append(_stringText(_members.at(i).first));
        out.append(':');
        out.append(_members.at(i).second);
    }
    out.append('}');
    return out;
}

// Searches the members one by one, which suits small objects. Inserting a=1, b=2 and then a=3
// gives {"a":3,"b":2}: the repeated key keeps its first place.
OrderedJsonObject& OrderedJsonObject::_put(const QString& key, QByteArray text) {
    for (auto& member : _members) {
        if (member.first == key) {
            member.second = std::move(text);
            return *this;
        }
    }
    _members.append({key, std::move(text)});
    return *this;
}
