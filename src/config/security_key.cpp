/*
 * Converts node keys between raw bytes and their Base64 text, and creates and derives X25519 keys
 * through OpenSSL. Malformed input or a failed derivation gives an empty optional, while a failing
 * random source throws.
 */
#include "config/security_key.h"

#include "core/async/future_outcome.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

std::optional<QByteArray> SecurityKey::decode(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QByteArray latin = text.toLatin1();
    // Characters that Latin-1 cannot hold are lost in the conversion, so the text must survive the
    // way back unchanged.
    if (QString::fromLatin1(latin) != text) return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    // The strict decoder still accepts a missing padding; a key text has it.
    if (latin.size() % 4 != 0) return std::nullopt;
    // 32 bytes make 44 characters: ten full groups of three bytes, then two bytes written as three
    // characters and one "=".
    if (result.decoded.size() != size) return std::nullopt;
    // Only the canonical text of the bytes is a key text (no stray bits in the last character).
    if (result.decoded.toBase64() != latin) return std::nullopt;
    return result.decoded;
}

QString SecurityKey::encode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    return QString::fromLatin1(bytes.toBase64());
}

bool SecurityKey::isValid(const QString& text) { return text.isEmpty() || decode(text).has_value(); }

std::optional<QByteArray> SecurityKey::publicKeyOf(const QByteArray& privateKey) {
    if (privateKey.size() != size) return std::nullopt;
    // The smart pointer frees the OpenSSL key on every return below.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr,
                                     reinterpret_cast<const unsigned char*>(privateKey.constData()), size),
        &EVP_PKEY_free);
    if (!key) return std::nullopt;
    QByteArray publicKey(size, Qt::Uninitialized);
    // Passed in as the buffer's capacity and set by OpenSSL to the number of bytes written.
    size_t length = size_t(size);
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length) != 1 ||
        length != size_t(size)) {
        return std::nullopt;
    }
    return publicKey;
}

QFuture<std::optional<QByteArray>> SecurityKey::publicFor(const QByteArray& privateKey) {
    return readyFuture(publicKeyOf(privateKey));
}

QByteArray SecurityKey::generatePrivate() {
    QByteArray key(size, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), size) != 1)
        throw std::runtime_error("Не удалось получить случайные байты для ключа");
    // Clears the low three bits, so 0xFF becomes 0xF8.
    key[0] = char(quint8(key[0]) & 0xF8);
    // Clears the top bit and sets the next one, which keeps the last byte within 0x40 to 0x7F:
    // 0x00 becomes 0x40 and 0xFF becomes 0x7F.
    key[31] = char((quint8(key[31]) & 0x7F) | 0x40);
    return key;
}
