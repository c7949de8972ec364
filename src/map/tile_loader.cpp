#include "map/tile_loader.h"

#include "map/tile_service.h"
#include "map/tile_store.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>

namespace {

constexpr int _maxRunning = 6;
constexpr int _maxReading = 4;   // tiles read from the store at once
constexpr int _maxImages = 256;  // about 64 MiB of decoded tiles
constexpr qint64 _retryAfterMs = 30000;
constexpr int _timeoutMs = 20000;
// The largest answer taken for a tile. Real tiles (256 px PNG or JPEG) are tens of kilobytes, and
// even a dense city tile stays well under a few hundred; an answer past 1 MiB comes from a broken
// server or something in between, and taken whole it costs memory, disk and time for nothing.
constexpr qint64 _maxTileBytes = 1024 * 1024;

// The threads that read, decode and store tiles for every map of the run.
QThreadPool& _workers() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

// Runs `job` on a worker thread and hands its result to `done` on the loader's thread; nothing is
// handed over once the loader is gone.
template <typename T>
void _offThread(QObject* loader, std::function<T()> job, std::function<void(const T&)> done) {
    auto* watcher = new QFutureWatcher<T>(loader);
    QObject::connect(watcher, &QFutureWatcherBase::finished, loader, [watcher, done = std::move(done)] {
        const T result = watcher->future().result();
        watcher->deleteLater();
        done(result);
    });
    watcher->setFuture(QtConcurrent::run(&_workers(), std::move(job)));
}

TileHeaders _headers(const QNetworkReply& reply) {
    return {reply.rawHeader("Cache-Control"), reply.rawHeader("Expires"), reply.rawHeader("Date"),
            reply.rawHeader("Age"),           reply.rawHeader("ETag"),    reply.rawHeader("Last-Modified")};
}

}  // namespace

// A tile read from the store: its image (null when it is not there, too old or unreadable) and,
// when it is past its freshness, what the server said about it.
struct TileLoader::Stored {
    QImage image;
    std::optional<TileFreshness> stale;
};

size_t qHash(const TileId& id, size_t seed) { return qHashMulti(seed, id.z, id.x, id.y); }

QUrl tileUrl(const QString& urlTemplate, const QStringList& subdomains, const TileId& id) {
    QString text = urlTemplate;
    text.replace(QStringLiteral("{z}"), QString::number(id.z));
    text.replace(QStringLiteral("{x}"), QString::number(id.x));
    text.replace(QStringLiteral("{y}"), QString::number(id.y));
    if (!subdomains.isEmpty()) text.replace(QStringLiteral("{s}"), subdomains[(id.x + id.y) % subdomains.size()]);
    return QUrl(text);
}

QByteArray tileUserAgent() { return QByteArrayLiteral("TarvoltMesh-MeshMapView/1.0 (ru.tarvolt.mesh)"); }

TileLoader::TileLoader(TileLayer layer, TileService& service, QObject* parent)
    : QObject(parent), _layer(std::move(layer)), _service(service) {
    _store = _service.store(_layer.cacheStore);
    // Tiles are fetched without the cache until it is prepared, then through it.
    _service.prepareCache();
    connect(&_service, &TileService::cacheReadyChanged, this, &TileLoader::_storeChanged);
}

TileLoader::~TileLoader() {
    const auto running = _running;
    for (const QPointer<QNetworkReply>& reply : running) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
}

QImage TileLoader::image(const TileId& id) const { return _images.value(id); }

bool TileLoader::_busy(const TileId& id) const {
    return _images.contains(id) || _running.contains(id) || _reading.contains(id) || _decoding.contains(id);
}

bool TileLoader::_failedLately(const TileId& id, qint64 now) const {
    const auto failed = _failedAt.constFind(id);
    return failed != _failedAt.constEnd() && now - *failed < _retryAfterMs;
}

