#pragma once

#include <QDateTime>
#include <QString>

#include <stdexcept>

// The on-disk tile cache: a folder "tiles" in the application's cache folder with the stores
// "common" (osm and topo tiles) and "carto" (dark tiles). These rules measure it, trim it to
// its size limit and drop old dark tiles. They block on the file system and run when the
// tile providers are created, not while the map is panned.

inline constexpr qint64 tileCacheLimitBytes = 314572800;   // 300 MiB over every file below "tiles"
inline constexpr qint64 tileCacheMaxAgeSeconds = 2592000;  // 30 days

// A folder of the cache could not be listed or a file's size or time could not be read.
// Callers catch it and go on without trimming.
class TileCacheError : public std::runtime_error {
public:
    explicit TileCacheError(const QString& message);
    QString text() const;
};

// Total size in bytes of every file below the folder (all levels); 0 when the folder does
// not exist. Throws TileCacheError when listing fails.
qint64 tileCacheSize(const QString& folder);

// Deletes the least recently modified files below the folder until the remaining files
// take at most tileCacheLimitBytes. A file that cannot be deleted stays counted and is
// skipped. Returns the bytes freed. Throws TileCacheError when listing fails.
qint64 trimTileCache(const QString& folder);

// Deletes every file below the folder modified before now − 30 days (a file exactly 30 days
// old stays). A file that cannot be deleted is skipped. Returns the bytes freed. Throws
// TileCacheError when listing fails. The folder is a store's: when it is a link, nothing is
// deleted.
qint64 dropOlderThan(const QString& folder, const QDateTime& now = QDateTime::currentDateTimeUtc());

// A byte count for the settings row: above 1 048 575 bytes in MiB with one decimal and a
// comma ("1,0 МБ"), otherwise whole KiB ("1024 КБ").
QString formatBytes(qint64 bytes);
