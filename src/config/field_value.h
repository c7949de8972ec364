#pragma once

#include "config/remote_pins.h"

#include <QMap>
#include <QString>

#include <stdexcept>
#include <variant>

// A value of a settings form read as another type than it holds.
class FieldTypeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// One value of a settings form: null, or a switch, a whole number, a real number, a text or a
// pin list. Two values are equal when they hold the same type and the same value; a whole
// number never equals a real number. Real numbers that are both NaN count as equal, so that a
// NaN never makes a form look edited.
class FieldValue {
public:
    enum class Type { null, boolean, integer, real, text, pins };

    FieldValue() = default;
    FieldValue(bool value) : _value(value) {}
    FieldValue(int value) : _value(qint64(value)) {}
    FieldValue(unsigned value) : _value(qint64(value)) {}
    FieldValue(long value) : _value(qint64(value)) {}
    FieldValue(long long value) : _value(qint64(value)) {}
    FieldValue(unsigned long value) : _value(qint64(value)) {}
    FieldValue(unsigned long long value) : _value(qint64(value)) {}
    FieldValue(double value) : _value(value) {}
    FieldValue(const QString& value) : _value(value) {}
    FieldValue(const char* value) : _value(QString::fromUtf8(value)) {}
    FieldValue(const RemotePins& value) : _value(value) {}

    Type type() const { return Type(_value.index()); }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isInt() const { return type() == Type::integer; }
    bool isReal() const { return type() == Type::real; }
    bool isText() const { return type() == Type::text; }
    bool isPins() const { return type() == Type::pins; }

    // The held value; FieldTypeError when the value holds another type (null included).
    bool toBool() const;
    qint64 toInt() const;
    // A whole number is read as a real number too.
    double toReal() const;
    QString toText() const;
    RemotePins toPins() const;

    // For messages and test output: "null", "true", "42", "2.5", "\"text\"", "pins(2)".
    QString toString() const;

    bool operator==(const FieldValue& other) const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, RemotePins> _value;
};

// The values of one section, by key. A key that is missing and a key that holds null both
// read as "no value".
using ValuesMap = QMap<QString, FieldValue>;

// Lenient readers for the section models: a missing or null value gives the type's empty value
// (false, 0, 0.0, ""); a value of another type is a FieldTypeError.
bool boolIn(const ValuesMap& values, const QString& key);
qint64 intIn(const ValuesMap& values, const QString& key);
double realIn(const ValuesMap& values, const QString& key);
QString textIn(const ValuesMap& values, const QString& key);
