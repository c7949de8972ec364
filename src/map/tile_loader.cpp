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

namespace {

constexpr int _maxRunning = 6;
constexpr int _maxReading = 4;   // tiles read from the store at once
constexpr int _maxImages = 256;  // about 64 MiB of decoded tiles
constexpr qint64 _retryAfterMs = 30000;
constexpr int _timeoutMs = 20000;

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

// Runs `job` on a worker thread and hands its image to `done` on the loader's thread; nothing is
// handed over once the loader is gone.
void _offThread(QObject* loader, std::function<QImage()> job, std::function<void(const QImage&)> done) {
    auto* watcher = new QFutureWatcher<QImage>(loader);
    QObject::connect(watcher, &QFutureWatcherBase::finished, loader, [watcher, done = std::move(done)] {
        const QImage image = watcher->future().result();
        watcher->deleteLater();
        done(image);
    });
    watcher->setFuture(QtConcurrent::run(&_workers(), std::move(job)));
}

}  // namespace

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
    connect(&_service, &TileService::cacheReadyChanged, this, [this] { _store = _service.store(_layer.cacheStore); });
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

void TileLoader::want(const QList<TileId>& tiles) {
    ++_wants;
    // A cache cleared since this layer was made is prepared again once the map needs tiles.
    if (!_store && !tiles.isEmpty()) _service.prepareCache();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    _queue.clear();
    _storeQueue.clear();
    _wanted = QSet<TileId>(tiles.begin(), tiles.end());
    for (const TileId& id : tiles) {
        if (_busy(id)) continue;
        const auto failed = _failedAt.constFind(id);
        if (failed != _failedAt.constEnd() && now - *failed < _retryAfterMs) continue;
        QList<TileId>& queue = _store ? _storeQueue : _queue;
        if (!queue.contains(id)) queue.append(id);
    }
    _pumpStore();
    _pump();
}

void TileLoader::_pumpStore() {
    while (_reading.size() < _maxReading && !_storeQueue.isEmpty()) {
        const TileId id = _storeQueue.takeFirst();
        _reading.insert(id);
        _offThread(
            this,
            [store = _store, key = _layer.key, id] {
                const std::optional<QByteArray> bytes = store->read(key, id.z, id.x, id.y);
                return bytes ? QImage::fromData(*bytes) : QImage();
            },
            [this, id](const QImage& image) { _read(id, image); });
    }
}

// A tile looked up in the store: its image, or (not stored, too old, unreadable) a fetch while the
// view still wants it.
void TileLoader::_read(const TileId& id, const QImage& image) {
    _reading.remove(id);
    if (!image.isNull()) {
        _keep(id, image);
        emit tileLoaded(id);
    } else if (_wanted.contains(id) && !_busy(id) && !_queue.contains(id)) {
        _queue.append(id);
        _pump();
    }
    _pumpStore();
}

void TileLoader::_keep(const TileId& id, const QImage& image) {
    _images.insert(id, image);
    _recent.removeOne(id);
    _recent.append(id);
    while (_recent.size() > _maxImages) _images.remove(_recent.takeFirst());
}

void TileLoader::_pump() {
    while (_running.size() < _maxRunning && !_queue.isEmpty()) _start({_queue.takeFirst(), false});
}

void TileLoader::_start(const Pending& pending) {
    const QString& urlTemplate = pending.fallback ? _layer.fallbackUrlTemplate : _layer.urlTemplate;
    QNetworkRequest request(tileUrl(urlTemplate, _layer.subdomains, pending.id));
    request.setHeader(QNetworkRequest::UserAgentHeader, tileUserAgent());
    request.setTransferTimeout(_timeoutMs);
    QNetworkReply* reply = _service.network().get(request);
    ++_started;
    _running.insert(pending.id, reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, pending] { _finished(reply, pending); });
}

void TileLoader::_finished(QNetworkReply* reply, Pending pending) {
    reply->deleteLater();
    _running.remove(pending.id);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError && status == 200) bytes = reply->readAll();
    if (bytes.isEmpty()) {
        _fetched(pending, QImage());
        return;
    }
    // Decoded, and stored once it decodes, off this thread.
    _decoding.insert(pending.id);
    _offThread(
        this,
        [store = _store, key = _layer.key, id = pending.id, bytes] {
            QImage image = QImage::fromData(bytes);
            if (!image.isNull() && store) store->write(key, id.z, id.x, id.y, bytes);
            return image;
        },
        [this, pending](const QImage& image) {
            _decoding.remove(pending.id);
            _fetched(pending, image);
        });
    _pump();
}

void TileLoader::_fetched(const Pending& pending, const QImage& image) {
    if (image.isNull()) {
        if (!pending.fallback && !_layer.fallbackUrlTemplate.isEmpty()) {
            _start({pending.id, true});
            return;
        }
        _failedAt.insert(pending.id, QDateTime::currentMSecsSinceEpoch());
        _pump();
        return;
    }
    _failedAt.remove(pending.id);
    _keep(pending.id, image);
    emit tileLoaded(pending.id);
    _pump();
}
