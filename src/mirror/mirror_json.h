#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// A decoded JSON value as the mirror service sends it. Unlike QJsonValue it keeps whether a
// number was written as an integer ("12") or not ("12.0", "1e2"): the mirror's record numbers
// must be integers, and a number with a fraction does not count as one.
class MirrorJson {
public:
    enum class Kind { null, boolean, integer, real, text, array, object };
    using Array = QList<MirrorJson>;
    using Object = QMap<QString, MirrorJson>;

    MirrorJson() = default;
    static MirrorJson fromBool(bool value);
    static MirrorJson fromInteger(qint64 value);
    static MirrorJson fromReal(double value);
    static MirrorJson fromText(const QString& value);
    static MirrorJson fromArray(Array values);
    static MirrorJson fromObject(Object members);

    // Decodes UTF-8 bytes (malformed sequences are an error) and parses them as one JSON value.
    // None on any failure; `error` then says what went wrong. A text of more than `maxValues`
    // values (members, elements and the values they hold) is refused as soon as it passes the
    // limit: every value takes memory however little text it has, so the limit bounds the memory
    // of the result, not the text alone.
    static std::optional<MirrorJson> parse(const QByteArray& utf8, QString* error = nullptr,
                                           qint64 maxValues = defaultMaxValues);
    // Parses a text as one JSON value; none on a failure.
    static std::optional<MirrorJson> parse(const QString& text, QString* error = nullptr,
                                           qint64 maxValues = defaultMaxValues);

    // The start of the error text of a value that passed its limit of values.
    static QString tooManyValuesText() { return QStringLiteral("слишком много значений"); }

    // Values of one parse unless the caller asks for another limit: more than any single answer
    // of the mirror holds.
    static constexpr qint64 defaultMaxValues = 300000;

    Kind kind() const { return _kind; }
    bool isNull() const { return _kind == Kind::null; }
    bool isBool() const { return _kind == Kind::boolean; }
    // A number written without fraction or exponent that fits 64 bits.
    bool isInteger() const { return _kind == Kind::integer; }
    // Any number.
    bool isNumber() const { return _kind == Kind::integer || _kind == Kind::real; }
    bool isText() const { return _kind == Kind::text; }
    bool isArray() const { return _kind == Kind::array; }
    bool isObject() const { return _kind == Kind::object; }

    bool toBool() const { return _kind == Kind::boolean && _bool; }
    qint64 toInteger() const { return _kind == Kind::integer ? _integer : 0; }
    // Any number as a real; 0 for other kinds.
    double toReal() const;
    QString toText() const { return _kind == Kind::text ? _text : QString(); }
    const Array& toArray() const;
    const Object& toObject() const;

    // A member of an object; a null value when missing or when this is no object.
    MirrorJson member(const QString& name) const;
    bool contains(const QString& name) const;

    // The same value as QJsonValue (integers become doubles there).
    QJsonValue toQJson() const;

    // The kind's name for error texts.
    static QString kindName(Kind kind);

    bool operator==(const MirrorJson& other) const;

private:
    Kind _kind = Kind::null;
    bool _bool = false;
    qint64 _integer = 0;
    double _real = 0.0;
    QString _text;
    std::shared_ptr<const Array> _array;
    std::shared_ptr<const Object> _object;
};
