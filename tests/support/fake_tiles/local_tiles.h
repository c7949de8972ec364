#pragma once

#include "fake_tiles/fake_tile_server.h"
#include "map/tile_service.h"

// The program's tile service for screen tests: every layer's tiles from a FakeTileServer on
// 127.0.0.1 (no fallback), cached under the given folder. It is the shared service while it
// lives.
class LocalTiles {
public:
    explicit LocalTiles(const QString& cacheRoot);
    ~LocalTiles();

    FakeTileServer server;
    TileService service;
};
