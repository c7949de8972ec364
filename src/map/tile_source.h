#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The three raster tile sources the map can be drawn from.
enum class TileSource { osm, carto, topo };

// Everything a map view needs to draw one tile source. The tile servers and the dark CDN's
// access key are build settings; urlTemplate of carto carries that key, so layer addresses
// must not be written to the journal or any report.
struct TileLayer {
    // "osm", "carto" or "topo": each source has its own layer, so a change of source
    // replaces the layer and its loaded tiles.
    QString key;
    // Address template with {z}/{x}/{y} (and {s} for a subdomain).
    QString urlTemplate;
    // Where a tile is fetched when the primary address fails; empty when there is none.
    QString fallbackUrlTemplate;
    // Values of {s}; empty when the template has none.
    QStringList subdomains;
    // Highest zoom the layer is shown at; none leaves the map's own limit.
    std::optional<int> maxZoom;
    // Highest zoom the server has tiles for; beyond it tiles are scaled up.
    std::optional<int> maxNativeZoom;
    // Credit line, without the leading "© " of the compact form.
    QString attribution;
    // Subfolder of the tile cache root holding this source's tiles: "common" or "carto".
    QString cacheStore;
    // How long a cached tile stays usable, in days.
    int cacheDays = 0;
};

TileLayer tileLayer(TileSource source);
QString tileAttribution(TileSource source);
