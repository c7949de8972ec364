#pragma once

#include <QByteArray>

#include <optional>

// Takes the radio's private key out of the stored security section ("config.security": a
// serialized Config whose security member holds the key) and puts it back, so that the key is
// kept out of the database file. The section is read as the protocol message, so fields this
// program does not know (of any wire form) never hide the key from the edit.
class SecurityBlobWire {
public:
    SecurityBlobWire() = delete;

    struct Split {
        QByteArray blob;                // the section without its private key
        std::optional<QByteArray> key;  // the key taken out; none when there was no non-empty key
    };

    // Clears the private key of the security member. A section without a non-empty key comes back
    // unchanged with no key. A section that does not parse throws InvalidDataError: it must not be
    // stored, since nothing can tell whether it holds a key.
    static Split strip(const QByteArray& section);
    // Puts the key into the security member. A section that does not parse, has no security member
    // or already holds a private key comes back unchanged.
    static QByteArray merge(const QByteArray& section, const QByteArray& key);
};
