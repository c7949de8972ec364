/*
 * Downloads pictures, decodes them off the calling thread and keeps the results by address and
 * width. fetch answers from the cache or adds a waiter under the address; the first waiter starts
 * the download and later ones join it, whatever width they want. _finished sorts failures from
 * usable bytes, _decode produces the wanted widths and answers the waiters, and _answer reports a
 * failed download to them. An address evicted on the way is marked in _stale, so its waiters are
 * still served but the result is not kept.
 */
#include "images/picture_cache.h"

#include "core/async/future_outcome.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace {

// Name of the reply property that carries the reason for an abort made here from the point of
// stopping to _finished.
const char* const failureProperty = "tarvoltFailure";

// What the network layer reads ahead of the body taken so far.
constexpr qint64 readBufferBytes = 256 * 1024;

// The decodings of one download by width, or why each failed.
struct Decoded {
    QHash<int, QImage> pictures;
    QHash<int, QString> errors;
};

}  // namespace

PictureCache::PictureCache(QObject* parent) : QObject(parent) { _pictures.setMaxCost(defaultCacheKb); }

PictureCache::~PictureCache() = default;

// Created on first use and never deleted, so no destructor runs among the static ones at program
// exit. As a QObject it belongs to the thread that made the first call.
PictureCache& PictureCache::shared() {
    static PictureCache* cache = new PictureCache;
    return *cache;
}

QNetworkAccessManager& PictureCache::_network() {
    if (!_manager) {
        _manager = new QNetworkAccessManager(this);
        // Follows redirects, but not from https to http.
        _manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *_manager;
}

// The width comes first and a space ends it; a fully encoded address contains no space, so the two
// parts cannot run together. Each width of a picture is an entry of its own.
QString PictureCache::_key(const QUrl& address, int width) {
    return QString::number(width) + QLatin1Char(' ') + address.toString(QUrl::FullyEncoded);
}

bool PictureCache::contains(const QUrl& address, int width) const { return _pictures.contains(_key(address, width)); }

void PictureCache::evict(const QUrl& address) {
    _pictures.remove(_key(address, 0));
    _pictures.remove(_key(address, thumbnailWidth));
    const QString download = address.toString(QUrl::FullyEncoded);
    // A running download cannot be taken out of the cache yet, so it is marked instead and _decode
    // leaves its pictures out.
    if (_waiting.contains(download)) _stale.insert(download);
}

QImage PictureCache::decode(const QByteArray& bytes, int width, int allocationLimitMb, QString* error) {
    Limits limits;
    limits.allocationLimitMb = allocationLimitMb;
    return decode(bytes, width, limits, error);
}

// Works on its arguments alone and touches no member, which lets _decode call it on a worker
// thread. Checks run from cheap to costly: the format, the size from the header, and only then the
// pixels.
QImage PictureCache::decode(const QByteArray& bytes, int width, const Limits& limits, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(limits.allocationLimitMb);
    reader.setAutoTransform(true);
    // The format is told by the content; only the picture formats of links are decoded.
    static const QList<QByteArray> allowed{"png", "jpeg", "jpg", "gif", "webp"};
    if (!allowed.contains(reader.format().toLower())) {
        if (error) *error = QStringLiteral("Это не картинка PNG, JPEG, GIF или WebP");
        return {};
    }
    const QSize size = reader.size();
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    const qint64 maxPixels = width > 0 ? limits.maxThumbnailPixels : limits.maxPixels;
    // Four bytes are reckoned per pixel. With a limit of 64 MB, 4096 x 4096 needs exactly
    // 67,108,864 bytes and passes, while 4097 x 4096 is refused. The 64-bit products matter:
    // 50,000 x 50,000 pixels would overflow an int. A picture whose header gives no size is
    // refused as well.
    if (!size.isValid() || pixels > maxPixels || pixels * 4 > qint64(limits.allocationLimitMb) * 1024 * 1024) {
        if (error) *error = size.isValid() ? QStringLiteral("Картинка слишком большая") : reader.errorString();
        return {};
    }
    // Only shrinks, keeping the proportions: 4000 x 3000 at width 320 becomes 320 x 240. For 10000
    // x 10 the height works out as 0 and is raised to 1, since an empty size would not be a usable
    // target.
    if (width > 0 && size.width() > width)
        reader.setScaledSize(QSize(width, std::max(1, int(qint64(size.height()) * width / size.width()))));
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (error) *error = reader.errorString();
        return picture;
    }
    // The size told by the header is not always the size of the frame (a GIF's screen can be
    // smaller than its first image), so the decoded picture is measured as well.
    if (qint64(picture.width()) * picture.height() > maxPixels) {
        if (error) *error = QStringLiteral("Картинка слишком большая");
        return {};
    }
    return picture;
}

