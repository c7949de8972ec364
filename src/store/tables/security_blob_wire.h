#pragma once

#include <QByteArray>

#include <optional>

// Edits the stored security section ("config.security": a serialized Config whose member 8 is
// the SecurityConfig) at the wire level, so that the radio's private key (SecurityConfig
// field 2) can be kept out of the database file.
class SecurityBlobWire {
public:
    SecurityBlobWire() = delete;

    struct Split {
        QByteArray blob;                  // the section without its private key
        std::optional<QByteArray> key;    // the key taken out; none when there was no non-empty key
    };

    // Takes every private-key field out of the security member. Bytes that do not parse, and
    // sections whose private key is missing or empty, come back unchanged with no key.
    static Split strip(const QByteArray& section);
    // Puts the key back into the (last) security member, before its first field with a higher
    // tag, so that stripping and merging give back the original bytes. A section that does not
    // parse, has no security member or already holds a private key comes back unchanged.
    static QByteArray merge(const QByteArray& section, const QByteArray& key);
};
