#include "map/tile_loader.h"
#include "fake_tiles/local_tiles.h"
#include "map/tile_store.h"

#include "support/busy_workers.h"
#include "support/queued_work.h"
#include "support/quick_items.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using screens::waitFor;

const TileId _tile{3, 2, 5};
// What the store holds: the picture of another level, so that the drawn colour tells it from the
// server's tile.
QByteArray storedPng() { return FakeTileServer::tilePng(8); }
const QRgb _storedColour = FakeTileServer::tileColor(8).rgb();
const QRgb _servedColour = FakeTileServer::tileColor(_tile.z).rgb();
const QRgb _servedColourOf5 = FakeTileServer::tileColor(5).rgb();

const QByteArray _may22 = "Wed, 22 May 2024 12:00:00 GMT";
const QByteArray _may30 = "Thu, 30 May 2024 12:00:00 GMT";

// A tile server and a tile cache of a case's own, the cache prepared, and the store of a layer.
class CaseTiles {
public:
    CaseTiles(const QString& root, TileSource source) : tiles(root), layer(tiles.service.layer(source)) {
        tiles.service.prepareCache();
        if (waitFor([&] { return tiles.service.cacheReady(); })) store = tiles.service.store(layer.cacheStore);
    }

    // Puts the tile in the store, last confirmed by its server that many seconds ago; without a
    // record, as an earlier version of the program stored it.
    void put(const std::optional<TileFreshness>& record, qint64 ageSeconds) const {
        const QString file = store->filePath(layer.key, _tile.z, _tile.x, _tile.y);
        if (record) {
            ASSERT_TRUE(store->write(layer.key, _tile.z, _tile.x, _tile.y, storedPng(), *record));
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
            QFile plain(file);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
            plain.write(storedPng());
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }

    std::optional<TileStore::Entry> stored() const { return store->read(layer.key, _tile.z, _tile.x, _tile.y); }

    // Waits until the store holds the tile so (written off the UI thread); none: holds no usable tile.
    ::testing::AssertionResult storedAs(const std::optional<TileFreshness>& record, bool fresh,
                                        const QByteArray& bytes) const {
        const bool done = waitFor(
            [&] {
                const auto entry = stored();
                if (!record) return !entry;
                return entry && entry->freshness == *record && entry->fresh == fresh && entry->bytes == bytes;
            },
            30);
        if (done) return ::testing::AssertionSuccess();
        const auto entry = stored();
        return ::testing::AssertionFailure() << "the store holds "
                                             << (entry ? QStringLiteral("a tile fresh for %1 s, fresh now: %2")
                                                             .arg(entry->freshness.freshSeconds)
                                                             .arg(entry->fresh)
                                                             .toStdString()
                                                       : std::string("nothing"));
    }

    LocalTiles tiles;
    const TileLayer layer;
    std::shared_ptr<TileStore> store;
};

// The colour the map draws the tile in; 0 while it draws none.
QRgb colourOf(const TileLoader& loader) {
    const QImage image = loader.image(_tile);
    return image.isNull() ? 0 : image.pixel(0, 0);
}

using TileLoaderTest = TempDirTest;

// A stored tile on a map being opened: drawn at once while usable, asked about again once it is
// past the freshness its server gave it, and what the server's answer (or its silence) leaves.
TEST_F(TileLoaderTest, StoredTileAskedForAgainOncePastItsFreshness) {
    const QList<QByteArray> v1 = {"Cache-Control: max-age=3600", "ETag: \"v1\"", "Last-Modified: " + _may22};
    const QList<QByteArray> v2 = {"Cache-Control: max-age=3600", "ETag: \"v2\"", "Last-Modified: " + _may30};
    const QList<QByteArray> noEtag = {"Cache-Control: max-age=3600", "Last-Modified: " + _may22};
    const QList<QByteArray> unreachable;
    const qint64 day = 86400;
    enum class Drawn { nothing, stored, served };
    struct Case {
        const char* name;
        TileSource source;
        std::optional<TileFreshness> record;  // none: stored without one
        qint64 ageSeconds;                    // since the server last confirmed it
        QList<QByteArray> server;             // its tile headers; empty: it cannot be reached
        // What the user meets and what is left.
        bool drawnAtOnce;  // the stored tile, before any answer
        int requests;      // started by the map
        QByteArray ifNoneMatch;
        QByteArray ifModifiedSince;
        int status;  // of the server's answer; 0: it got no request
        Drawn drawn;
        std::optional<TileFreshness> storedAfter;  // none: no usable tile in the store
        bool freshAfter;
    };
    const Case cases[] = {
        {"fresh: drawn from the store, nothing asked", TileSource::osm, TileFreshness{3600, "\"v1\"", _may22}, 60, v1,
         true, 0, "", "", 0, Drawn::stored, TileFreshness{3600, "\"v1\"", _may22}, true},
        {"stale, unchanged: drawn at once, renewed, not downloaded", TileSource::osm,
         TileFreshness{60, "\"v1\"", _may22}, 600, v1, true, 1, "\"v1\"", _may22, 304, Drawn::stored,
         TileFreshness{3600, "\"v1\"", _may22}, true},
        {"stale with an ETag only: If-None-Match", TileSource::osm, TileFreshness{60, "\"v1\"", ""}, 600, v1, true, 1,
         "\"v1\"", "", 304, Drawn::stored, TileFreshness{3600, "\"v1\"", _may22}, true},
        {"stale with a Last-Modified only: If-Modified-Since", TileSource::osm, TileFreshness{60, "", _may22}, 600,
         noEtag, true, 1, "", _may22, 304, Drawn::stored, TileFreshness{3600, "", _may22}, true},
        {"stale and changed: drawn at once, then replaced", TileSource::osm, TileFreshness{60, "\"v1\"", _may22}, 600,
         v2, true, 1, "\"v1\"", _may22, 200, Drawn::served, TileFreshness{3600, "\"v2\"", _may30}, true},
        {"stored by an earlier version: drawn, asked for without validators, replaced", TileSource::osm, std::nullopt,
         100 * day, v1, true, 1, "", "", 200, Drawn::served, TileFreshness{3600, "\"v1\"", _may22}, true},
        {"stale, server unreachable: stays drawn and stored", TileSource::osm, TileFreshness{60, "\"v1\"", _may22},
         200 * day, unreachable, true, 1, "", "", 0, Drawn::stored, TileFreshness{60, "\"v1\"", _may22}, false},
        {"dark tile of 29 days, server unreachable: drawn", TileSource::carto, TileFreshness{60, "\"v1\"", _may22},
         29 * day, unreachable, true, 1, "", "", 0, Drawn::stored, TileFreshness{60, "\"v1\"", _may22}, false},
        {"beyond a year, server unreachable: not drawn", TileSource::osm, TileFreshness{60, "\"v1\"", _may22},
         366 * day, unreachable, false, 1, "", "", 0, Drawn::nothing, std::nullopt, false},
        {"dark tile beyond 30 days, server unreachable: not drawn", TileSource::carto,
         TileFreshness{60, "\"v1\"", _may22}, 31 * day, unreachable, false, 1, "", "", 0, Drawn::nothing, std::nullopt,
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseTiles local(path(QStringLiteral("case%1/tiles").arg(++n)), c.source);
        ASSERT_TRUE(local.store);
        local.put(c.record, c.ageSeconds);
        FakeTileServer& server = local.tiles.server;
        TileService& service = local.tiles.service;
        const bool reachable = !c.server.isEmpty();
        if (reachable) {
            server.setTileHeaders(c.server);
            server.hold();
        } else {
            server.close();
        }
        QSignalSpy answered(&service.network(), &QNetworkAccessManager::finished);
        TileLoader loader(local.layer, service);
        loader.want({_tile});

        if (c.drawnAtOnce) {
            ASSERT_TRUE(waitFor([&] { return !loader.image(_tile).isNull(); }));
            EXPECT_EQ(colourOf(loader), _storedColour);
        }
        if (reachable && c.requests > 0) {
            // Held by the server: the stored tile is drawn, and asked about once however often
            // the map asks for it meanwhile.
            ASSERT_TRUE(waitFor([&] { return !server.requests().isEmpty(); }));
            EXPECT_TRUE(answered.isEmpty());
            loader.want({_tile});
            loader.want({_tile});
        }
        server.release();
        ASSERT_TRUE(waitFor([&] { return answered.size() >= c.requests; }));
        EXPECT_EQ(loader.requestsStarted(), c.requests);
        const QList<FakeTileServer::Request> requests = server.requests();
        ASSERT_EQ(requests.size(), c.status == 0 ? 0 : 1);
        if (!requests.isEmpty()) {
            EXPECT_EQ(requests[0].ifNoneMatch, c.ifNoneMatch);
            EXPECT_EQ(requests[0].ifModifiedSince, c.ifModifiedSince);
            EXPECT_EQ(requests[0].status, c.status);
        }

        switch (c.drawn) {
            case Drawn::nothing:
                EXPECT_TRUE(loader.image(_tile).isNull());
                break;
            case Drawn::stored:
                EXPECT_EQ(colourOf(loader), _storedColour);
                break;
            case Drawn::served:
                ASSERT_TRUE(waitFor([&] { return colourOf(loader) == _servedColour; }));
                break;
        }
        const QByteArray bytesAfter = c.drawn == Drawn::served ? FakeTileServer::tilePng(_tile.z) : storedPng();
        EXPECT_TRUE(local.storedAs(c.storedAfter, c.freshAfter, bytesAfter));
    }
}

// A tile that was not stored, fetched: kept as its server says.
TEST_F(TileLoaderTest, DownloadedTileKeptAsItsServerSays) {
    struct Case {
        const char* name;
        QList<QByteArray> server;  // its tile headers
        bool olderCopy;            // a stale copy in the store before
        std::optional<TileFreshness> storedAfter;
        bool freshAfter;
    };
    const Case cases[] = {
        {"no caching headers: fresh for a day", {}, false, TileFreshness{86400, "", ""}, true},
        {"no-cache: stored, stale at once",
         {"Cache-Control: no-cache", "ETag: \"n\""},
         false,
         TileFreshness{0, "\"n\"", ""},
         false},
        {"max-age=0: stored, stale at once", {"Cache-Control: max-age=0"}, false, TileFreshness{0, "", ""}, false},
        {"max-age before Expires",
         {"Cache-Control: max-age=120", "Expires: Thu, 01 Jan 2099 00:00:00 GMT"},
         false,
         TileFreshness{120, "", ""},
         true},
        {"no-store: drawn, not stored, the older copy deleted", {"Cache-Control: no-store"}, true, std::nullopt, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseTiles local(path(QStringLiteral("case%1/tiles").arg(++n)), TileSource::osm);
        ASSERT_TRUE(local.store);
        if (c.olderCopy) local.put(std::nullopt, 100 * 86400);
        local.tiles.server.setTileHeaders(c.server);
        TileLoader loader(local.layer, local.tiles.service);
        loader.want({_tile});
        ASSERT_TRUE(waitFor([&] { return colourOf(loader) == _servedColour; }));
        EXPECT_TRUE(local.storedAs(c.storedAfter, c.freshAfter, FakeTileServer::tilePng(_tile.z)));
    }
}

// The first view of a map: 6 × 5 tiles of level 5, centre first.
QList<TileId> firstView() {
    QList<TileId> tiles;
    for (int y = 10; y < 15; ++y)
        for (int x = 10; x < 16; ++x) tiles.append({5, x, y});
    std::stable_sort(tiles.begin(), tiles.end(), [](const TileId& a, const TileId& b) {
        return std::abs(a.x - 13) + std::abs(a.y - 12) < std::abs(b.x - 13) + std::abs(b.y - 12);
    });
    return tiles;
}

// A cache whose store holds the first view, as a run before this one left it; the service of this
// run over it has not prepared it yet (the loader starts that).
class StoredFirstView {
public:
    StoredFirstView(const QString& root, const TileFreshness& record, qint64 ageSeconds) : service(root) {
        {
            CaseTiles before(root, TileSource::osm);
            layer = before.layer;
            for (const TileId& id : firstView()) {
                EXPECT_TRUE(before.store->write(layer.key, id.z, id.x, id.y, storedPng(), record));
                QFile f(before.store->filePath(layer.key, id.z, id.x, id.y));
                EXPECT_TRUE(f.open(QIODevice::ReadWrite));
                EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                                          QFileDevice::FileModificationTime));
            }
        }
        layer.urlTemplate = server.base() + QStringLiteral("/osm/{z}/{x}/{y}.png");
    }

    // Tiles of the first view drawn in that colour.
    int drawnIn(const TileLoader& loader, QRgb colour) const {
        int drawn = 0;
        for (const TileId& id : firstView()) {
            const QImage image = loader.image(id);
            drawn += !image.isNull() && image.pixel(0, 0) == colour ? 1 : 0;
        }
        return drawn;
    }

    FakeTileServer server;
    TileService service;
    TileLayer layer;
};

// Offline, with the first view stored: the tiles that failed on the network before the cache was
// ready are drawn from it once it is, without the map being moved. One the store lacks is not
// asked of the network again before a failed tile's time to wait.
TEST_F(TileLoaderTest, StoredFirstViewDrawnOfflineOnceTheCacheIsReady) {
    StoredFirstView cache(path(QStringLiteral("tiles")), TileFreshness{3600, "\"v1\"", _may22}, 60);
    const TileId missing = firstView().last();
    ASSERT_TRUE(
        TileStore(path(QStringLiteral("tiles/common")), 365).remove(cache.layer.key, missing.z, missing.x, missing.y));
    cache.server.close();
    QSignalSpy answered(&cache.service.network(), &QNetworkAccessManager::finished);
    const int tiles = int(firstView().size());
    BusyWorkers preparation;  // the cache is not ready until released
    TileLoader loader(cache.layer, cache.service);
    loader.want(firstView());
    // Every tile went to the network, and none came.
    ASSERT_TRUE(waitFor([&] { return answered.size() == tiles; }));
    EXPECT_EQ(loader.requestsStarted(), tiles);
    EXPECT_EQ(cache.drawnIn(loader, _storedColour), 0);
    EXPECT_FALSE(cache.service.cacheReady());

    preparation.release();
    ASSERT_TRUE(waitFor([&] { return cache.service.cacheReady(); }));
    EXPECT_TRUE(
        waitFor([&] { return cache.drawnIn(loader, _storedColour) == tiles - 1 && loader.storeLookups() == 0; }, 30))
        << cache.drawnIn(loader, _storedColour) << " of " << tiles - 1 << " stored tiles drawn";
    EXPECT_EQ(loader.wants(), 1);
    // The stored ones are not asked of the network again, nor yet the one the store lacks.
    ASSERT_TRUE(runQueuedWork());
    EXPECT_EQ(loader.requestsStarted(), tiles);
    EXPECT_EQ(answered.size(), tiles);
    EXPECT_TRUE(loader.image(missing).isNull());
}

// Online, with the first view stored: once the cache is ready, the tiles not yet requested come
// from the store, and only those whose request had left before are fetched. Fresh ones are not
// asked of the server at all; stale ones are asked with their validators.
TEST_F(TileLoaderTest, StoredFirstViewNotDownloadedAgainOnceTheCacheIsReady) {
    const QList<QByteArray> v1 = {"Cache-Control: max-age=3600", "ETag: \"v1\"", "Last-Modified: " + _may22};
    struct Case {
        const char* name;
        TileFreshness record;
        qint64 ageSeconds;
        int answerOfTheOthers;  // 0: none asked for
    };
    const Case cases[] = {
        {"fresh", TileFreshness{3600, "\"v1\"", _may22}, 60, 0},
        {"stale", TileFreshness{60, "\"v1\"", _may22}, 600, 304},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredFirstView cache(path(QStringLiteral("case%1/tiles").arg(++n)), c.record, c.ageSeconds);
        cache.server.setTileHeaders(v1);
        cache.server.hold();
        QSignalSpy answered(&cache.service.network(), &QNetworkAccessManager::finished);
        const int tiles = int(firstView().size());
        TileLoader loader(cache.layer, cache.service);
        loader.want(firstView());
        ASSERT_FALSE(cache.service.cacheReady());
        const int early = loader.requestsStarted();  // left before the cache was ready
        ASSERT_GT(early, 0);
        ASSERT_LT(early, tiles);

        // The early requests are held by the server: every tile is drawn from the store.
        ASSERT_TRUE(waitFor([&] { return cache.service.cacheReady(); }));
        EXPECT_TRUE(waitFor([&] { return cache.drawnIn(loader, _storedColour) == tiles; }, 30))
            << cache.drawnIn(loader, _storedColour) << " of " << tiles << " tiles drawn";
        EXPECT_EQ(loader.wants(), 1);
        EXPECT_EQ(loader.requestsStarted(), early);
        ASSERT_TRUE(waitFor([&] { return cache.server.requests().size() == early; }));

        // Their answers still come and are drawn; the other tiles are asked for only when stale,
        // and then with their validators.
        const int asked = c.answerOfTheOthers == 0 ? early : tiles;
        cache.server.release();
        ASSERT_TRUE(waitFor([&] { return answered.size() >= asked; }));
        ASSERT_TRUE(waitFor([&] { return cache.drawnIn(loader, _servedColourOf5) == early; }));
        ASSERT_TRUE(runQueuedWork());
        EXPECT_EQ(loader.requestsStarted(), asked);
        const QList<FakeTileServer::Request> requests = cache.server.requests();
        ASSERT_EQ(requests.size(), asked);
        for (int i = 0; i < requests.size(); ++i) {
            SCOPED_TRACE(requests[i].path.toStdString());
            const bool earlyOne = i < early;
            EXPECT_EQ(requests[i].status, earlyOne ? 200 : c.answerOfTheOthers);
            EXPECT_EQ(requests[i].ifNoneMatch, earlyOne ? QByteArray() : QByteArray("\"v1\""));
        }
        EXPECT_EQ(cache.drawnIn(loader, _servedColourOf5) + cache.drawnIn(loader, _storedColour), tiles);
        // Every tile stored is fresh now: the early ones as fetched, the others as they were or
        // renewed by their 304 (written off the UI thread).
        const std::shared_ptr<TileStore> store = cache.service.store(cache.layer.cacheStore);
        EXPECT_TRUE(waitFor([&] {
            for (const TileId& id : firstView()) {
                const auto entry = store->read(cache.layer.key, id.z, id.x, id.y);
                if (!entry || !entry->fresh) return false;
            }
            return true;
        }));
    }
}

// The cache cleared while the view's tiles are being looked up in it: the ones not read yet are
// fetched instead.
TEST_F(TileLoaderTest, CacheClearedWhileTheViewIsReadTheRestIsFetched) {
    CaseTiles local(path(QStringLiteral("tiles")), TileSource::osm);
    ASSERT_TRUE(local.store);
    TileService& service = local.tiles.service;
    TileLoader loader(local.layer, service);
    loader.want(firstView());
    EXPECT_EQ(loader.requestsStarted(), 0) << "looked up in the store first";
    const QFuture<void> cleared = service.clearCache();
    int drawn = 0;
    EXPECT_TRUE(waitFor([&] {
        drawn = 0;
        for (const TileId& id : firstView()) drawn += loader.image(id).isNull() ? 0 : 1;
        return drawn == firstView().size();
    })) << drawn
        << " tiles drawn";
    ASSERT_TRUE(waitFor([&] { return cleared.isFinished(); }));
}

// What a tile server sends is taken up to 1 MiB: a larger answer is cut off as soon as it says or
// shows that size, is not drawn or stored, and counts as a failed tile (the fallback is asked).
TEST_F(TileLoaderTest, AnswerOverOneMebibyteCutOffAndFailed) {
    const qint64 bound = 1048576;
    struct Case {
        const char* name;
        qint64 size;
        bool chunked;  // without a Content-Length
        bool taken;
        bool cutOff;  // the server sees the connection closed with most of the answer unsent
    };
    const Case cases[] = {
        {"at the bound, Content-Length", bound, false, true, false},
        {"at the bound, chunked", bound, true, true, false},
        {"one byte over, Content-Length", bound + 1, false, false, false},
        {"one byte over, chunked", bound + 1, true, false, false},
        {"128 MiB, Content-Length", 128 * bound, false, false, true},
        {"128 MiB, chunked", 128 * bound, true, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseTiles local(path(QStringLiteral("case%1/tiles").arg(++n)), TileSource::osm);
        ASSERT_TRUE(local.store);
        FakeTileServer& server = local.tiles.server;
        server.setTileSize(c.size);
        server.setChunked(c.chunked);
        server.failPrefix(QStringLiteral("/public/"));
        TileLayer layer = local.layer;
        layer.fallbackUrlTemplate = server.base() + QStringLiteral("/public/osm/{z}/{x}/{y}.png");
        QSignalSpy answered(&local.tiles.service.network(), &QNetworkAccessManager::finished);
        TileLoader loader(layer, local.tiles.service);
        loader.want({_tile});

        if (c.taken) {
            ASSERT_TRUE(waitFor([&] { return colourOf(loader) == _servedColour; }));
            QByteArray padded = FakeTileServer::tilePng(_tile.z);
            padded.append(QByteArray(c.size - padded.size(), '\0'));
            EXPECT_TRUE(local.storedAs(TileFreshness{86400, "", ""}, true, padded));
            EXPECT_EQ(loader.requestsStarted(), 1);
            continue;
        }
        // Drawn (not dropped), or the fallback failed too.
        ASSERT_TRUE(waitFor([&] { return !loader.image(_tile).isNull() || answered.size() == 2; }));
        EXPECT_TRUE(loader.image(_tile).isNull()) << "the oversized tile was drawn";
        const QList<FakeTileServer::Request> requests = server.requests();
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[0].path, QStringLiteral("/osm/3/2/5.png"));
        EXPECT_EQ(requests[1].path, QStringLiteral("/public/osm/3/2/5.png"));
        if (c.cutOff) {
            ASSERT_TRUE(waitFor([&] { return server.requests()[0].closed; }));
            EXPECT_TRUE(server.requests()[0].cut);
            // What went out before is what the socket buffers of both ends took: some megabytes.
            EXPECT_LT(server.requests()[0].sent, c.size / 2);
        }
        // A failed tile: not asked for again at once.
        loader.want({_tile});
        ASSERT_TRUE(runQueuedWork());
        EXPECT_EQ(loader.requestsStarted(), 2);
        EXPECT_TRUE(loader.image(_tile).isNull());
        EXPECT_TRUE(local.storedAs(std::nullopt, false, {}));
    }
}

}  // namespace