void PictureCache::fetch(const QUrl& address, int width, QObject* context, Done done) {
    const QString key = _key(address, width);
    if (const QImage* kept = _pictures.object(key)) {
        // Answered later all the same, so callers see one order of events.
        QImage picture = *kept;
        QPointer<QObject> guard(context);
        // A guard that is null may mean a destroyed context or that none was given; this flag
        // tells them apart, so calls without a context are still answered.
        const bool hasContext = context != nullptr;
        QTimer::singleShot(0, this, [guard, hasContext, picture, done = std::move(done)] {
            if (!hasContext || guard) done(picture, {});
        });
        return;
    }
    const QString download = address.toString(QUrl::FullyEncoded);
    // Has to be read before the next line, because operator[] creates the entry.
    const bool running = _waiting.contains(download);
    _waiting[download].append({width, QPointer<QObject>(context), context != nullptr, std::move(done)});
    if (running) return;

    // The resolver changes only where the bytes come from; waiters and cache entries stay under
    // the address that was asked for.
    const QUrl from = _resolver ? _resolver(address) : address;
    if (!from.isValid() || (from.scheme() != QLatin1String("https") && from.scheme() != QLatin1String("http"))) {
        QTimer::singleShot(0, this, [this, download] {
            // The waiters are taken when the timer fires, so callers who joined since then are
            // answered too.
            const QList<Waiter> waiters = _waiting.take(download);
            for (const Waiter& waiter : waiters)
                if (!waiter.hasContext || waiter.context) waiter.done({}, QStringLiteral("Неверный адрес картинки"));
        });
        return;
    }
    QNetworkRequest request(from);
    QNetworkReply* reply = _network().get(request);
    // The reply holds at most one read buffer that was not taken yet, so the network is read no
    // faster than the body is taken here, and reading stops one buffer past the limit.
    reply->setReadBufferSize(readBufferBytes);
    auto body = std::make_shared<QByteArray>();
    const qint64 limit = _downloadLimit;
    const auto stop = [reply](const char* why) {
        // Set before abort(), which emits finished() at once; _finished would otherwise find no
        // reason and report Qt's text for a cancelled request.
        reply->setProperty(failureProperty, QString::fromUtf8(why));
        reply->abort();
    };
    connect(reply, &QNetworkReply::downloadProgress, reply, [limit, stop](qint64, qint64 total) {
        // Refuses early when the server announces the length. An unknown length arrives as -1 and
        // passes, leaving the count of received bytes to decide.
        if (total > limit) stop("Картинка слишком большая");
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, limit, stop] {
        if (reply->property(failureProperty).isValid()) return;
        // Asks for one byte more than is allowed, so an excess can be seen without storing it all:
        // with a limit of 1000 and 990 bytes held, at most 11 are read, and 1001 triggers the
        // stop.
        body->append(reply->read(limit + 1 - body->size()));
        if (body->size() > limit) stop("Картинка слишком большая");
    });
    // One limit for the whole download: a server that sends a byte now and then does not keep
    // it going.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [stop] { stop("Картинка не загрузилась вовремя"); });
    deadline->start(_transferLimit);
    connect(reply, &QNetworkReply::finished, this, [this, reply, download, body, deadline] {
        deadline->stop();
        _finished(reply, download, body);
    });
}

