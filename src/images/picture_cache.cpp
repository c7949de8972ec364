#include "images/picture_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

PictureCache::PictureCache(QObject* parent) : QObject(parent) { _pictures.setMaxCost(defaultCacheKb); }

PictureCache::~PictureCache() = default;

PictureCache& PictureCache::shared() {
    static PictureCache* cache = new PictureCache;
    return *cache;
}

QNetworkAccessManager& PictureCache::_network() {
    if (!_manager) {
        _manager = new QNetworkAccessManager(this);
        _manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *_manager;
}

QString PictureCache::_key(const QUrl& address, int width) {
    return QString::number(width) + QLatin1Char(' ') + address.toString(QUrl::FullyEncoded);
}

bool PictureCache::contains(const QUrl& address, int width) const { return _pictures.contains(_key(address, width)); }

void PictureCache::evict(const QUrl& address) {
    _pictures.remove(_key(address, 0));
    _pictures.remove(_key(address, thumbnailWidth));
    const QString download = address.toString(QUrl::FullyEncoded);
    if (_waiting.contains(download)) _stale.insert(download);
}

QImage PictureCache::decode(const QByteArray& bytes, int width, int allocationLimitMb, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMb);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(allocationLimitMb) * 1024 * 1024) {
        if (error) *error = QStringLiteral("Картинка слишком большая");
        return {};
    }
    if (width > 0 && size.isValid() && size.width() > width)
        reader.setScaledSize(QSize(width, std::max(1, int(qint64(size.height()) * width / size.width()))));
    QImage picture = reader.read();
    if (picture.isNull() && error) *error = reader.errorString();
    return picture;
}

void PictureCache::fetch(const QUrl& address, int width, QObject* context, Done done) {
    const QString key = _key(address, width);
    if (const QImage* kept = _pictures.object(key)) {
        // Answered later all the same, so callers see one order of events.
        QImage picture = *kept;
        QPointer<QObject> guard(context);
        const bool hasContext = context != nullptr;
        QTimer::singleShot(0, this, [guard, hasContext, picture, done = std::move(done)] {
            if (!hasContext || guard) done(picture, {});
        });
        return;
    }
    const QString download = address.toString(QUrl::FullyEncoded);
    const bool running = _waiting.contains(download);
    _waiting[download].append({width, QPointer<QObject>(context), context != nullptr, std::move(done)});
    if (running) return;

    const QUrl from = _resolver ? _resolver(address) : address;
    if (!from.isValid() || (from.scheme() != QLatin1String("https") && from.scheme() != QLatin1String("http"))) {
        QTimer::singleShot(0, this, [this, download] {
            const QList<Waiter> waiters = _waiting.take(download);
            for (const Waiter& waiter : waiters)
                if (!waiter.hasContext || waiter.context) waiter.done({}, QStringLiteral("Неверный адрес картинки"));
        });
        return;
    }
    QNetworkRequest request(from);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = _network().get(request);
    ++_downloads;
    const qint64 limit = _downloadLimit;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        if (received > limit || total > limit) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, download] { _finished(reply, download); });
}

void PictureCache::_finished(QNetworkReply* reply, const QString& download) {
    reply->deleteLater();
    const QList<Waiter> waiters = _waiting.take(download);
    const bool keep = !_stale.remove(download);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString failure;
    QByteArray bytes;
    if (reply->error() == QNetworkReply::OperationCanceledError)
        failure = QStringLiteral("Картинка слишком большая");
    else if (reply->error() != QNetworkReply::NoError)
        failure = reply->errorString();
    else if (status >= 400)
        failure = QStringLiteral("HTTP %1").arg(status);
    else
        bytes = reply->readAll();
    if (failure.isEmpty() && bytes.size() > _downloadLimit) {
        failure = QStringLiteral("Картинка слишком большая");
        bytes.clear();
    }

    QHash<int, QImage> decoded;
    QHash<int, QString> errors;
    for (const Waiter& waiter : waiters) {
        if (!failure.isEmpty() || decoded.contains(waiter.width) || errors.contains(waiter.width)) continue;
        QString error;
        const QImage picture = decode(bytes, waiter.width, _allocationLimitMb, &error);
        if (picture.isNull()) {
            errors.insert(waiter.width, error);
            continue;
        }
        decoded.insert(waiter.width, picture);
        if (!keep) continue;
        const qint64 kb = std::max<qint64>(1, picture.sizeInBytes() / 1024);
        _pictures.insert(_key(QUrl(download), waiter.width), new QImage(picture),
                         kb > _pictures.maxCost() ? _pictures.maxCost() : kb);
    }
    for (const Waiter& waiter : waiters) {
        if (waiter.hasContext && !waiter.context) continue;
        if (!failure.isEmpty())
            waiter.done({}, failure);
        else if (decoded.contains(waiter.width))
            waiter.done(decoded.value(waiter.width), {});
        else
            waiter.done({}, errors.value(waiter.width));
    }
}
