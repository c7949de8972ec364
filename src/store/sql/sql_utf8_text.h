#pragma once

#include <QByteArray>
#include <QMetaType>

#include <optional>
#include <string>

// Text bound as the UTF-8 bytes it arrived in, without a QString in between (a received text is
// read from UTF-8 and written back to UTF-8 for SQLite otherwise). Only bytes that Qt reads and
// writes back unchanged are taken, so that the stored text is the one binding their QString stores.
class SqlUtf8Text {
public:
    SqlUtf8Text() = default;

    // `bytes` as text, or nullopt where Qt's reading could change them: a malformed or overlong
    // sequence, a surrogate, a code point beyond U+10FFFF, a byte order mark or a non-character.
    static std::optional<SqlUtf8Text> of(const std::string& bytes);

    const QByteArray& bytes() const { return _bytes; }

private:
    explicit SqlUtf8Text(QByteArray bytes) : _bytes(std::move(bytes)) {}

    QByteArray _bytes;
};

Q_DECLARE_TYPEINFO(SqlUtf8Text, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(SqlUtf8Text)
