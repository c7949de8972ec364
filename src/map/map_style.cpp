/*
 * Turns a map style into its stored name, its menu label and its tile source, and a stored name
 * back into a style by comparing it with what mapStyleName gives.
 */
#include "map/map_style.h"

#include <array>

namespace {

// The styles parseMapStyle can find: one left out here would still be written by name but read
// back as automatic.
constexpr std::array _styles = {MapStyle::automatic, MapStyle::light, MapStyle::dark, MapStyle::topo};

}  // namespace

MapStyle parseMapStyle(const std::optional<QString>& text) {
    if (!text) return MapStyle::automatic;
    for (const MapStyle style : _styles) {
        // The match is exact, case included: "dark" gives dark, while "Dark" falls through to
        // automatic.
        if (mapStyleName(style) == *text) return style;
    }
    return MapStyle::automatic;
}

QString mapStyleName(MapStyle style) {
    switch (style) {
        case MapStyle::automatic:
            return QStringLiteral("auto");
        case MapStyle::light:
            return QStringLiteral("light");
        case MapStyle::dark:
            return QStringLiteral("dark");
        case MapStyle::topo:
            return QStringLiteral("topo");
    }
    return QStringLiteral("auto");
}

QString mapStyleLabel(MapStyle style) {
    switch (style) {
        case MapStyle::automatic:
            return QStringLiteral("По теме приложения");
        case MapStyle::light:
            return QStringLiteral("Светлая");
        case MapStyle::dark:
            return QStringLiteral("Тёмная");
        case MapStyle::topo:
            return QStringLiteral("Рельеф");
    }
    return QStringLiteral("По теме приложения");
}

TileSource tileSource(MapStyle style, bool darkTheme) {
    switch (style) {
        case MapStyle::topo:
            return TileSource::topo;
        case MapStyle::dark:
            return TileSource::carto;
        case MapStyle::automatic:
            // The only style for which darkTheme counts: light stays osm in a dark theme too.
            return darkTheme ? TileSource::carto : TileSource::osm;
        case MapStyle::light:
            return TileSource::osm;
    }
    return TileSource::osm;
}
