/*
 * Turns JSON text into a tree of MirrorJson values by recursive descent, and gives that tree its
 * accessors, its conversion to Qt's JSON types and its comparison. Bytes are first decoded to a
 * QString; a Parser made for that one text then walks it with a single cursor. The next character
 * picks the reader for a value, and the object and array readers call back for the values they
 * hold. A failure travels up as an empty optional, so a partial tree never comes out. Finished
 * arrays and objects sit behind shared pointers to const, so copying a value shares them.
 */
#include "mirror/mirror_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace {

// Deeper nesting than any mirror answer needs is refused, so hostile input cannot exhaust the
// stack.
constexpr int maxDepth = 256;

// One Parser serves one text: the cursor, the remaining value count and the error are never reset.
// It keeps only a reference to the text, which must outlive it. The readers start with the cursor
// on the first character of their value and, on success, leave it just past the last one.
class Parser {
public:
    Parser(const QString& text, qint64 maxValues) : _s(text), _valuesLeft(maxValues) {}

    // The whole text must be one value with nothing but blanks around it. For "1 2" the value 1 is
    // read, the cursor stops at 2 while the size is 3, and the value is dropped again. The
    // position in the error counts UTF-16 units from 0 and is where the cursor stood, which can be
    // just past the offending character.
    std::optional<MirrorJson> run(QString* error) {
        _skipBlanks();
        std::optional<MirrorJson> value = _value(0);
        if (value) {
            _skipBlanks();
            if (_i != _s.size()) {
                _fail(QStringLiteral("лишний текст после значения"));
                value.reset();
            }
        }
        if (!value && error) *error = QStringLiteral("%1 (позиция %2)").arg(_error).arg(_i);
        return value;
    }

private:
    const QString& _s;
    qsizetype _i = 0;
    // Shared by all nesting levels, so it bounds the whole tree and not one container.
    qint64 _valuesLeft;
    QString _error;

    // Only the first reason is kept, as it is the one nearest the cause. The false result lets
    // _literal() fail in one statement.
    bool _fail(const QString& why) {
        if (_error.isEmpty()) _error = why;
        return false;
    }
    bool _atEnd() const { return _i >= _s.size(); }
    // At the end this gives a null character, which equals none of the characters the grammar
    // looks for, so the callers need no end check of their own before comparing.
    QChar _peek() const { return _atEnd() ? QChar() : _s.at(_i); }

    void _skipBlanks() {
        while (!_atEnd()) {
            const char16_t c = _s.at(_i).unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return;
            ++_i;
        }
    }

    bool _literal(QLatin1String word) {
        // Near the end mid() returns a shorter piece, which simply does not match. What follows
        // the word is left to the caller: "truex" passes here and fails on the "x".
        if (_s.mid(_i, word.size()) != word) return _fail(QStringLiteral("неизвестное слово"));
        _i += word.size();
        return true;
    }

    std::optional<MirrorJson> _value(int depth) {
        // The outermost value has depth 0, so 257 nested arrays still pass if the innermost is
        // empty; a value inside that one would have depth 257 and is refused.
        if (depth > maxDepth) {
            _fail(QStringLiteral("слишком глубокая вложенность"));
            return std::nullopt;
        }
        // Containers count as well as their contents, but member names do not: "[1,2]" uses up 3,
        // so with a limit of 2 it fails at the second element.
        if (--_valuesLeft < 0) {
            _fail(MirrorJson::tooManyValuesText());
            return std::nullopt;
        }
        if (_atEnd()) {
            _fail(QStringLiteral("неожиданный конец текста"));
            return std::nullopt;
        }
        const char16_t c = _peek().unicode();
        switch (c) {
            case u'{':
                return _objectValue(depth);
            case u'[':
                return _arrayValue(depth);
            case u'"': {
                std::optional<QString> text = _string();
                if (!text) return std::nullopt;
                return MirrorJson::fromText(*text);
            }
            case u't':
                if (!_literal(QLatin1String("true"))) return std::nullopt;
                return MirrorJson::fromBool(true);
            case u'f':
                if (!_literal(QLatin1String("false"))) return std::nullopt;
                return MirrorJson::fromBool(false);
            case u'n':
                if (!_literal(QLatin1String("null"))) return std::nullopt;
                return MirrorJson();
            default:
                if (c == u'-' || (c >= u'0' && c <= u'9')) return _number();
                _fail(QStringLiteral("неожиданный знак"));
                return std::nullopt;
        }
    }

