/*
 * Turns question lists into DNS query bytes and received bytes back into questions and records.
 * Parsing runs one cursor over the whole message: header counts first, then that many questions,
 * then the answer, authority and additional records as a single run. A read that does not fit
 * yields nothing, and the parser then gives up the whole message instead of returning a part of
 * it. The name helpers at the end convert, compare and key label lists without touching the wire
 * format.
 */
#include "core/transport/dns_message.h"

#include <QtEndian>

namespace {

constexpr int _headerSize = 12;
constexpr int _maxLabel = 63;
constexpr int _maxName = 255;
constexpr int _maxPointerJumps = 32;
constexpr quint16 _classIn = 1;

// A cursor over the whole message, not over one record, because compression pointers count from
// the message's first byte. It keeps a reference, so the bytes must outlive it. A failed read
// leaves the position where it was.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : _data(bytes) {}

    bool has(qsizetype count) const { return count >= 0 && _pos + count <= _data.size(); }
    qsizetype pos() const { return _pos; }
    void skip(qsizetype count) { _pos += count; }

    std::optional<quint16> u16() {
        if (!has(2)) return std::nullopt;
        const quint16 v = qFromBigEndian<quint16>(_data.constData() + _pos);
        _pos += 2;
        return v;
    }

    std::optional<quint32> u32() {
        if (!has(4)) return std::nullopt;
        const quint32 v = qFromBigEndian<quint32>(_data.constData() + _pos);
        _pos += 4;
        return v;
    }

    // A possibly compressed name starting at the current position; the position moves past
    // the name as it stands here (not past the places pointers lead to).
    std::optional<DnsMessage::Name> name() {
        DnsMessage::Name labels;
        qsizetype at = _pos;
        // Stays -1 until the first pointer is met, then holds the place just after it.
        qsizetype resumeAt = -1;
        int jumps = 0;
        // Starts at 1 for the closing zero byte; each label adds its length byte and its text. The
        // labels "_tcp" and "local" give 1 + 5 + 6 = 12.
        int total = 1;
        while (true) {
            if (at >= _data.size()) return std::nullopt;
            const quint8 length = quint8(_data[at]);
            if (length == 0) {
                ++at;
                break;
            }
            if ((length & 0xC0) == 0xC0) {
                // Labels in front of a pointer can be read again through it, so this cap and the
                // limit on the total length are what guarantee an end.
                if (at + 1 >= _data.size() || ++jumps > _maxPointerJumps) return std::nullopt;
                // The low 14 bits are an offset: bytes C0 0C at position 40 lead to 12, and
                // reading resumes at 42.
                const qsizetype target = ((length & 0x3F) << 8) | quint8(_data[at + 1]);
                // Pointers lead only backwards, which rules out loops.
                if (target >= at) return std::nullopt;
                // Only the first jump sets this; later pointers lie elsewhere in the message and
                // must not move the caller's position.
                if (resumeAt < 0) resumeAt = at + 2;
                at = target;
                continue;
            }
            // With both top bits set already handled, a single one set (0x40 or 0x80) is neither a
            // label nor a pointer.
            if ((length & 0xC0) != 0 || length > _maxLabel) return std::nullopt;
            if (at + 1 + length > _data.size()) return std::nullopt;
            total += length + 1;
            if (total > _maxName) return std::nullopt;
            labels.append(_data.mid(at + 1, length));
            at += 1 + length;
        }
        _pos = resumeAt >= 0 ? resumeAt : at;
        return labels;
    }

    void seek(qsizetype pos) { _pos = pos; }

private:
    const QByteArray& _data;
    qsizetype _pos = 0;
};

void _appendU16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

}  // namespace

QByteArray DnsMessage::encodeQuery(const QList<Question>& questions) {
    QByteArray out;
    _appendU16(out, 0);  // id
    _appendU16(out, 0);  // flags: a standard query
    _appendU16(out, quint16(questions.size()));
    _appendU16(out, 0);
    _appendU16(out, 0);
    _appendU16(out, 0);
    for (const Question& q : questions) {
        for (const QByteArray& label : q.name) {
            // A length above 63 would spill into the two top bits, which mark pointers, so longer
            // labels are shortened.
            const QByteArray cut = label.left(_maxLabel);
            out.append(char(cut.size()));
            out.append(cut);
        }
        out.append('\0');
        _appendU16(out, q.type);
        _appendU16(out, _classIn);
    }
    return out;
}

