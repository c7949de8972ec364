/*
 * Assembles a DNS response in wire format. The record methods encode their own data, then _record
 * puts name, type, class, lifetime and length in front of it and appends the result to _records,
 * so records keep the order of the calls. build() prefixes the header with the record count.
 */
#include "dns_response_builder.h"

#include <QtEndian>

namespace {

// Each label is a length byte followed by its bytes, and a zero byte ends the name: "vm.local"
// becomes 02 "vm" 05 "local" 00.
QByteArray _name(const QString& dotted) {
    QByteArray out;
    for (const QByteArray& label : DnsMessage::nameFromText(dotted)) {
        out.append(char(label.size()));
        out.append(label);
    }
    out.append('\0');
    return out;
}

void _u16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

}  // namespace

void DnsResponseBuilder::_record(const QString& name, quint16 type, quint32 ttl, const QByteArray& data,
                                 bool cacheFlush) {
    _records += _name(name);
    _u16(_records, type);
    // Class 1 is the Internet class; multicast DNS uses its top bit to tell receivers to replace
    // what they have cached.
    _u16(_records, cacheFlush ? 0x8001 : 0x0001);
    _u16(_records, quint16(ttl >> 16));
    _u16(_records, quint16(ttl & 0xFFFF));
    _u16(_records, quint16(data.size()));
    _records += data;
    ++_count;
}

DnsResponseBuilder& DnsResponseBuilder::ptr(const QString& name, const QString& target, quint32 ttl) {
    _record(name, DnsMessage::typePtr, ttl, _name(target));
    return *this;
}

DnsResponseBuilder& DnsResponseBuilder::srv(const QString& name, const QString& target, quint16 port, quint32 ttl) {
    QByteArray data;
    // SRV data starts with priority and weight, both zero here, before the port.
    _u16(data, 0);
    _u16(data, 0);
    _u16(data, port);
    data += _name(target);
    _record(name, DnsMessage::typeSrv, ttl, data, true);
    return *this;
}

DnsResponseBuilder& DnsResponseBuilder::txt(const QString& name, const QList<QByteArray>& texts, quint32 ttl) {
    QByteArray data;
    for (const QByteArray& text : texts) {
        data.append(char(text.size()));
        data.append(text);
    }
    _record(name, DnsMessage::typeTxt, ttl, data, true);
    return *this;
}

DnsResponseBuilder& DnsResponseBuilder::a(const QString& name, const QString& address, quint32 ttl, bool cacheFlush) {
    QByteArray data(4, '\0');
    qToBigEndian<quint32>(QHostAddress(address).toIPv4Address(), data.data());
    _record(name, DnsMessage::typeA, ttl, data, cacheFlush);
    return *this;
}

QByteArray DnsResponseBuilder::build() const {
    QByteArray out;
    _u16(out, 0);
    _u16(out, 0x8400);  // a response, authoritative
    _u16(out, 0);
    _u16(out, quint16(_count));
    _u16(out, 0);
    _u16(out, 0);
    return out + _records;
}
