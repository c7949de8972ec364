#include "map/tile_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TileStore::TileStore(QString folder, int maxAgeDays) : _folder(std::move(folder)), _maxAgeDays(maxAgeDays) {}

QString TileStore::filePath(const QString& layerKey, int z, int x, int y) const {
    return QStringLiteral("%1/%2/%3/%4/%5.png").arg(_folder, layerKey).arg(z).arg(x).arg(y);
}

std::optional<QByteArray> TileStore::read(const QString& layerKey, int z, int x, int y, const QDateTime& now) const {
    const QString path = filePath(layerKey, z, x, y);
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    if (info.lastModified().toUTC().addDays(_maxAgeDays) < now) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

bool TileStore::write(const QString& layerKey, int z, int x, int y, const QByteArray& bytes) const {
    const QString path = filePath(layerKey, z, x, y);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}
