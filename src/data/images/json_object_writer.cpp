/*
 * Builds a JSON object as UTF-8 text, member by member in the order of the calls. Members gather
 * without braces, which toJson() puts around a copy, so adding can go on afterwards.
 */
#include "data/images/json_object_writer.h"

JsonObjectWriter& JsonObjectWriter::add(const QString& key, const QString& text) {
    _key(key);
    _members += quote(text);
    return *this;
}

// The value goes in unchecked, so it must already be valid JSON. A repeated key is written again,
// not replaced.
JsonObjectWriter& JsonObjectWriter::addRaw(const QString& key, const QByteArray& json) {
    _key(key);
    _members += json;
    return *this;
}

QByteArray JsonObjectWriter::toJson() const { return '{' + _members + '}'; }

void JsonObjectWriter::_key(const QString& key) {
    if (!_members.isEmpty()) _members += ',';
    _members += quote(key);
    _members += ':';
}

QByteArray JsonObjectWriter::quote(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
                else
                    out += c;
        }
    }
    out += '"';
    return out;
}
