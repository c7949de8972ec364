#pragma once

#include "map/tile_freshness.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One store of the on-disk tile cache: a folder holding one file per tile under
// <layer key>/<z>/<x>/<y>.png. Each file holds the tile's bytes as the server sent them behind a
// short text record of what the server said about its freshness (TileFreshness), so that a tile
// and its record are written, trimmed and deleted together. The file's modification time is when
// the server last confirmed the tile: a tile is fresh for the record's time after it, and usable
// (drawn, fresh or not) until it is older than the store's age limit. A file without a record,
// stored by an earlier version of the program, is the tile's bytes alone: usable, never fresh.
// No tile is fresh for longer than the age limit, whatever its server said or its record holds.
// A link where the store's folder, a folder below it or a tile's file should be is no tile: no
// link is followed, so nothing outside the store's folder is read, written or deleted through one
// (a tile written replaces a link in its place, the link's target stays as it was).
// Read and written on the threads that load tiles; the trimming of the whole cache runs once per
// run before the store is handed out.
class TileStore {
public:
    TileStore(QString folder, int maxAgeDays);

    const QString& folder() const { return _folder; }
    int maxAgeDays() const { return _maxAgeDays; }

    struct Entry {
        QByteArray bytes;
        TileFreshness freshness;
        // Within the time the server gave it: drawn without asking the server again.
        bool fresh = false;
    };

    QString filePath(const QString& layerKey, int z, int x, int y) const;
    // The tile, or none when it is not stored, cannot be read or was last confirmed by the server
    // longer ago than the age limit.
    std::optional<Entry> read(const QString& layerKey, int z, int x, int y,
                              const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    // Stores the bytes with their record in full or not at all; false when the file system refused.
    bool write(const QString& layerKey, int z, int x, int y, const QByteArray& bytes,
               const TileFreshness& freshness) const;
    // The server answered that the stored tile has not changed (304 with these headers): the tile
    // is kept with its renewed record and counts as confirmed now, for its freshness, the age
    // limit and the trimming alike; an answer that forbids storing deletes it. False when the
    // tile is not stored (any more) or the file system refused.
    bool renew(const QString& layerKey, int z, int x, int y, const TileHeaders& headers,
               const QDateTime& receivedAt = QDateTime::currentDateTimeUtc()) const;
    // Deletes the tile; true when it is not stored afterwards.
    bool remove(const QString& layerKey, int z, int x, int y) const;

private:
    // The freshness within the age limit.
    TileFreshness _bounded(TileFreshness freshness) const;

    QString _folder;
    int _maxAgeDays = 0;
};
