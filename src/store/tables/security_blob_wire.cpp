#include "store/tables/security_blob_wire.h"

#include <QList>

namespace {

constexpr quint64 _securityTag = 8;    // Config.security
constexpr quint64 _privateKeyTag = 2;  // SecurityConfig.privateKey
constexpr int _lengthDelimited = 2;

// One top-level field of a message: where it starts and ends, and for a length-delimited field
// where its payload lies.
struct _Field {
    quint64 tag = 0;
    int wireType = 0;
    qsizetype start = 0;
    qsizetype payloadStart = 0;
    qsizetype end = 0;
};

bool _readVarint(const QByteArray& bytes, qsizetype& pos, quint64& out) {
    out = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= bytes.size())
            return false;
        const auto b = static_cast<quint8>(bytes.at(pos++));
        out |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

void _writeVarint(QByteArray& out, quint64 v) {
    while (v >= 0x80) {
        out.append(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// The fields of a message, or nothing when the bytes are not a well-formed message.
std::optional<QList<_Field>> _fields(const QByteArray& bytes) {
    QList<_Field> fields;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        _Field f;
        f.start = pos;
        quint64 key = 0;
        if (!_readVarint(bytes, pos, key))
            return std::nullopt;
        f.tag = key >> 3;
        f.wireType = int(key & 7);
        if (f.tag == 0)
            return std::nullopt;
        switch (f.wireType) {
        case 0: {
            quint64 ignored = 0;
            if (!_readVarint(bytes, pos, ignored))
                return std::nullopt;
            break;
        }
        case 1:
            pos += 8;
            break;
        case 2: {
            quint64 length = 0;
            if (!_readVarint(bytes, pos, length) || length > quint64(bytes.size() - pos))
                return std::nullopt;
            f.payloadStart = pos;
            pos += qsizetype(length);
            break;
        }
        case 5:
            pos += 4;
            break;
        default:
            return std::nullopt;  // groups and unknown wire types
        }
        if (pos > bytes.size())
            return std::nullopt;
        f.end = pos;
        fields.append(f);
    }
    return fields;
}

QByteArray _payload(const QByteArray& bytes, const _Field& f) {
    return bytes.mid(f.payloadStart, f.end - f.payloadStart);
}

void _appendLengthDelimited(QByteArray& out, quint64 tag, const QByteArray& payload) {
    _writeVarint(out, (tag << 3) | _lengthDelimited);
    _writeVarint(out, quint64(payload.size()));
    out.append(payload);
}

bool _isSecurity(const _Field& f) {
    return f.tag == _securityTag && f.wireType == _lengthDelimited;
}

bool _isPrivateKey(const _Field& f) {
    return f.tag == _privateKeyTag && f.wireType == _lengthDelimited;
}

}  // namespace

SecurityBlobWire::Split SecurityBlobWire::strip(const QByteArray& section) {
    const auto outer = _fields(section);
    if (!outer)
        return {section, std::nullopt};

    // First pass: parse every security member and find the key that a reader would see (the
    // last occurrence wins).
    QList<QList<_Field>> inners;
    std::optional<QByteArray> key;
    for (const _Field& f : *outer) {
        if (!_isSecurity(f)) {
            inners.append(QList<_Field>());
            continue;
        }
        const QByteArray payload = _payload(section, f);
        const auto inner = _fields(payload);
        if (!inner)
            return {section, std::nullopt};
        for (const _Field& g : *inner) {
            if (_isPrivateKey(g))
                key = _payload(payload, g);
        }
        inners.append(*inner);
    }
    if (!key || key->isEmpty())
        return {section, std::nullopt};

    QByteArray out;
    for (qsizetype i = 0; i < outer->size(); ++i) {
        const _Field& f = outer->at(i);
        if (!_isSecurity(f)) {
            out.append(section.mid(f.start, f.end - f.start));
            continue;
        }
        const QByteArray payload = _payload(section, f);
        QByteArray kept;
        for (const _Field& g : inners.at(i)) {
            if (!_isPrivateKey(g))
                kept.append(payload.mid(g.start, g.end - g.start));
        }
        _appendLengthDelimited(out, f.tag, kept);
    }
    return {out, key};
}

QByteArray SecurityBlobWire::merge(const QByteArray& section, const QByteArray& key) {
    const auto outer = _fields(section);
    if (!outer)
        return section;
    qsizetype last = -1;
    for (qsizetype i = 0; i < outer->size(); ++i) {
        if (_isSecurity(outer->at(i)))
            last = i;
    }
    if (last < 0)
        return section;
    const _Field& target = outer->at(last);
    const QByteArray payload = _payload(section, target);
    const auto inner = _fields(payload);
    if (!inner)
        return section;
    for (const _Field& g : *inner) {
        if (_isPrivateKey(g))
            return section;
    }

    QByteArray keyField;
    _appendLengthDelimited(keyField, _privateKeyTag, key);
    QByteArray merged;
    bool placed = false;
    for (const _Field& g : *inner) {
        if (!placed && g.tag > _privateKeyTag) {
            merged.append(keyField);
            placed = true;
        }
        merged.append(payload.mid(g.start, g.end - g.start));
    }
    if (!placed)
        merged.append(keyField);

    QByteArray out = section.left(target.start);
    _appendLengthDelimited(out, target.tag, merged);
    out.append(section.mid(target.end));
    return out;
}