std::optional<DnsMessage> DnsMessage::parse(const QByteArray& bytes) {
    if (bytes.size() < _headerSize) return std::nullopt;
    Reader r(bytes);
    DnsMessage message;
    // The six header reads are dereferenced unchecked because the size test above guarantees their
    // 12 bytes.
    message.id = *r.u16();
    const quint16 flags = *r.u16();
    message.isResponse = (flags & 0x8000) != 0;
    message.responseCode = flags & 0x000F;
    const quint16 questionCount = *r.u16();
    const quint16 answerCount = *r.u16();
    const quint16 authorityCount = *r.u16();
    const quint16 additionalCount = *r.u16();

    for (int i = 0; i < questionCount; ++i) {
        auto name = r.name();
        auto type = r.u16();
        auto klass = r.u16();
        // The reads are tested together: after a failed one the later values are meaningless, but
        // nothing uses them before this return.
        if (!name || !type || !klass) return std::nullopt;
        message.questions.append(Question{*name, *type});
    }

    const int recordCount = answerCount + authorityCount + additionalCount;
    for (int i = 0; i < recordCount; ++i) {
        Record record;
        auto name = r.name();
        auto type = r.u16();
        auto klass = r.u16();
        auto ttl = r.u32();
        auto length = r.u16();
        if (!name || !type || !klass || !ttl || !length || !r.has(*length)) return std::nullopt;
        record.name = *name;
        record.type = *type;
        // Multicast DNS uses the top bit of the class as the cache-flush flag, so 0x8001 is class
        // IN with the flag set.
        record.cacheFlush = (*klass & 0x8000) != 0;
        record.ttl = *ttl;
        const qsizetype dataStart = r.pos();
        const qsizetype dataEnd = dataStart + *length;
        bool keep = true;
        switch (*type) {
            case typePtr: {
                auto target = r.name();
                // A compressed target may be read from earlier in the message, but its bytes here
                // must end within this record's data.
                if (!target || r.pos() > dataEnd) return std::nullopt;
                record.target = *target;
                break;
            }
            case typeSrv: {
                auto priority = r.u16();
                auto weight = r.u16();
                auto port = r.u16();
                auto target = (priority && weight && port) ? r.name() : std::nullopt;
                if (!target || r.pos() > dataEnd) return std::nullopt;
                record.port = *port;
                record.target = *target;
                break;
            }
            case typeTxt: {
                // The data is a run of length-prefixed strings. Empty data gives no texts, while a
                // zero length byte gives one empty text.
                qsizetype at = dataStart;
                while (at < dataEnd) {
                    const quint8 textLength = quint8(bytes[at]);
                    if (at + 1 + textLength > dataEnd) return std::nullopt;
                    record.texts.append(bytes.mid(at + 1, textLength));
                    at += 1 + textLength;
                }
                break;
            }
            case typeA:
                if (*length != 4) return std::nullopt;
                record.address = QHostAddress(qFromBigEndian<quint32>(bytes.constData() + dataStart));
                break;
            case typeAaaa:
                if (*length != 16) return std::nullopt;
                record.address = QHostAddress(reinterpret_cast<const quint8*>(bytes.constData() + dataStart));
                break;
            default:
                keep = false;
                break;
        }
        // Unknown types are skipped this way, and known ones with bytes left over cannot shift the
        // start of the next record.
        r.seek(dataEnd);
        if (keep && (*klass & 0x7FFF) == _classIn) message.records.append(record);
    }
    return message;
}

DnsMessage::Name DnsMessage::nameFromText(const QString& dotted) {
    Name name;
    // Empty parts are dropped, so "radio.local." and "radio.local" give the same labels. A dot
    // always separates here, so a label that holds one cannot be written in this form.
    for (const QString& label : dotted.split(u'.', Qt::SkipEmptyParts)) name.append(label.toUtf8());
    return name;
}

QString DnsMessage::nameText(const Name& name) {
    QStringList labels;
    for (const QByteArray& label : name) labels.append(QString::fromUtf8(label));
    return labels.join(u'.');
}

bool DnsMessage::sameName(const Name& a, const Name& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    }
    return true;
}

// Names equal under sameName get equal keys. The zero after each label keeps {"a.b"} (612e6200)
// apart from {"a", "b"} (61006200), and hex carries label bytes that are not valid text unchanged.
QString DnsMessage::nameKey(const Name& name) {
    QByteArray key;
    for (const QByteArray& label : name) {
        key += label.toLower();
        key += '\0';  // labels may hold dots themselves
    }
    return QString::fromLatin1(key.toHex());
}
