#pragma once

#include "map/tile_source.h"

#include <QString>

#include <optional>

// The user's choice of map look, stored in "map.style" by its name. `automatic` (stored as
// "auto", a reserved word in C++) follows the application theme.
enum class MapStyle { automatic, light, dark, topo };

// The style whose stored name equals the text; `automatic` for none or any other text.
MapStyle parseMapStyle(const std::optional<QString>& text);
// The stored name: "auto", "light", "dark" or "topo".
QString mapStyleName(MapStyle style);
// The label of the style in the map's layers menu.
QString mapStyleLabel(MapStyle style);

// The tile source that draws a style: topo for topo; carto for dark, and for automatic in a
// dark theme; osm otherwise.
TileSource tileSource(MapStyle style, bool darkTheme);
