/*
 * Builds the description of each tile source from the build's server settings. The osm and topo
 * layers get their addresses from _setAddresses(), which puts the own service first and the public
 * server second; carto has one address with subdomains and no fallback. The placeholders in braces
 * stay in the templates, and fields a source leaves unset keep their defaults, which mean "none".
 */
#include "map/tile_source.h"

#include "map/tile_server_settings.h"

#include <QUrl>

namespace {

// Ends without a slash because the paths added to it begin with one: "tiles//" becomes "tiles". A
// setting of blanks or slashes alone becomes empty, which _setAddresses() takes as no own service.
QString _base(const char* address) {
    QString base = QString::fromUtf8(address).trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

// The own tile service serves every source under its own path; without one (a build that
// sets no own service) the public server is the only address.
void _setAddresses(TileLayer& layer, const QString& ownPath, const QString& publicBase) {
    const QString own = _base(TARVOLT_OWN_TILE_SERVER);
    const QString publicTemplate = publicBase + QStringLiteral("/{z}/{x}/{y}.png");
    if (own.isEmpty()) {
        layer.urlTemplate = publicTemplate;
    } else {
        layer.urlTemplate = own + ownPath;
        layer.fallbackUrlTemplate = publicTemplate;
    }
}

}  // namespace

QString tileAttribution(TileSource source) {
    switch (source) {
        case TileSource::osm:
            return QStringLiteral("OpenStreetMap contributors");
        case TileSource::carto:
            return QStringLiteral("OpenStreetMap contributors © CARTO");
        case TileSource::topo:
            return QStringLiteral("OpenStreetMap contributors, SRTM © OpenTopoMap (CC-BY-SA)");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("OpenStreetMap contributors");
}

TileLayer tileLayer(TileSource source) {
    TileLayer layer;
    layer.attribution = tileAttribution(source);
    switch (source) {
        case TileSource::osm:
            layer.key = QStringLiteral("osm");
            _setAddresses(layer, QStringLiteral("/osm/{z}/{x}/{y}.png"), _base(TARVOLT_OSM_TILE_SERVER));
            layer.cacheStore = QStringLiteral("common");
            layer.cacheDays = 365;
            break;
        case TileSource::carto: {
            layer.key = QStringLiteral("carto");
            layer.urlTemplate = _base(TARVOLT_CARTO_TILE_SERVER) + QStringLiteral("/dark_all/{z}/{x}/{y}.png");
            const QByteArray accessKey = QByteArray(TARVOLT_CARTO_ACCESS_KEY).trimmed();
            // Percent-encoding keeps the key one query value: "a&b" is sent as "a%26b", and braces
            // in it cannot pass for a placeholder.
            if (!accessKey.isEmpty())
                layer.urlTemplate += QStringLiteral("?key=") +
                                     QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(accessKey)));
            layer.subdomains = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
            layer.maxZoom = 19;
            layer.cacheStore = QStringLiteral("carto");
            layer.cacheDays = 30;
            break;
        }
        case TileSource::topo:
            layer.key = QStringLiteral("topo");
            _setAddresses(layer, QStringLiteral("/topo/{z}/{x}/{y}.png"), _base(TARVOLT_TOPO_TILE_SERVER));
            // At zoom 19 a tile of zoom 17 is drawn 2^2 = 4 times as wide.
            layer.maxNativeZoom = 17;
            // Shared with osm; the layer key is a folder level in the store, so equal tile numbers
            // do not collide.
            layer.cacheStore = QStringLiteral("common");
            layer.cacheDays = 365;
            break;
    }
    return layer;
}
