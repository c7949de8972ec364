/*
 * Serves network pictures to Qt Quick asynchronously: a request makes a response, posts the work
 * to the picture cache's thread, and the answer fills a block shared by both and signals the
 * response. Response and answer each hold a shared_ptr to that block, so it outlives whichever
 * ends first. The response's destructor clears the pointer back to itself under the lock, so a
 * late answer finds null and signals nothing.
 */
#include "chat/ui/net_image_provider.h"

#include "images/picture_cache.h"

#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickTextureFactory>
#include <QRecursiveMutex>

#include <memory>

namespace {

// What the response and the cache's answer share: the response may be deleted on the loader's
// thread while the cache answers on the main thread.
struct NetImageShared {
    // Recursive because `finished` is emitted with the lock held: a slot called directly from it
    // may ask for the texture factory or delete the response, which locks again on the same
    // thread.
    QRecursiveMutex lock;
    QQuickImageResponse* response = nullptr;
    QImage picture;
    QString error;
};

class NetImageResponse : public QQuickImageResponse {
public:
    explicit NetImageResponse(std::shared_ptr<NetImageShared> shared) : _shared(std::move(shared)) {
        // Needs no lock: the fetch is posted only after construction, so no other thread has the
        // block yet.
        _shared->response = this;
    }
    ~NetImageResponse() override {
        QMutexLocker hold(&_shared->lock);
        _shared->response = nullptr;
    }
    QQuickTextureFactory* textureFactory() const override {
        QMutexLocker hold(&_shared->lock);
        return QQuickTextureFactory::textureFactoryForImage(_shared->picture);
    }
    QString errorString() const override {
        QMutexLocker hold(&_shared->lock);
        return _shared->error;
    }

private:
    std::shared_ptr<NetImageShared> _shared;
};

}  // namespace

QImage NetImageProvider::unavailableMarker() {
    QImage marker(1, 1, QImage::Format_ARGB32_Premultiplied);
    marker.fill(Qt::transparent);
    return marker;
}

QString NetImageProvider::thumbnailSource(const QUrl& address) {
    // Encoding the whole address encodes its slashes too, so the first slash of the id still ends
    // the kind. An address holding %20 goes in as %2520, and `fetch` undoes that one level.
    return QStringLiteral("image://net/thumb/") +
           QString::fromLatin1(QUrl::toPercentEncoding(address.toString(QUrl::FullyEncoded)));
}

QString NetImageProvider::fullSource(const QUrl& address) {
    return QStringLiteral("image://net/full/") +
           QString::fromLatin1(QUrl::toPercentEncoding(address.toString(QUrl::FullyEncoded)));
}

QImage NetImageProvider::thumbnail(const QImage& decoded) {
    if (decoded.isNull()) return {};
    // Cover the 4:3 box: the middle of the picture, the excess cut away.
    const QSize box(720, 540);
    // A 720 × 405 picture grows to 960 × 540 to cover the box; the crop then starts at x = (960 -
    // 720) / 2 = 120, y = 0. The radius below comes to 12 * 720 / 240 = 36.
    const QImage scaled = decoded.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect middle((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2, box.width(),
                       box.height());
    QImage out(box, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    const double radius = 12.0 * box.width() / 240.0;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(box)), radius, radius);
    painter.setClipPath(rounded);
    painter.drawImage(QPoint(0, 0), scaled, middle);
    // Ended by hand so that nothing still paints on `out` when it is returned.
    painter.end();
    return out;
}

void NetImageProvider::fetch(const QString& id, std::function<void(const QImage&, const QString&)> done) {
    // Without a slash this is -1 and `kind` becomes the whole id; the check below refuses such an
    // id.
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString kind = id.left(slash);
    const QUrl address(QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1()), QUrl::StrictMode);
    const bool thumb = kind == QLatin1String("thumb");
    PictureCache* cache = &PictureCache::shared();
    if (slash < 0 || (!thumb && kind != QLatin1String("full")) || !address.isValid()) {
        // The refusal is queued as well, so `done` runs on the cache's thread here too, not on the
        // caller's stack.
        QMetaObject::invokeMethod(
            cache, [done = std::move(done)] { done({}, QStringLiteral("Неверный адрес картинки")); },
            Qt::QueuedConnection);
        return;
    }
    // The cache answers on its own (the main) thread.
    QMetaObject::invokeMethod(
        cache,
        [cache, address, thumb, done = std::move(done)] {
            cache->fetch(address, thumb ? PictureCache::thumbnailWidth : 0, nullptr,
                         [thumb, done](const QImage& picture, const QString& error) {
                             const QImage shown = thumb ? thumbnail(picture) : picture;
                             done(shown, shown.isNull()
                                             ? (error.isEmpty() ? QStringLiteral("Картинка недоступна") : error)
                                             : QString());
                         });
        },
        Qt::QueuedConnection);
}

QQuickImageResponse* NetImageProvider::requestImageResponse(const QString& id, const QSize&) {
    auto shared = std::make_shared<NetImageShared>();
    auto* response = new NetImageResponse(shared);
    fetch(id, [shared](const QImage& picture, const QString& error) {
        QMutexLocker hold(&shared->lock);
        // A picture that cannot be had comes as the blank marker picture, not as an error: the
        // page shows its own text and the log stays free of one warning per failed picture.
        shared->picture = picture.isNull() ? unavailableMarker() : picture;
        (void)error;
        // Comes last, as the receiver may take the picture at once.
        if (shared->response) emit shared->response->finished();
    });
    return response;
}
