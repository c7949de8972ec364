/*
 * Sends requests to the image service and turns the replies into futures. Uploads and reports pass
 * through _signedRequest, which resolves the address, signs the body and fills the headers; a
 * deletion builds its own request around the delete token. Both routes meet in _send, where a
 * shared flag lets either the reply or a timer settle the promise, and a predicate given by the
 * caller decides which statuses count as success. Ids are checked and signatures made before
 * _send, so a malformed id or a missing key fails without network traffic.
 */
#include "images/image_uploader.h"

#include "core/async/future_outcome.h"
#include "images/image_error.h"
#include "images/image_format_error.h"
#include "images/image_network_error.h"
#include "images/image_service_settings.h"
#include "images/request_signer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace {

// Errors of the link itself (connection, TLS, proxy), as opposed to errors Qt derives from an
// HTTP status it received.
bool isLinkError(QNetworkReply::NetworkError error) {
    // Qt numbers connection errors from 1 and proxy errors from 101, while errors about the
    // content start at ContentAccessDenied, 201. ConnectionRefusedError (1) is therefore a link
    // error; ContentNotFoundError (203), which Qt sets for a 404, is not.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Accepts 0x21 to 0x7E, so spaces, line breaks and the empty string fail. Text that passes loses
// nothing in toLatin1() and cannot begin a new header line.
bool isPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) return false;
    }
    return !text.isEmpty();
}

}  // namespace

ImageUploader::ImageUploader(QUrl base, QByteArray servicePublicKey, QNetworkAccessManager* client)
    : ImageUploader(std::move(base), std::move(servicePublicKey), client,
                    QByteArray(ImageServiceSettings::signingLabel)) {}

ImageUploader::ImageUploader(QUrl base, QByteArray servicePublicKey, QNetworkAccessManager* client,
                             QByteArray signingLabel)
    : _base(std::move(base)),
      _servicePublicKey(std::move(servicePublicKey)),
      _client(client),
      _signingLabel(std::move(signingLabel)),
      _clock([] { return QDateTime::currentSecsSinceEpoch(); }) {}

std::optional<ImageUploader> ImageUploader::fromEnvironment(QNetworkAccessManager* client) {
    const QUrl base(QString::fromLatin1(ImageServiceSettings::base));
    if (base.isEmpty() || !base.isValid()) return std::nullopt;
    const auto key = QByteArray::fromBase64Encoding(QByteArray(ImageServiceSettings::publicKeyBase64),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    // The key must decode to exactly 32 bytes, the length of an X25519 key; otherwise the caller
    // gets no uploader at all.
    if (!key || key.decoded.size() != 32) return std::nullopt;
    return ImageUploader(base, key.decoded, client);
}

// Compares against explicit ranges because QChar's own letter test also takes letters outside
// ASCII. "aB3xY9z" passes; "aB3/Y9z" fails on the slash, so an accepted id stays a single path
// segment.
bool ImageUploader::isImageId(const QString& text) {
    if (text.size() != 7) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))) return false;
    }
    return true;
}

QFuture<UploadedImage> ImageUploader::upload(const QByteArray& image, quint32 nodeNum,
                                             const QByteArray& privateKey) const {
    const std::optional<QNetworkRequest> request = _signedRequest(
        QStringLiteral("api/v1/upload"), QByteArrayLiteral("application/octet-stream"), image, nodeNum, privateKey);
    if (!request) return failedFuture<UploadedImage>(ImageError::noNodeKey());
    return _send(*request, QByteArrayLiteral("POST"), image, [](int status) { return status == 201; })
        .then([](const Response& response) {
            // A body that is not JSON gives a null document, which isObject() rejects too. An
            // exception thrown here becomes the failure of the returned future; a failure from
            // _send skips this step and reaches the caller unchanged.
            const QJsonDocument doc = QJsonDocument::fromJson(response.body);
            if (!doc.isObject())
                throw ImageFormatError(QStringLiteral("Непонятный ответ сервиса картинок: не объект JSON"));
            return UploadedImage::fromJson(doc.object());
        });
}

