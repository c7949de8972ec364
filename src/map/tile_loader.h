#pragma once

#include "map/tile_freshness.h"
#include "map/tile_source.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <memory>

class QNetworkReply;
class TileService;
class TileStore;

// One tile of the standard web-map tiling; x within 0 … 2^z − 1.
struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;

    bool operator==(const TileId&) const = default;
};
size_t qHash(const TileId& id, size_t seed = 0);

// A tile address from a template: {z}, {x}, {y} and {s}, the subdomain picked by the tile's
// column and row so that one tile always comes from one host.
QUrl tileUrl(const QString& urlTemplate, const QStringList& subdomains, const TileId& id);

// The User-Agent of every tile request.
QByteArray tileUserAgent();

// Loads the tiles of one layer: from the cache store when it holds them, else from the
// layer's address and then its fallback, keeping the newest images in memory. Views say which
// tiles they want; requests for tiles no longer wanted are dropped before they start. A stored
// tile past the freshness its server gave it is drawn at once and asked for again with a
// conditional request (If-None-Match, If-Modified-Since), once while its image is held: "not
// modified" renews it in the store, a new tile replaces it, and while the server cannot be reached
// it stays drawn. The file system and the decoding stay off the UI thread: a stored tile is read
// and decoded on a worker thread, and a fetched one is decoded and stored there; each image is
// taken in, and `tileLoaded` told, as it comes back.
//
// Until the cache is ready the tiles come from the network alone; once it is, the tiles the view
// still waits for (on their way, or failed) are looked up in the store like any later tile.
//
// An answer of more than 1 MiB is no tile: it is cut off as soon as it says or shows that size,
// never decoded or stored, and counts as a failed tile (the fallback address is tried).
class TileLoader : public QObject {
    Q_OBJECT
public:
    TileLoader(TileLayer layer, TileService& service, QObject* parent = nullptr);
    ~TileLoader() override;

    const TileLayer& layer() const { return _layer; }

    // The tile's image when loaded; a null image otherwise.
    QImage image(const TileId& id) const;
    // The tiles the view shows now, most important first; the ones not loaded are looked up in
    // the store and then fetched.
    void want(const QList<TileId>& tiles);

    int requestsStarted() const { return _started; }
    // How often the view said which tiles it wants (diagnostics and tests).
    int wants() const { return _wants; }
    // Tiles being looked up in the store or waiting for that (diagnostics and tests).
    int storeLookups() const { return int(_reading.size() + _storeQueue.size()); }

signals:
    void tileLoaded(const TileId& id);

private:
    struct Pending {
        TileId id;
        bool fallback = false;
        bool conditional = false;  // sent the stored tile's validators
    };
    struct Stored;
    void _pump();
    void _pumpStore();
    void _storeChanged();
    void _start(Pending pending);
    // The answer's body as it was read while it came.
    void _finished(QNetworkReply* reply, Pending pending, QByteArray body);
    void _fetched(const Pending& pending, const QImage& image);
    void _read(const TileId& id, const Stored& stored);
    void _notModified(QNetworkReply* reply, const Pending& pending);
    bool _busy(const TileId& id) const;
    bool _failedLately(const TileId& id, qint64 now) const;
    void _keep(const TileId& id, const QImage& image);

    TileLayer _layer;
    TileService& _service;
    std::shared_ptr<TileStore> _store;
    QHash<TileId, QImage> _images;
    QList<TileId> _recent;       // oldest first, for dropping images beyond the memory limit
    QSet<TileId> _wanted;        // what the view asked for last
    QList<TileId> _wantedOrder;  // the same, most important first
    QList<TileId> _storeQueue;   // to look up in the store, most important first
    QSet<TileId> _reading;       // read and decoded on a worker thread
    QList<TileId> _queue;        // to fetch
    QSet<TileId> _decoding;      // fetched, decoded and stored on a worker thread
    QHash<TileId, QPointer<QNetworkReply>> _running;
    // Drawn from the store past their freshness: each asked for again with its validators, once.
    QHash<TileId, TileFreshness> _stale;
    QHash<TileId, qint64> _failedAt;  // milliseconds since the epoch
    int _started = 0;
    int _wants = 0;
};
