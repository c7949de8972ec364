#include "map/tile_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <algorithm>

namespace {

// The first line of a tile file that carries a record; the record's lines follow, each a name, a
// space and a value, and an empty line ends them.
constexpr char _magic[] = "TarvoltTile 1\n";
constexpr qsizetype _magicSize = sizeof(_magic) - 1;
// A record longer than this is damaged.
constexpr qsizetype _longestRecord = 4096;
// A tile confirmed further ahead of the clock than this is stale: the clock was set back since.
constexpr qint64 _clockSlackMs = 60000;

bool _fitsLine(const QByteArray& value) { return !value.contains('\n') && !value.contains('\r'); }

QByteArray _record(const TileFreshness& freshness) {
    QByteArray record(_magic, _magicSize);
    record += "fresh " + QByteArray::number(freshness.freshSeconds) + '\n';
    if (!freshness.etag.isEmpty() && _fitsLine(freshness.etag)) record += "etag " + freshness.etag + '\n';
    if (!freshness.lastModified.isEmpty() && _fitsLine(freshness.lastModified))
        record += "last-modified " + freshness.lastModified + '\n';
    return record + '\n';
}

struct Parsed {
    qsizetype bytesFrom = 0;
    TileFreshness freshness;
};

// Where the tile's bytes start in its file and its record; a file without a record is all
// bytes and stale. None when the record is damaged. The validators pass the same checks as a
// server's: a record edited or damaged on disk sends nothing back that no server could have sent.
std::optional<Parsed> _parse(const QByteArray& data) {
    if (!data.startsWith(QByteArrayView(_magic, _magicSize))) return Parsed{};
    const qsizetype end = data.indexOf("\n\n", _magicSize - 1);
    if (end < 0 || end > _longestRecord) return std::nullopt;
    Parsed parsed{end + 2, {}};
    const QByteArray lines = data.mid(_magicSize, end - _magicSize + 1);
    for (const QByteArray& line : lines.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0) continue;
        const QByteArray name = line.left(space);
        const QByteArray value = line.mid(space + 1);
        if (name == "fresh") {
            bool ok = false;
            const qint64 seconds = value.toLongLong(&ok);
            parsed.freshness.freshSeconds = ok && seconds > 0 ? seconds : 0;
        } else if (name == "etag") {
            parsed.freshness.etag = checkedEtag(value);
        } else if (name == "last-modified") {
            parsed.freshness.lastModified = checkedLastModified(value);
        }
    }
    return parsed;
}

std::optional<QByteArray> _readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace

TileStore::TileStore(QString folder, int maxAgeDays) : _folder(std::move(folder)), _maxAgeDays(maxAgeDays) {}

TileFreshness TileStore::_bounded(TileFreshness freshness) const {
    freshness.freshSeconds = std::clamp<qint64>(freshness.freshSeconds, 0, qint64(_maxAgeDays) * 86400);
    return freshness;
}

QString TileStore::filePath(const QString& layerKey, int z, int x, int y) const {
    return QStringLiteral("%1/%2/%3/%4/%5.png").arg(_folder, layerKey).arg(z).arg(x).arg(y);
}

std::optional<TileStore::Entry> TileStore::read(const QString& layerKey, int z, int x, int y,
                                                const QDateTime& now) const {
    const QString path = filePath(layerKey, z, x, y);
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    const QDateTime confirmed = info.lastModified().toUTC();
    if (confirmed.addDays(_maxAgeDays) < now) return std::nullopt;
    std::optional<QByteArray> data = _readFile(path);
    if (!data) return std::nullopt;
    const std::optional<Parsed> parsed = _parse(*data);
    if (!parsed) return std::nullopt;
    data->remove(0, parsed->bytesFrom);
    if (data->isEmpty()) return std::nullopt;
    const TileFreshness freshness = _bounded(parsed->freshness);
    const qint64 ageMs = confirmed.msecsTo(now);
    // Within the age limit, so the product stays far from overflowing.
    const bool fresh = ageMs >= -_clockSlackMs && ageMs < freshness.freshSeconds * 1000;
    return Entry{std::move(*data), freshness, fresh};
}

bool TileStore::write(const QString& layerKey, int z, int x, int y, const QByteArray& bytes,
                      const TileFreshness& freshness) const {
    const QString path = filePath(layerKey, z, x, y);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(_record(_bounded(freshness)));
    file.write(bytes);
    return file.commit();
}

bool TileStore::renew(const QString& layerKey, int z, int x, int y, const TileHeaders& headers,
                      const QDateTime& receivedAt) const {
    std::optional<QByteArray> data = _readFile(filePath(layerKey, z, x, y));
    if (!data) return false;
    const std::optional<Parsed> parsed = _parse(*data);
    if (!parsed) return false;
    const std::optional<TileFreshness> renewed = renewedFreshness(parsed->freshness, headers, receivedAt);
    if (!renewed) {
        remove(layerKey, z, x, y);
        return false;
    }
    data->remove(0, parsed->bytesFrom);
    // Written anew, so that its time is now.
    return !data->isEmpty() && write(layerKey, z, x, y, *data, *renewed);
}

bool TileStore::remove(const QString& layerKey, int z, int x, int y) const {
    const QString path = filePath(layerKey, z, x, y);
    return QFile::remove(path) || !QFileInfo::exists(path);
}
