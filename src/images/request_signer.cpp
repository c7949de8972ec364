/*
 * Each signature ties the node id, the time and the body's digest to the derived key. The key and
 * the digest are both obtained before the headers are built, so a caller gets all four values or
 * none.
 */
#include "images/request_signer.h"

#include "images/image_crypto.h"

RequestSigner::RequestSigner(QByteArray servicePublicKey, QByteArray label)
    : _servicePublicKey(std::move(servicePublicKey)), _label(std::move(label)) {}

std::optional<QByteArray> RequestSigner::signingKey(const QByteArray& privateKey) const {
    const std::optional<QByteArray> secret = ImageCrypto::x25519SharedSecret(privateKey, _servicePublicKey);
    if (!secret) return std::nullopt;
    return ImageCrypto::hkdfSha256(*secret, QByteArray(), _label, 32);
}

std::optional<RequestSigner::Headers> RequestSigner::sign(quint32 nodeNum, const QByteArray& privateKey,
                                                          const QByteArray& body, qint64 epochSeconds) const {
    const std::optional<QByteArray> key = signingKey(privateKey);
    const std::optional<QByteArray> digest = ImageCrypto::sha256(body);
    if (!key || !digest) return std::nullopt;
    Headers headers;
    headers.node = nodeIdText(nodeNum);
    headers.ts = QByteArray::number(epochSeconds);
    headers.sha256 = digest->toHex();
    // The MAC covers the same bytes that are returned as header values, so changing the text form
    // or order of one changes the signature too.
    const QByteArray text = "v1\n" + headers.node + '\n' + headers.ts + '\n' + headers.sha256;
    const std::optional<QByteArray> mac = ImageCrypto::hmacSha256(*key, text);
    if (!mac) return std::nullopt;
    headers.sig = mac->toHex();
    return headers;
}

QByteArray RequestSigner::nodeIdText(quint32 nodeNum) {
    // Padding keeps the length fixed: 0xabc gives "!00000abc".
    return '!' + QByteArray::number(nodeNum, 16).rightJustified(8, '0');
}
