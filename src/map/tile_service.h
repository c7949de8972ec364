#pragma once

#include "map/tile_source.h"
#include "map/tile_store.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>

class QNetworkAccessManager;

// What every map view of the run shares for its tiles: the network access, the on-disk cache
// under the application's cache folder ("tiles" with the stores "common" and "carto") and the
// tile layer of each source. The cache is prepared once per run when a map first asks for it:
// the 30-day clean-up of "carto" and the trimming of the whole cache to 300 MiB run on a
// worker thread, and only then are the stores handed out; until that, tiles come from the
// network without a cache. Clearing the cache runs on a worker thread too; the folder's work
// (preparations and clearings) runs in the order it was asked for.
class TileService : public QObject {
    Q_OBJECT
public:
    explicit TileService(QString cacheRoot, QObject* parent = nullptr);
    ~TileService() override;

    // The run's service, made on first use with the platform's cache folder, unless one was set.
    static TileService& shared();
    // Used instead of the platform's one from now on (tests); not owned.
    static void setShared(TileService* service);

    const QString& cacheRoot() const { return _root; }
    QNetworkAccessManager& network();

    // The layer a source is drawn with: the build's tile servers unless replaced.
    TileLayer layer(TileSource source) const;
    void setLayerResolver(std::function<TileLayer(TileSource)> resolver);

    // Starts the once-per-run preparation (nothing when it ran or runs).
    void prepareCache();
    // The store for "common" or "carto"; null until the preparation has finished.
    std::shared_ptr<TileStore> store(const QString& name) const;
    bool cacheReady() const { return _ready; }

    // Deletes the whole cache folder on a worker thread: the stores are dropped at once and
    // prepared again (trim and clean-up included) the next time a map needs them, after the
    // deletion. The future finishes once the folder is gone.
    [[nodiscard]] QFuture<void> clearCache();

signals:
    void cacheReadyChanged();

private:
    void _prepared();
    // Runs the job on a worker thread after the folder work asked for before it.
    [[nodiscard]] QFuture<void> _queue(std::function<void()> job);

    QString _root;
    QNetworkAccessManager* _network = nullptr;
    std::function<TileLayer(TileSource)> _resolver;
    // The last folder job asked for; each job waits for the one before it.
    QFuture<void> _folderWork;
    // Counts the clearings, so that a preparation that was overtaken hands out no stores.
    int _clearings = 0;
    bool _preparing = false;
    bool _ready = false;
    std::shared_ptr<TileStore> _common;
    std::shared_ptr<TileStore> _carto;
};