    std::optional<MirrorJson> _objectValue(int depth) {
        ++_i;  // {
        MirrorJson::Object members;
        _skipBlanks();
        // The empty object is handled before the loop only. After a comma the loop insists on a
        // name, so {"a":1,} is refused.
        if (_peek() == u'}') {
            ++_i;
            return MirrorJson::fromObject(std::move(members));
        }
        while (true) {
            _skipBlanks();
            if (_peek() != u'"') {
                _fail(QStringLiteral("ожидалось имя члена"));
                return std::nullopt;
            }
            std::optional<QString> name = _string();
            if (!name) return std::nullopt;
            _skipBlanks();
            if (_peek() != u':') {
                _fail(QStringLiteral("ожидалось «:»"));
                return std::nullopt;
            }
            ++_i;
            _skipBlanks();
            std::optional<MirrorJson> value = _value(depth + 1);
            if (!value) return std::nullopt;
            // A repeated name keeps its last value.
            members.insert(*name, std::move(*value));
            _skipBlanks();
            if (_peek() == u',') {
                ++_i;
                continue;
            }
            if (_peek() == u'}') {
                ++_i;
                return MirrorJson::fromObject(std::move(members));
            }
            _fail(QStringLiteral("ожидалось «,» или «}»"));
            return std::nullopt;
        }
    }

    std::optional<MirrorJson> _arrayValue(int depth) {
        ++_i;  // [
        MirrorJson::Array values;
        _skipBlanks();
        // As with objects, "]" directly after a comma is not accepted: in "[1,]" _value() meets
        // the bracket and fails.
        if (_peek() == u']') {
            ++_i;
            return MirrorJson::fromArray(std::move(values));
        }
        while (true) {
            _skipBlanks();
            std::optional<MirrorJson> value = _value(depth + 1);
            if (!value) return std::nullopt;
            values.append(std::move(*value));
            _skipBlanks();
            if (_peek() == u',') {
                ++_i;
                continue;
            }
            if (_peek() == u']') {
                ++_i;
                return MirrorJson::fromArray(std::move(values));
            }
            _fail(QStringLiteral("ожидалось «,» или «]»"));
            return std::nullopt;
        }
    }

