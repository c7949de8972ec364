#include "map/tile_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

#include <QRandomGenerator>
#else
#include <QSaveFile>
#endif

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

// A tile's file as read: its content and when it was last written.
struct TileFile {
    QByteArray data;
    QDateTime modified;
};

// The tile files are reached through the store's folder and the folders below it (<layer key>,
// <z>, <x>); none of them, nor the file, may be a link: a link there is no tile, and nothing it
// points to is read, written or deleted. The folders above the store's (the cache's root and the
// application's cache folder) are taken as they are.

#ifdef Q_OS_UNIX

// An open file or folder, closed with the object.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : _fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(_fd, other._fd);
        return *this;
    }
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    int get() const { return _fd; }
    explicit operator bool() const { return _fd >= 0; }
    // Closes it now; false when closing reported an error, the written bytes may not be there.
    bool close() {
        const int fd = std::exchange(_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int _fd;
};

// Opens a name in the folder without following a link (`folder` AT_FDCWD: a path); a FIFO or
// device does not hold the call up.
Descriptor _openAt(int folder, const QByteArray& name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(folder, name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return Descriptor(fd);
}

Descriptor _openFolderAt(int folder, const QByteArray& name, bool make, int* error) {
    if (make && ::mkdirat(folder, name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = errno;
        return Descriptor();
    }
    // A link here fails (O_NOFOLLOW), and so does anything else that is not a folder.
    Descriptor opened = _openAt(folder, name, O_RDONLY | O_DIRECTORY);
    if (!opened) *error = errno;
    return opened;
}

// The tile's folder, each step opened from the one before, so that a link put on the way between
// two steps is not followed either. With `make`, missing folders are made (the cache's root and
// the folders above it too).
Descriptor _tileFolder(const QString& storeFolder, const QStringList& steps, bool make, int* error) {
    if (make && !QDir().mkpath(QFileInfo(storeFolder).absolutePath())) {
        *error = EACCES;
        return Descriptor();
    }
    Descriptor folder = _openFolderAt(AT_FDCWD, QFile::encodeName(storeFolder), make, error);
    for (const QString& step : steps) {
        if (!folder) break;
        folder = _openFolderAt(folder.get(), QFile::encodeName(step), make, error);
    }
    return folder;
}

bool _writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

std::optional<TileFile> _readTile(const QString& storeFolder, const QStringList& steps, const QString& name) {
    int error = 0;
    const Descriptor folder = _tileFolder(storeFolder, steps, false, &error);
    if (!folder) return std::nullopt;
    const Descriptor file = _openAt(folder.get(), QFile::encodeName(name), O_RDONLY);
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    TileFile tile;
    tile.modified =
        QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        tile.data.append(buffer, n);
    }
    return tile;
}

// Written to a file of its own in the tile's folder that then takes the tile's name, so that a
// reader never sees half a tile; the name is replaced as a whole, a link there included, whose
// target stays as it was.
bool _writeTile(const QString& storeFolder, const QStringList& steps, const QString& name, const QByteArray& content) {
    int error = 0;
    const Descriptor folder = _tileFolder(storeFolder, steps, true, &error);
    if (!folder) return false;
    const QByteArray target = QFile::encodeName(name);
    QByteArray temporary;
    Descriptor file;
    for (int attempt = 0; !file; ++attempt) {
        temporary = target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        file = _openAt(folder.get(), temporary, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (!file && (errno != EEXIST || attempt == 100)) return false;
    }
    const bool written = _writeAll(file.get(), content) && ::fsync(file.get()) == 0 && file.close();
    if (written && ::renameat(folder.get(), temporary.constData(), folder.get(), target.constData()) == 0) return true;
    ::unlinkat(folder.get(), temporary.constData(), 0);
    return false;
}

bool _removeTile(const QString& storeFolder, const QStringList& steps, const QString& name) {
    int error = 0;
    const Descriptor folder = _tileFolder(storeFolder, steps, false, &error);
    // A folder that is missing, a link or no folder holds no tile.
    if (!folder) return error == ENOENT || error == ELOOP || error == ENOTDIR;
    // A link in the tile's place goes, the file it points to stays.
    return ::unlinkat(folder.get(), QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT;
}

#else

// Without openat() the path's parts are looked at before each use: a link put there in between
// is not noticed.
bool _noLinkOnTheWay(const QString& storeFolder, const QStringList& steps) {
    QString path = storeFolder;
    if (QFileInfo(path).isSymLink()) return false;
    for (const QString& step : steps) {
        path += QLatin1Char('/') + step;
        if (QFileInfo(path).isSymLink()) return false;
    }
    return true;
}

QString _path(const QString& storeFolder, const QStringList& steps, const QString& name) {
    return storeFolder + QLatin1Char('/') + steps.join(QLatin1Char('/')) + QLatin1Char('/') + name;
}

std::optional<TileFile> _readTile(const QString& storeFolder, const QStringList& steps, const QString& name) {
    const QString path = _path(storeFolder, steps, name);
    const QFileInfo info(path);
    if (!_noLinkOnTheWay(storeFolder, steps) || info.isSymLink() || !info.isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return TileFile{file.readAll(), info.lastModified().toUTC()};
}

bool _writeTile(const QString& storeFolder, const QStringList& steps, const QString& name, const QByteArray& content) {
    const QString path = _path(storeFolder, steps, name);
    if (!_noLinkOnTheWay(storeFolder, steps) || !QDir().mkpath(QFileInfo(path).absolutePath()) ||
        !_noLinkOnTheWay(storeFolder, steps))
        return false;
    // A link in the tile's place goes first: the file would be written to its target.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(content);
    return file.commit();
}

bool _removeTile(const QString& storeFolder, const QStringList& steps, const QString& name) {
    if (!_noLinkOnTheWay(storeFolder, steps)) return true;
    const QString path = _path(storeFolder, steps, name);
    return QFile::remove(path) || !QFileInfo::exists(path);
}

#endif

QStringList _steps(const QString& layerKey, int z, int x) { return {layerKey, QString::number(z), QString::number(x)}; }

QString _name(int y) { return QString::number(y) + QStringLiteral(".png"); }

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
    std::optional<TileFile> file = _readTile(_folder, _steps(layerKey, z, x), _name(y));
    if (!file || file->modified.addDays(_maxAgeDays) < now) return std::nullopt;
    const std::optional<Parsed> parsed = _parse(file->data);
    if (!parsed) return std::nullopt;
    file->data.remove(0, parsed->bytesFrom);
    if (file->data.isEmpty()) return std::nullopt;
    const TileFreshness freshness = _bounded(parsed->freshness);
    const qint64 ageMs = file->modified.msecsTo(now);
    // Within the age limit, so the product stays far from overflowing.
    const bool fresh = ageMs >= -_clockSlackMs && ageMs < freshness.freshSeconds * 1000;
    return Entry{std::move(file->data), freshness, fresh};
}

bool TileStore::write(const QString& layerKey, int z, int x, int y, const QByteArray& bytes,
                      const TileFreshness& freshness) const {
    return _writeTile(_folder, _steps(layerKey, z, x), _name(y), _record(_bounded(freshness)) + bytes);
}

bool TileStore::renew(const QString& layerKey, int z, int x, int y, const TileHeaders& headers,
                      const QDateTime& receivedAt) const {
    std::optional<TileFile> file = _readTile(_folder, _steps(layerKey, z, x), _name(y));
    if (!file) return false;
    const std::optional<Parsed> parsed = _parse(file->data);
    if (!parsed) return false;
    const std::optional<TileFreshness> renewed = renewedFreshness(parsed->freshness, headers, receivedAt);
    if (!renewed) {
        remove(layerKey, z, x, y);
        return false;
    }
    file->data.remove(0, parsed->bytesFrom);
    // Written anew, so that its time is now.
    return !file->data.isEmpty() && write(layerKey, z, x, y, file->data, *renewed);
}

bool TileStore::remove(const QString& layerKey, int z, int x, int y) const {
    return _removeTile(_folder, _steps(layerKey, z, x), _name(y));
}
