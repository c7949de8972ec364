#include "map/tile_loader.h"

#include "map/tile_service.h"
#include "map/tile_store.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr int _maxRunning = 6;
constexpr int _maxImages = 256;  // about 64 MiB of decoded tiles
constexpr qint64 _retryAfterMs = 30000;
constexpr int _timeoutMs = 20000;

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

void TileLoader::want(const QList<TileId>& tiles) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    _queue.clear();
    for (const TileId& id : tiles) {
        if (_images.contains(id) || _running.contains(id)) continue;
        const auto failed = _failedAt.constFind(id);
        if (failed != _failedAt.constEnd() && now - *failed < _retryAfterMs) continue;
        if (_fromStore(id)) continue;
        if (!_queue.contains(id)) _queue.append(id);
    }
    _pump();
}

bool TileLoader::_fromStore(const TileId& id) {
    if (!_store) return false;
    const std::optional<QByteArray> bytes = _store->read(_layer.key, id.z, id.x, id.y);
    if (!bytes) return false;
    const QImage image = QImage::fromData(*bytes);
    if (image.isNull()) return false;
    _keep(id, image);
    emit tileLoaded(id);
    return true;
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
    QImage image;
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        bytes = reply->readAll();
        image = QImage::fromData(bytes);
    }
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
    if (_store) _store->write(_layer.key, pending.id.z, pending.id.x, pending.id.y, bytes);
    _keep(pending.id, image);
    emit tileLoaded(pending.id);
    _pump();
}