    static int _hexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    // Reads both text values and member names, and returns them with the escapes resolved. An
    // empty text is a present result; only a failure gives none.
    std::optional<QString> _string() {
        ++_i;  // "
        QString out;
        while (true) {
            if (_atEnd()) {
                _fail(QStringLiteral("строка не закрыта"));
                return std::nullopt;
            }
            const char16_t c = _s.at(_i).unicode();
            ++_i;
            if (c == u'"') return out;
            // Characters below 0x20 may appear only as escapes, so a raw line break inside the
            // quotes ends the parse.
            if (c < 0x20) {
                _fail(QStringLiteral("управляющий знак в строке"));
                return std::nullopt;
            }
            if (c != u'\\') {
                out.append(QChar(c));
                continue;
            }
            if (_atEnd()) {
                _fail(QStringLiteral("строка не закрыта"));
                return std::nullopt;
            }
            const char16_t e = _s.at(_i).unicode();
            ++_i;
            switch (e) {
                case u'"':
                    out.append(u'"');
                    break;
                case u'\\':
                    out.append(u'\\');
                    break;
                case u'/':
                    out.append(u'/');
                    break;
                case u'b':
                    out.append(u'\b');
                    break;
                case u'f':
                    out.append(u'\f');
                    break;
                case u'n':
                    out.append(u'\n');
                    break;
                case u'r':
                    out.append(u'\r');
                    break;
                case u't':
                    out.append(u'\t');
                    break;
                case u'u': {
                    // Checked before the loop because at() must not be called past the end of the
                    // text.
                    if (_i + 4 > _s.size()) {
                        _fail(QStringLiteral("неполная последовательность \\u"));
                        return std::nullopt;
                    }
                    int code = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int d = _hexDigit(_s.at(_i + k).unicode());
                        if (d < 0) {
                            _fail(QStringLiteral("неверная последовательность \\u"));
                            return std::nullopt;
                        }
                        // Each digit shifts the earlier ones up by four bits: "0416" goes 0, 4,
                        // 65, 1046, which is 0x0416.
                        code = code * 16 + d;
                    }
                    _i += 4;
                    // An escape gives one UTF-16 unit. A character beyond the first 65536 comes as
                    // two escapes, and its halves join up by standing next to each other in the
                    // result.
                    out.append(QChar(char16_t(code)));
                    break;
                }
                default:
                    _fail(QStringLiteral("неизвестная последовательность в строке"));
                    return std::nullopt;
            }
        }
    }

    std::optional<MirrorJson> _number() {
        const qsizetype start = _i;
        bool integral = true;
        if (_peek() == u'-') ++_i;
        // Returns how many digits were passed, so that the callers can demand at least one: "-",
        // "1." and "1e" all fail.
        auto digits = [this] {
            qsizetype n = 0;
            while (!_atEnd() && _s.at(_i) >= u'0' && _s.at(_i) <= u'9') {
                ++_i;
                ++n;
            }
            return n;
        };
        // A leading zero ends the integer part. "012" therefore reads as 0, and the "12" left over
        // is refused by the caller.
        if (_peek() == u'0') {
            ++_i;
        } else if (digits() == 0) {
            _fail(QStringLiteral("неверное число"));
            return std::nullopt;
        }
        if (_peek() == u'.') {
            integral = false;
            ++_i;
            if (digits() == 0) {
                _fail(QStringLiteral("неверное число"));
                return std::nullopt;
            }
        }
        if (_peek() == u'e' || _peek() == u'E') {
            integral = false;
            ++_i;
            if (_peek() == u'+' || _peek() == u'-') ++_i;
            if (digits() == 0) {
                _fail(QStringLiteral("неверное число"));
                return std::nullopt;
            }
        }
        const QString text = _s.mid(start, _i - start);
        if (integral) {
            bool ok = false;
            // 9223372036854775807 still fits; one more sets `ok` to false and goes on to the
            // conversion below.
            const qint64 value = text.toLongLong(&ok);
            if (ok) return MirrorJson::fromInteger(value);
            // Too large for 64 bits: kept as a real number.
        }
        // The text is a number by the grammar above, so a text the conversion does not take lies
        // beyond the range of a double: too large reads as infinity, too small (1e-400) as zero.
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok || std::isinf(value)) return MirrorJson::fromReal(value);
        // The sign survives the underflow: "-1e-400" becomes -0.0.
        return MirrorJson::fromReal(text.startsWith(u'-') ? -0.0 : 0.0);
    }
};

// toArray() returns a reference, so the fallback for other kinds must be an object that lives on
// after the call; a local one would leave the reference dangling.
const MirrorJson::Array& emptyArray() {
    static const MirrorJson::Array empty;
    return empty;
}

const MirrorJson::Object& emptyObject() {
    static const MirrorJson::Object empty;
    return empty;
}

}  // namespace

// The factories start from a null value and set the kind together with the one field that belongs
// to it. The accessors trust the kind, so the two must be set together.
MirrorJson MirrorJson::fromBool(bool value) {
    MirrorJson v;
    v._kind = Kind::boolean;
    v._bool = value;
    return v;
}

MirrorJson MirrorJson::fromInteger(qint64 value) {
    MirrorJson v;
    v._kind = Kind::integer;
    v._integer = value;
    return v;
}

MirrorJson MirrorJson::fromReal(double value) {
    MirrorJson v;
    v._kind = Kind::real;
    v._real = value;
    return v;
}

MirrorJson MirrorJson::fromText(const QString& value) {
    MirrorJson v;
    v._kind = Kind::text;
    v._text = value;
    return v;
}

// The list is moved in and is const from then on, so copies can share it without one changing
// another.
MirrorJson MirrorJson::fromArray(Array values) {
    MirrorJson v;
    v._kind = Kind::array;
    v._array = std::make_shared<const Array>(std::move(values));
    return v;
}

