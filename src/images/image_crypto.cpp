/*
 * Wraps OpenSSL calls so that they take and return QByteArray and report a failure as nullopt. The
 * X25519 functions build their keys through privateKeyOf, which checks the length first; the KDF
 * and MAC functions fetch an algorithm, make a context from it and run it with a parameter list.
 * Smart pointers own the OpenSSL objects, so an early return needs no clean-up. No mutable state
 * outlives a call, so calls do not depend on one another.
 */
#include "images/image_crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

namespace ImageCrypto {
namespace {

// unique_ptr skips its deleter for a null pointer, so an object that OpenSSL could not create
// needs no special case.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};
struct MacFree {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};

using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The pointer is valid only while `data` lives and is not modified.
const unsigned char* bytes(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }

// The non-const data() detaches a shared QByteArray first, so writes through this pointer do not
// reach other copies of it.
unsigned char* bytes(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }

// An empty result stands for a wrong length as well as for a refusal by OpenSSL, so callers need a
// single test.
Pkey privateKeyOf(const QByteArray& raw) {
    if (raw.size() != x25519KeySize) return {};
    return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(raw), size_t(raw.size())));
}

}  // namespace

std::optional<QByteArray> x25519PublicKey(const QByteArray& privateKey) {
    const Pkey key = privateKeyOf(privateKey);
    if (!key) return std::nullopt;
    QByteArray out(x25519KeySize, '\0');
    // Goes in as the size of the buffer and comes back as the number of bytes written, which must
    // be the full 32.
    size_t length = size_t(out.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), bytes(out), &length) != 1 || length != size_t(x25519KeySize))
        return std::nullopt;
    return out;
}

std::optional<QByteArray> x25519SharedSecret(const QByteArray& privateKey, const QByteArray& peerPublicKey) {
    const Pkey own = privateKeyOf(privateKey);
    if (!own || peerPublicKey.size() != x25519KeySize) return std::nullopt;
    const Pkey peer(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(peerPublicKey), size_t(peerPublicKey.size())));
    if (!peer) return std::nullopt;
    const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    // The order matters: derivation has to be initialised before the peer key is set, and both
    // must be done before EVP_PKEY_derive. The || chain stops at the first step that fails.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1)
        return std::nullopt;
    QByteArray out(x25519KeySize, '\0');
    size_t length = size_t(out.size());
    // OpenSSL refuses the all-zero result of a small-order peer key here.
    if (EVP_PKEY_derive(ctx.get(), bytes(out), &length) != 1 || length != size_t(x25519KeySize)) return std::nullopt;
    return out;
}

std::optional<QByteArray> hkdfSha256(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info,
                                     int length) {
    // Stops zero and negative lengths before they are used as a buffer size. A length over 255 ×
    // 32 = 8160 passes here and is refused by EVP_KDF_derive.
    if (length <= 0) return std::nullopt;
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
    if (!kdf) return std::nullopt;
    const std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx) return std::nullopt;
    // The parameters point into copies that live until the derivation is done.
    QByteArray key = inputKey, saltCopy = salt, infoCopy = info;
    char digest[] = "SHA256";
    // Room for the largest case: digest, key, salt, info and the end marker.
    OSSL_PARAM params[5];
    int n = 0;
    // Size 0 lets OpenSSL take the length from the terminating zero of the string.
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, key.data(), size_t(key.size()));
    // Empty values are left out and the later ones move up: with no salt but some info, info takes
    // slot 2 and the end marker slot 3.
    if (!saltCopy.isEmpty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size()));
    if (!infoCopy.isEmpty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), size_t(infoCopy.size()));
    // OpenSSL reads the list up to this marker. No mode is set, so HKDF does both of its steps,
    // extract and expand.
    params[n] = OSSL_PARAM_construct_end();
    QByteArray out(length, '\0');
    if (EVP_KDF_derive(ctx.get(), bytes(out), size_t(out.size()), params) != 1) return std::nullopt;
    return out;
}

std::optional<QByteArray> hmacSha256(const QByteArray& key, const QByteArray& data) {
    const std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr));
    // A failed fetch leaves ctx empty too, so the one test of ctx below covers both.
    const std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    QByteArray out(32, '\0');
    size_t length = 0;
    // An empty key is a valid HMAC key; OpenSSL wants a non-null pointer for it.
    static const unsigned char emptyKey[1] = {0};
    // The size passed to EVP_MAC_init is still 0 for an empty key, so the byte in emptyKey does
    // not become part of it.
    const unsigned char* keyBytes = key.isEmpty() ? emptyKey : bytes(key);
    // Evaluated left to right, so the context is tested before its first use, and update and final
    // run only after the step before them succeeded.
    if (!ctx || EVP_MAC_init(ctx.get(), keyBytes, size_t(key.size()), params) != 1 ||
        EVP_MAC_update(ctx.get(), bytes(data), size_t(data.size())) != 1 ||
        EVP_MAC_final(ctx.get(), bytes(out), &length, size_t(out.size())) != 1 || length != 32)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> sha256(const QByteArray& data) {
    QByteArray out(32, '\0');
    // EVP_Digest reports the length through an unsigned int, unlike the size_t of the MAC call.
    unsigned int length = 0;
    // The one-shot call manages its own context, so nothing has to be freed here.
    if (EVP_Digest(data.constData(), size_t(data.size()), bytes(out), &length, EVP_sha256(), nullptr) != 1 ||
        length != 32)
        return std::nullopt;
    return out;
}

}  // namespace ImageCrypto
