// Client of the image service: uploads a picture, reports someone else's picture and deletes one of
// the user's own uploads. Uploads and reports are signed as coming from the own radio node
// (RequestSigner); a deletion proves itself with the upload's delete token.
//
// Every call answers through a QFuture that fails with ImageError (the service refused, or no
// answer within the request limit), ImageFormatError (a success answer that cannot be read) or
// ImageNetworkError (no HTTP answer at all). The HTTP client is shared and never closed here.
#pragma once

#include "images/uploaded_image.h"

#include <QByteArray>
#include <QFuture>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

class ImageUploader {
public:
    // Whole seconds since the Unix epoch, as sent in "X-Ts".
    using Clock = std::function<qint64()>;

    static constexpr std::chrono::milliseconds defaultRequestLimit{90'000};

    // An uploader for the service at `base` (ending in "/") with the service's X25519 public key,
    // signing with this build's key-derivation label.
    ImageUploader(QUrl base, QByteArray servicePublicKey, QNetworkAccessManager* client);
    // The same with another label (the label must match the service's).
    ImageUploader(QUrl base, QByteArray servicePublicKey, QNetworkAccessManager* client, QByteArray signingLabel);

    // The uploader of the image service this build is configured for; none when it has none.
    static std::optional<ImageUploader> fromEnvironment(QNetworkAccessManager* client);

    const QUrl& base() const { return _base; }
    const QByteArray& servicePublicKey() const { return _servicePublicKey; }
    QNetworkAccessManager* client() const { return _client; }

    // Time allowed for each request, from sending to the complete answer.
    void setRequestLimit(std::chrono::milliseconds limit) { _requestLimit = limit; }
    void setClock(Clock clock) { _clock = std::move(clock); }

    // POST api/v1/upload with the picture bytes; succeeds on 201 with the new upload's record.
    [[nodiscard]] QFuture<UploadedImage> upload(const QByteArray& image, quint32 nodeNum,
                                                const QByteArray& privateKey) const;
    // POST api/v1/<id>/report with {"reason": reason}; succeeds on 200.
    [[nodiscard]] QFuture<void> report(const QString& imageId, const QString& reason, quint32 nodeNum,
                                       const QByteArray& privateKey) const;
    // DELETE api/v1/<id> with the delete token; succeeds on 200 and on 404 (already gone).
    [[nodiscard]] QFuture<void> deleteImage(const QString& imageId, const QString& deleteToken) const;

    // An image id of the service: exactly seven ASCII letters or digits.
    static bool isImageId(const QString& text);

private:
    struct Response {
        int status = 0;
        QByteArray body;
    };

    std::optional<QNetworkRequest> _signedRequest(const QString& path, const QByteArray& contentType,
                                                  const QByteArray& body, quint32 nodeNum,
                                                  const QByteArray& privateKey) const;
    [[nodiscard]] QFuture<Response> _send(const QNetworkRequest& request, const QByteArray& method,
                                          const QByteArray& body, std::function<bool(int)> accepted) const;

    QUrl _base;
    QByteArray _servicePublicKey;
    QNetworkAccessManager* _client;
    QByteArray _signingLabel;
    std::chrono::milliseconds _requestLimit = defaultRequestLimit;
    Clock _clock;
};
