#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One store of the on-disk tile cache: a folder holding one file per tile under
// <layer key>/<z>/<x>/<y>.png. A tile is usable until it is older than the store's age limit.
// Read and written on the thread that loads tiles; the trimming of the whole cache runs once
// per run before the store is handed out.
class TileStore {
public:
    TileStore(QString folder, int maxAgeDays);

    const QString& folder() const { return _folder; }
    int maxAgeDays() const { return _maxAgeDays; }

    QString filePath(const QString& layerKey, int z, int x, int y) const;
    // The tile's bytes, or none when it is not stored or older than the age limit.
    std::optional<QByteArray> read(const QString& layerKey, int z, int x, int y,
                                   const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    // Stores the bytes in full or not at all; false when the file system refused.
    bool write(const QString& layerKey, int z, int x, int y, const QByteArray& bytes) const;

private:
    QString _folder;
    int _maxAgeDays = 0;
};
