/*
 * Runs the jobs on the tile cache's folder one after another on worker threads, each waiting for
 * the one queued before it, so a preparation and a clearing of one service do not overlap. The
 * stores exist from the end of a preparation to the next clearing, and store() gives null outside
 * that span. Jobs take a copy of the root path and leave the flags and stores alone.
 */
#include "map/tile_service.h"

#include "core/async/future_outcome.h"
#include "map/tile_cache.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

TileService* _sharedService = nullptr;

// The clean-up and trimming; failures of the file system only end them early.
void _prepareFolder(const QString& root) {
    try {
        dropOlderThan(root + QStringLiteral("/carto"));
    } catch (const TileCacheError&) {
    }
    // A try of its own, so that a failed clean-up does not skip the trimming.
    try {
        trimTileCache(root);
    } catch (const TileCacheError&) {
    }
}

}  // namespace

TileService::TileService(QString cacheRoot, QObject* parent) : QObject(parent), _root(std::move(cacheRoot)) {}

TileService::~TileService() {
    // Waiting for the last job is enough: it has itself waited for those before it.
    _folderWork.waitForFinished();
    if (_sharedService == this) _sharedService = nullptr;
}

TileService& TileService::shared() {
    if (!_sharedService) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Lives for the whole run, like the maps that use it.
        _sharedService = new TileService(cache + QStringLiteral("/tiles"));
    }
    return *_sharedService;
}

void TileService::setShared(TileService* service) { _sharedService = service; }

QNetworkAccessManager& TileService::network() {
    if (!_network) _network = new QNetworkAccessManager(this);
    return *_network;
}

TileLayer TileService::layer(TileSource source) const { return _resolver ? _resolver(source) : tileLayer(source); }

void TileService::setLayerResolver(std::function<TileLayer(TileSource)> resolver) { _resolver = std::move(resolver); }

void TileService::prepareCache() {
    if (_preparing || _ready) return;
    _preparing = true;
    // Started at count 0 and overtaken by clearCache(), which makes it 1, this preparation finds 0
    // != 1 and publishes nothing; one started afterwards carries 1 and does.
    const int clearings = _clearings;
    whenFinished(_queue([root = _root] { _prepareFolder(root); }), this, [this, clearings](const QFuture<void>&) {
        if (clearings == _clearings) _prepared();
    });
}

QFuture<void> TileService::_queue(std::function<void()> job) {
    _folderWork = QtConcurrent::run([before = _folderWork, job = std::move(job)]() mutable {
        before.waitForFinished();
        job();
    });
    return _folderWork;
}

void TileService::_prepared() {
    _preparing = false;
    // The ages repeat the cacheDays that tileLayer() sets for these stores; a change there does
    // not reach them.
    _common = std::make_shared<TileStore>(_root + QStringLiteral("/common"), 365);
    _carto = std::make_shared<TileStore>(_root + QStringLiteral("/carto"), 30);
    _ready = true;
    emit cacheReadyChanged();
}

std::shared_ptr<TileStore> TileService::store(const QString& name) const {
    if (!_ready) return nullptr;
    if (name == QLatin1String("carto")) return _carto;
    if (name == QLatin1String("common")) return _common;
    return nullptr;
}

QFuture<void> TileService::clearCache() {
    ++_clearings;
    const QFuture<void> cleared = _queue([root = _root] { QDir(root).removeRecursively(); });
    const bool wasReady = _ready;
    _ready = false;
    // Lets prepareCache() queue a new preparation at once, which then waits for the deletion.
    _preparing = false;
    _common.reset();
    _carto.reset();
    if (wasReady) emit cacheReadyChanged();
    return cleared;
}