void TileLoader::want(const QList<TileId>& tiles) {
    ++_wants;
    // A cache cleared since this layer was made is prepared again once the map needs tiles.
    if (!_store && !tiles.isEmpty()) _service.prepareCache();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    _queue.clear();
    _storeQueue.clear();
    _wanted = QSet<TileId>(tiles.begin(), tiles.end());
    _wantedOrder = tiles;
    QList<TileId> revalidations;  // after the tiles that are not drawn at all
    for (const TileId& id : tiles) {
        if (_stale.contains(id)) {
            if (!_running.contains(id) && !_decoding.contains(id)) revalidations.append(id);
            continue;
        }
        if (_busy(id) || _failedLately(id, now)) continue;
        QList<TileId>& queue = _store ? _storeQueue : _queue;
        if (!queue.contains(id)) queue.append(id);
    }
    for (const TileId& id : std::as_const(revalidations))
        if (!_queue.contains(id)) _queue.append(id);
    _pumpStore();
    _pump();
}

// The cache became ready, or was cleared. Ready: the tiles the view still waits for are looked up
// in the store as if asked for now, also those on their way from the network or failed without
// it: offline they would stay blank until the map moved, and online the stored ones would be
// downloaded again. A request already on its way is left to finish; whichever answer comes
// first is drawn, and a fetched tile is never replaced by the stored copy. Cleared: the tiles
// that waited for the store are fetched instead.
void TileLoader::_storeChanged() {
    _store = _service.store(_layer.cacheStore);
    if (!_store) {
        QList<TileId> fetch;
        for (const TileId& id : std::as_const(_storeQueue))
            if (!_queue.contains(id)) fetch.append(id);
        _storeQueue.clear();
        _queue = fetch + _queue;
        _pump();
        return;
    }
    for (const TileId& id : std::as_const(_wantedOrder)) {
        if (_images.contains(id) || _reading.contains(id) || _storeQueue.contains(id)) continue;
        _queue.removeOne(id);
        _storeQueue.append(id);
    }
    _pumpStore();
}

void TileLoader::_pumpStore() {
    while (_reading.size() < _maxReading && !_storeQueue.isEmpty()) {
        const TileId id = _storeQueue.takeFirst();
        _reading.insert(id);
        _offThread<Stored>(
            this,
            [store = _store, key = _layer.key, id] {
                const std::optional<TileStore::Entry> entry = store->read(key, id.z, id.x, id.y);
                if (!entry) return Stored{};
                Stored stored{QImage::fromData(entry->bytes), std::nullopt};
                if (!entry->fresh) stored.stale = entry->freshness;
                return stored;
            },
            [this, id](const Stored& stored) { _read(id, stored); });
    }
}

// A tile looked up in the store: its image, asked for again when it is stale, or (not stored,
// too old, unreadable) a fetch while the view still wants it. For a tile whose request left before
// the cache was ready: one fetched meanwhile is the server's newer tile and stays, a stale one is
// not asked for a second time while that request is on its way, and one whose request failed
// lately is not sent again yet.
void TileLoader::_read(const TileId& id, const Stored& stored) {
    _reading.remove(id);
    if (_images.contains(id)) {
        // Fetched while it was read.
    } else if (!stored.image.isNull()) {
        _keep(id, stored.image);
        emit tileLoaded(id);
        if (stored.stale) {
            _stale.insert(id, *stored.stale);
            if (_wanted.contains(id) && !_running.contains(id) && !_decoding.contains(id) && !_queue.contains(id)) {
                _queue.append(id);
                _pump();
            }
        }
    } else if (_wanted.contains(id) && !_busy(id) && !_queue.contains(id) &&
               !_failedLately(id, QDateTime::currentMSecsSinceEpoch())) {
        _queue.append(id);
        _pump();
    }
    _pumpStore();
}

void TileLoader::_keep(const TileId& id, const QImage& image) {
    _images.insert(id, image);
    _recent.removeOne(id);
    _recent.append(id);
    while (_recent.size() > _maxImages) {
        const TileId dropped = _recent.takeFirst();
        _images.remove(dropped);
        // Read from the store again when wanted again, and asked about then.
        _stale.remove(dropped);
    }
}

void TileLoader::_pump() {
    while (_running.size() < _maxRunning && !_queue.isEmpty()) _start({_queue.takeFirst(), false});
}