QFuture<void> ImageUploader::report(const QString& imageId, const QString& reason, quint32 nodeNum,
                                    const QByteArray& privateKey) const {
    // The id comes from a message text: it must not reach into the request path.
    if (!isImageId(imageId)) return failedFuture<void>(ImageError::badImageReference());
    QJsonObject object;
    object.insert(QLatin1String("reason"), reason);
    // Serialised once, because the signature covers these exact bytes: the same array has to be
    // signed and sent.
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const std::optional<QNetworkRequest> request =
        _signedRequest(QStringLiteral("api/v1/%1/report").arg(imageId), QByteArrayLiteral("application/json"), body,
                       nodeNum, privateKey);
    if (!request) return failedFuture<void>(ImageError::noNodeKey());
    return _send(*request, QByteArrayLiteral("POST"), body, [](int status) { return status == 200; })
        .then([](const Response&) {});
}

QFuture<void> ImageUploader::deleteImage(const QString& imageId, const QString& deleteToken) const {
    // Both come from stored settings: keep them out of the path and the header lines when damaged.
    if (!isImageId(imageId) || !isPrintableAscii(deleteToken))
        return failedFuture<void>(ImageError::badImageReference());
    QNetworkRequest request(_base.resolved(QUrl(QStringLiteral("api/v1/%1").arg(imageId))));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader(QByteArrayLiteral("X-Delete-Token"), deleteToken.toLatin1());
    return _send(request, QByteArrayLiteral("DELETE"), QByteArray(),
                 [](int status) { return status == 200 || status == 404; })
        .then([](const Response&) {});
}

std::optional<QNetworkRequest> ImageUploader::_signedRequest(const QString& path, const QByteArray& contentType,
                                                             const QByteArray& body, quint32 nodeNum,
                                                             const QByteArray& privateKey) const {
    const RequestSigner signer(_servicePublicKey, _signingLabel);
    // A clock set to an empty function falls back to the system time. When the signer gives no
    // headers, both callers report a missing node key.
    const std::optional<RequestSigner::Headers> headers =
        signer.sign(nodeNum, privateKey, body, _clock ? _clock() : QDateTime::currentSecsSinceEpoch());
    if (!headers) return std::nullopt;
    // resolved() replaces whatever follows the last slash of the base path: "/img/" leads to
    // "/img/api/v1/upload", while "/img" would lead to "/api/v1/upload".
    QNetworkRequest request(_base.resolved(QUrl(path)));
    // A redirect would carry the signed request elsewhere: it is answered like any other refusal.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader(QByteArrayLiteral("X-Node"), headers->node);
    request.setRawHeader(QByteArrayLiteral("X-Ts"), headers->ts);
    request.setRawHeader(QByteArrayLiteral("X-Sha256"), headers->sha256);
    request.setRawHeader(QByteArrayLiteral("X-Sig"), headers->sig);
    return request;
}

QFuture<ImageUploader::Response> ImageUploader::_send(const QNetworkRequest& request, const QByteArray& method,
                                                      const QByteArray& body, std::function<bool(int)> accepted) const {
    auto promise = std::make_shared<QPromise<Response>>();
    QFuture<Response> future = promise->future();
    promise->start();

    // Any method other than "DELETE" is sent as a POST, and the body is used only there.
    QNetworkReply* reply = method == "DELETE" ? _client->deleteResource(request) : _client->post(request, body);
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    // Whichever comes first, the answer or the time limit, settles the call.
    auto settled = std::make_shared<bool>(false);

    // The outcome is set before abort(), because abort() emits finished() straight away. In the
    // reverse order the finished handler would settle the call first, as a cancelled request
    // instead of a time-out.
    QObject::connect(limit, &QTimer::timeout, reply, [promise, settled, reply] {
        if (*settled) return;
        *settled = true;
        promise->setException(ImageError::timedOut());
        promise->finish();
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [promise, settled, reply, limit, accepted] {
        // Comes before the check of the flag so that the reply, and the timer it owns, are
        // released after a time-out as well.
        reply->deleteLater();
        if (*settled) return;
        *settled = true;
        limit->stop();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A status can be present although the transfer broke off midway, so link errors are
        // tested too. An HTTP error such as 404 also sets reply->error(), but it goes on to the
        // predicate, which lets a deletion accept it.
        if (!status.isValid() || isLinkError(reply->error())) {
            promise->setException(ImageNetworkError(reply->error(), reply->errorString()));
        } else {
            Response response{status.toInt(), reply->readAll()};
            if (accepted(response.status))
                promise->addResult(std::move(response));
            else
                promise->setException(ImageError::fromResponse(response.status, response.body));
        }
        promise->finish();
    });
    limit->start(_requestLimit);
    return future;
}
