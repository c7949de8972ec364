/*
 * Reads, prints and compares the variant behind a form value. The typed getters return the held
 * alternative or throw FieldTypeError through _mismatch. The map readers at the end build on them:
 * they replace "no value" with an empty one, but still let a wrong type throw.
 */
#include "config/field_value.h"

#include <cmath>

namespace {

// Relies on FieldValue::Type listing its constants in the order of the variant's alternatives,
// since type() is a cast of the variant index.
const char* _typeName(FieldValue::Type type) {
    switch (type) {
        case FieldValue::Type::null:
            return "null";
        case FieldValue::Type::boolean:
            return "bool";
        case FieldValue::Type::integer:
            return "int";
        case FieldValue::Type::real:
            return "real";
        case FieldValue::Type::text:
            return "text";
        case FieldValue::Type::pins:
            return "pins";
    }
    return "?";
}

// Being noreturn, it lets the getters end with this call and no return statement.
[[noreturn]] void _mismatch(FieldValue::Type held, const char* wanted) {
    throw FieldTypeError(std::string("settings value holds ") + _typeName(held) + ", read as " + wanted);
}

}  // namespace

bool FieldValue::toBool() const {
    if (const bool* v = std::get_if<bool>(&_value)) return *v;
    _mismatch(type(), "bool");
}

qint64 FieldValue::toInt() const {
    if (const qint64* v = std::get_if<qint64>(&_value)) return *v;
    _mismatch(type(), "int");
}

double FieldValue::toReal() const {
    if (const double* v = std::get_if<double>(&_value)) return *v;
    // Whole numbers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
    if (const qint64* v = std::get_if<qint64>(&_value)) return double(*v);
    _mismatch(type(), "real");
}

QString FieldValue::toText() const {
    if (const QString* v = std::get_if<QString>(&_value)) return *v;
    _mismatch(type(), "text");
}

RemotePins FieldValue::toPins() const {
    if (const RemotePins* v = std::get_if<RemotePins>(&_value)) return *v;
    _mismatch(type(), "pins");
}

QString FieldValue::toString() const {
    switch (type()) {
        case Type::null:
            return QStringLiteral("null");
        case Type::boolean:
            return toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case Type::integer:
            return QString::number(toInt());
        case Type::real:
            // 17 significant digits tell any two different doubles apart; 0.1 prints as
            // 0.10000000000000001.
            return QString::number(toReal(), 'g', 17);
        case Type::text:
            return QLatin1Char('"') + toText() + QLatin1Char('"');
        case Type::pins:
            return QStringLiteral("pins(%1)").arg(toPins().pins.size());
    }
    return {};
}

bool FieldValue::operator==(const FieldValue& other) const {
    if (isReal() && other.isReal()) {
        const double a = std::get<double>(_value);
        const double b = std::get<double>(other._value);
        // The second test is needed because NaN == NaN is false.
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    // The variant compares the alternative before the content, so integer 1 and real 1.0 differ.
    return _value == other._value;
}

bool boolIn(const ValuesMap& values, const QString& key) {
    // QMap::value gives a default FieldValue, which is null, for a missing key, so both cases take
    // one path and the map gains no entry.
    const FieldValue value = values.value(key);
    return value.isNull() ? false : value.toBool();
}

qint64 intIn(const ValuesMap& values, const QString& key) {
    const FieldValue value = values.value(key);
    return value.isNull() ? 0 : value.toInt();
}

double realIn(const ValuesMap& values, const QString& key) {
    const FieldValue value = values.value(key);
    return value.isNull() ? 0.0 : value.toReal();
}

QString textIn(const ValuesMap& values, const QString& key) {
    const FieldValue value = values.value(key);
    return value.isNull() ? QString() : value.toText();
}