// The reason set by an abort here takes precedence over the network error that the abort itself
// causes; then come Qt's error, the HTTP status and finally the body, including bytes not yet
// taken from the reply.
void PictureCache::_finished(QNetworkReply* reply, const QString& download, const std::shared_ptr<QByteArray>& body) {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString failure;
    QByteArray bytes;
    if (reply->property(failureProperty).isValid())
        failure = reply->property(failureProperty).toString();
    else if (reply->error() != QNetworkReply::NoError)
        failure = reply->errorString();
    else if (status >= 400)
        failure = QStringLiteral("HTTP %1").arg(status);
    else
        bytes = *body + reply->read(_downloadLimit + 1 - body->size());
    body->clear();
    // Checked again because the remainder read at the end did not pass through the readyRead
    // handler.
    if (failure.isEmpty() && bytes.size() > _downloadLimit) {
        failure = QStringLiteral("Картинка слишком большая");
        bytes.clear();
    }

    if (!failure.isEmpty()) {
        _answer(download, failure);
        return;
    }
    // Still waited for while it decodes: an eviction meanwhile keeps the result out of the cache,
    // and a caller asking meanwhile joins.
    _decode(download, bytes);
}

void PictureCache::_decode(const QString& download, const QByteArray& bytes) {
    QList<int> widths;
    for (const Waiter& waiter : _waiting.value(download))
        if (!widths.contains(waiter.width)) widths.append(waiter.width);
    // Copied so that the worker does not read members that may change meanwhile.
    Limits limits;
    limits.allocationLimitMb = _allocationLimitMb;
    limits.maxPixels = _maxPixels;
    limits.maxThumbnailPixels = _maxThumbnailPixels;
    const QFuture<Decoded> decoding = QtConcurrent::run([bytes, widths, limits] {
        Decoded done;
        for (int width : widths) {
            QString error;
            const QImage picture = decode(bytes, width, limits, &error);
            if (picture.isNull())
                done.errors.insert(width, error.isEmpty() ? QStringLiteral("Картинка недоступна") : error);
            else
                done.pictures.insert(width, picture);
        }
        return done;
    });
    whenFinished(decoding, this, [this, download, bytes](const QFuture<Decoded>& finished) {
        const Decoded done = finished.result();
        QList<Waiter> waiters = _waiting.take(download);
        // remove() tells whether the mark was there and clears it in the same step.
        const bool keep = !_stale.remove(download);
        QList<Waiter> later;
        for (auto it = done.pictures.cbegin(); it != done.pictures.cend(); ++it) {
            if (!keep) continue;
            // The cost is in kilobytes: 1920 x 1080 at four bytes per pixel counts as 8100, and
            // tiny pictures count as 1. It is capped because QCache deletes an object costing more
            // than the maximum straight away; with the cap such a picture stays and pushes the
            // others out.
            const qint64 kb = std::max<qint64>(1, it.value().sizeInBytes() / 1024);
            _pictures.insert(_key(QUrl(download), it.key()), new QImage(it.value()),
                             kb > _pictures.maxCost() ? _pictures.maxCost() : kb);
        }
        for (Waiter& waiter : waiters) {
            if (waiter.hasContext && !waiter.context) continue;
            if (done.pictures.contains(waiter.width))
                waiter.done(done.pictures.value(waiter.width), {});
            else if (done.errors.contains(waiter.width))
                waiter.done({}, done.errors.value(waiter.width));
            else
                later.append(std::move(waiter));  // asked for while the others decoded
        }
        if (later.isEmpty()) return;
        _waiting.insert(download, later);
        // The mark was cleared above, so it is set again to keep the pictures of the second round
        // out of the cache too.
        if (!keep) _stale.insert(download);
        // The downloaded bytes are reused. If width 320 is asked for while width 0 decodes, its
        // waiter is found without a result and this round decodes 320 without another download.
        _decode(download, bytes);
    });
}

// Clears the eviction mark along with the waiters, so that it does not keep a later download out
// of the cache. The failure is not stored: the next fetch of this address tries again.
void PictureCache::_answer(const QString& download, const QString& failure) {
    const QList<Waiter> waiters = _waiting.take(download);
    _stale.remove(download);
    for (const Waiter& waiter : waiters)
        if (!waiter.hasContext || waiter.context) waiter.done({}, failure);
}