// The map is ordered by name, so the order the members had in the text is not kept.
MirrorJson MirrorJson::fromObject(Object members) {
    MirrorJson v;
    v._kind = Kind::object;
    v._object = std::make_shared<const Object>(std::move(members));
    return v;
}

std::optional<MirrorJson> MirrorJson::parse(const QByteArray& utf8, QString* error, qint64 maxValues) {
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of holding it
    // back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy, and the conversion runs when it is stored in the QString. With
    // `auto` here, hasError() would be asked before anything was decoded.
    const QString text = decoder.decode(utf8);
    if (decoder.hasError()) {
        if (error) *error = QStringLiteral("текст не в UTF-8");
        return std::nullopt;
    }
    return parse(text, error, maxValues);
}

// `error` is written only on a failure, so a caller should judge by the result and not by the
// error text.
std::optional<MirrorJson> MirrorJson::parse(const QString& text, QString* error, qint64 maxValues) {
    Parser parser(text, maxValues);
    return parser.run(error);
}

double MirrorJson::toReal() const {
    // A double holds integers exactly only up to 2^53: 9007199254740993 comes out as
    // 9007199254740992. Use toInteger() where the exact number matters.
    if (_kind == Kind::integer) return double(_integer);
    if (_kind == Kind::real) return _real;
    return 0.0;
}

// The reference lives as long as some value shares the list, so do not keep one taken from a
// temporary.
const MirrorJson::Array& MirrorJson::toArray() const { return _kind == Kind::array && _array ? *_array : emptyArray(); }

const MirrorJson::Object& MirrorJson::toObject() const {
    return _kind == Kind::object && _object ? *_object : emptyObject();
}

// A missing member and one written as null look the same here; contains() tells them apart.
MirrorJson MirrorJson::member(const QString& name) const { return toObject().value(name); }

bool MirrorJson::contains(const QString& name) const { return toObject().contains(name); }

QJsonValue MirrorJson::toQJson() const {
    // The switch has no default, so a compiler can warn when a new kind is left out. The return
    // after it serves only a value outside the enum.
    switch (_kind) {
        case Kind::null:
            return QJsonValue(QJsonValue::Null);
        case Kind::boolean:
            return QJsonValue(_bool);
        case Kind::integer:
            return QJsonValue(_integer);
        case Kind::real:
            return QJsonValue(_real);
        case Kind::text:
            return QJsonValue(_text);
        case Kind::array: {
            QJsonArray out;
            for (const MirrorJson& v : toArray()) out.append(v.toQJson());
            return out;
        }
        case Kind::object: {
            QJsonObject out;
            const Object& members = toObject();
            for (auto it = members.cbegin(); it != members.cend(); ++it) out.insert(it.key(), it.value().toQJson());
            return out;
        }
    }
    return QJsonValue();
}

QString MirrorJson::kindName(Kind kind) {
    switch (kind) {
        case Kind::null:
            return QStringLiteral("null");
        case Kind::boolean:
            return QStringLiteral("флаг");
        case Kind::integer:
            return QStringLiteral("целое число");
        case Kind::real:
            return QStringLiteral("число");
        case Kind::text:
            return QStringLiteral("текст");
        case Kind::array:
            return QStringLiteral("массив");
        case Kind::object:
            return QStringLiteral("объект");
    }
    return QString();
}

bool MirrorJson::operator==(const MirrorJson& other) const {
    // Kinds are never converted to each other: integer 1 and real 1.0 differ, and so do "[1]" and
    // "[1.0]".
    if (_kind != other._kind) return false;
    switch (_kind) {
        case Kind::null:
            return true;
        case Kind::boolean:
            return _bool == other._bool;
        case Kind::integer:
            return _integer == other._integer;
        case Kind::real:
            return _real == other._real;
        case Kind::text:
            return _text == other._text;
        case Kind::array:
            // Compares contents and not pointers, so two trees parsed separately can be equal. The
            // elements come back to this operator.
            return toArray() == other.toArray();
        case Kind::object:
            return toObject() == other.toObject();
    }
    return false;
}