void TileLoader::_start(Pending pending) {
    const QString& urlTemplate = pending.fallback ? _layer.fallbackUrlTemplate : _layer.urlTemplate;
    QNetworkRequest request(tileUrl(urlTemplate, _layer.subdomains, pending.id));
    request.setHeader(QNetworkRequest::UserAgentHeader, tileUserAgent());
    request.setTransferTimeout(_timeoutMs);
    const auto stale = _stale.constFind(pending.id);
    if (stale != _stale.constEnd()) {
        if (!stale->etag.isEmpty()) request.setRawHeader("If-None-Match", stale->etag);
        if (!stale->lastModified.isEmpty()) request.setRawHeader("If-Modified-Since", stale->lastModified);
        pending.conditional = !stale->etag.isEmpty() || !stale->lastModified.isEmpty();
    }
    QNetworkReply* reply = _service.network().get(request);
    ++_started;
    _running.insert(pending.id, reply);
    // The answer is taken in as it comes and cut off once it passes the bound, or as soon as its
    // Content-Length says it will; the abort finishes the reply as failed. The reply holds no
    // more than one byte past the bound unread, so that a fast server cannot fill the memory
    // while this thread is busy: the transfer waits until it is read here.
    auto body = std::make_shared<QByteArray>();
    reply->setReadBufferSize(_maxTileBytes + 1);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, pending, body] { _finished(reply, pending, std::move(*body)); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > _maxTileBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, body] {
        body->append(reply->readAll());
        if (body->size() > _maxTileBytes) reply->abort();
    });
}

void TileLoader::_finished(QNetworkReply* reply, Pending pending, QByteArray body) {
    reply->deleteLater();
    _running.remove(pending.id);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status == 304 && pending.conditional) {
        _notModified(reply, pending);
        return;
    }
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError && status == 200) bytes = body + reply->readAll();
    if (bytes.size() > _maxTileBytes) bytes.clear();
    if (bytes.isEmpty()) {
        _fetched(pending, QImage());
        return;
    }
    // Decoded, and stored with what the server said about its freshness once it decodes, off
    // this thread. A tile the server forbids storing is drawn, and any older copy deleted.
    const std::optional<TileFreshness> freshness = tileFreshness(_headers(*reply), QDateTime::currentDateTimeUtc());
    _decoding.insert(pending.id);
    _offThread<QImage>(
        this,
        [store = _store, key = _layer.key, id = pending.id, bytes, freshness] {
            QImage image = QImage::fromData(bytes);
            if (image.isNull() || !store) return image;
            if (freshness)
                store->write(key, id.z, id.x, id.y, bytes, *freshness);
            else
                store->remove(key, id.z, id.x, id.y);
            return image;
        },
        [this, pending](const QImage& image) {
            _decoding.remove(pending.id);
            _fetched(pending, image);
        });
    _pump();
}

// The server confirmed the drawn stale tile: it stays drawn, and the store keeps it as confirmed
// now with what the answer says (off this thread).
void TileLoader::_notModified(QNetworkReply* reply, const Pending& pending) {
    _stale.remove(pending.id);
    _failedAt.remove(pending.id);
    if (_store) {
        _offThread<bool>(
            this,
            [store = _store, key = _layer.key, id = pending.id, headers = _headers(*reply),
             at = QDateTime::currentDateTimeUtc()] { return store->renew(key, id.z, id.x, id.y, headers, at); },
            [](bool) {});
    }
    _pump();
}

void TileLoader::_fetched(const Pending& pending, const QImage& image) {
    if (image.isNull()) {
        if (!pending.fallback && !_layer.fallbackUrlTemplate.isEmpty()) {
            _start({pending.id, true});
            return;
        }
        // A stale tile that could not be asked about stays drawn as it is.
        _stale.remove(pending.id);
        _failedAt.insert(pending.id, QDateTime::currentMSecsSinceEpoch());
        _pump();
        return;
    }
    _stale.remove(pending.id);
    _failedAt.remove(pending.id);
    _keep(pending.id, image);
    emit tileLoaded(pending.id);
    _pump();
}
