#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

// The node keys (X25519, 32 bytes) as the settings edit them: standard Base64 with its trailing
// "=", 44 characters; the empty text stands for no key.
class SecurityKey {
public:
    SecurityKey() = delete;

    static constexpr int size = 32;

    // The 32 bytes of a key text; none for text that is not strict standard Base64 (every
    // character of the alphabet, correct padding) or that does not decode to exactly 32 bytes.
    static std::optional<QByteArray> decode(const QString& text);
    // The empty text for no bytes, else standard Base64 with trailing "=".
    static QString encode(const QByteArray& bytes);
    // True for the empty text and for text that decode() accepts.
    static bool isValid(const QString& text);
    // The X25519 public key of a private key; none unless exactly 32 bytes are given.
    [[nodiscard]] static QFuture<std::optional<QByteArray>> publicFor(const QByteArray& privateKey);
    // The same, at once.
    static std::optional<QByteArray> publicKeyOf(const QByteArray& privateKey);
    // A new private key: 32 bytes from the system's secure random source, clamped for X25519
    // (byte 0 &= 0xF8; byte 31 &= 0x7F, |= 0x40). Throws std::runtime_error when the random
    // source fails.
    static QByteArray generatePrivate();
};
