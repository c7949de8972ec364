// Signs image service requests as coming from the own radio node.
//
// The signing key is derived anew for every request: the X25519 shared secret of the node's private
// key and the service's public key, stretched with HKDF-SHA-256 (empty salt, the shared label as
// info) to 32 bytes. The signature is the HMAC-SHA-256 under that key of
// "v1" LF node LF seconds LF sha256-of-body, so the service can check it with the node's public key.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

class RequestSigner {
public:
    // The four header values of one signed request.
    struct Headers {
        QByteArray node;    // "X-Node": "!" and 8 lower-case hexadecimal digits
        QByteArray ts;      // "X-Ts": whole seconds since the Unix epoch
        QByteArray sha256;  // "X-Sha256": 64 lower-case hexadecimal digits of the body's digest
        QByteArray sig;     // "X-Sig": 64 lower-case hexadecimal digits of the HMAC
    };

    RequestSigner(QByteArray servicePublicKey, QByteArray label);

    // The headers for `body` sent by node `nodeNum` at `epochSeconds`; none when the private key is
    // not 32 bytes long or no key can be agreed with the service's public key.
    std::optional<Headers> sign(quint32 nodeNum, const QByteArray& privateKey, const QByteArray& body,
                                qint64 epochSeconds) const;

    // The signing key for one node's private key; none as for `sign`.
    std::optional<QByteArray> signingKey(const QByteArray& privateKey) const;

    // The node id text: "!" followed by the number as 8 lower-case hexadecimal digits.
    static QByteArray nodeIdText(quint32 nodeNum);

private:
    QByteArray _servicePublicKey;
    QByteArray _label;
};
