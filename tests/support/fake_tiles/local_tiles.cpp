/*
 * Points each layer the service resolves at the fake server, as base/key/z/x/y.png with the
 * fallback cleared, and shares that service until destruction.
 */
#include "fake_tiles/local_tiles.h"

LocalTiles::LocalTiles(const QString& cacheRoot) : service(cacheRoot) {
    service.setLayerResolver([this](TileSource source) {
        TileLayer layer = tileLayer(source);
        layer.urlTemplate = server.base() + QLatin1Char('/') + layer.key + QStringLiteral("/{z}/{x}/{y}.png");
        layer.fallbackUrlTemplate.clear();
        return layer;
    });
    TileService::setShared(&service);
}

LocalTiles::~LocalTiles() { TileService::setShared(nullptr); }
