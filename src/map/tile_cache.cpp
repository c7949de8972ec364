/*
 * Measures and shrinks a folder of files on disk. Measuring, trimming and dropping by age all work
 * from the snapshot of sizes and times that _listFiles takes. A listing error is thrown, so
 * nothing is deleted on the strength of a partial list, while a failed deletion only skips its
 * file.
 */
#include "map/tile_cache.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CachedFile {
    fs::path path;
    qint64 size = 0;
    qint64 modifiedMs = 0;  // milliseconds since the epoch
};

// Passed as UTF-16, so that a non-ASCII folder name does not depend on the local code page.
fs::path _path(const QString& folder) { return fs::path(folder.toStdU16String()); }

[[noreturn]] void _fail(const char* what, const fs::path& path, const std::error_code& ec) {
    throw TileCacheError(QStringLiteral("Кэш тайлов: %1 %2: %3")
                             .arg(QString::fromLatin1(what), QString::fromStdU16String(path.u16string()),
                                  QString::fromLocal8Bit(ec.message())));
}

// Every regular file below the folder with its size and modification time. Symbolic links
// are neither followed nor counted, so the walk never leaves the folder.
std::vector<CachedFile> _listFiles(const QString& folder) {
    std::vector<CachedFile> files;
    const fs::path root = _path(folder);
    std::error_code ec;
    const fs::file_status rootStatus = fs::status(root, ec);
    // A missing folder counts as an empty cache, so that one error is let through.
    if (ec && ec != std::errc::no_such_file_or_directory) _fail("не читается", root, ec);
    if (!fs::exists(rootStatus)) return files;

    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) _fail("не читается", root, ec);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) _fail("не читается", root, ec);
        const fs::directory_entry& entry = *it;
        const fs::file_status status = entry.symlink_status(ec);
        if (ec) _fail("не читается", entry.path(), ec);
        if (!fs::is_regular_file(status)) continue;
        const std::uintmax_t size = entry.file_size(ec);
        if (ec) _fail("не читается размер", entry.path(), ec);
        const fs::file_time_type modified = entry.last_write_time(ec);
        if (ec) _fail("не читается время", entry.path(), ec);
        // The file clock may count from another epoch; system time makes the value comparable with
        // QDateTime's milliseconds.
        const auto systemTime = std::chrono::file_clock::to_sys(modified);
        const qint64 modifiedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(systemTime.time_since_epoch()).count();
        files.push_back({entry.path(), static_cast<qint64>(size), modifiedMs});
    }
    // A failed increment turns the iterator into the end one and leaves the loop, so without this
    // check a partial list would pass for a whole one.
    if (ec) _fail("не читается", root, ec);
    return files;
}

// True only when this call deleted the file; one already gone gives false and adds nothing to the
// bytes freed.
bool _remove(const fs::path& path) {
    std::error_code ec;
    return fs::remove(path, ec) && !ec;
}

}  // namespace

TileCacheError::TileCacheError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString TileCacheError::text() const { return QString::fromStdString(what()); }

qint64 tileCacheSize(const QString& folder) {
    qint64 total = 0;
    for (const CachedFile& file : _listFiles(folder)) total += file.size;
    return total;
}

qint64 trimTileCache(const QString& folder) {
    std::vector<CachedFile> files = _listFiles(folder);
    std::sort(files.begin(), files.end(),
              [](const CachedFile& a, const CachedFile& b) { return a.modifiedMs < b.modifiedMs; });
    qint64 total = 0;
    for (const CachedFile& file : files) total += file.size;

    qint64 freed = 0;
    for (const CachedFile& file : files) {
        // With 500 bytes over the limit and oldest files of 200, 400 and 900 bytes, the first two
        // go, the third stays and 600 is returned.
        if (total <= tileCacheLimitBytes) break;
        if (!_remove(file.path)) continue;  // stays on disk, so it stays counted
        total -= file.size;
        freed += file.size;
    }
    return freed;
}

qint64 dropOlderThan(const QString& folder, const QDateTime& now) {
    // A store's folder that is a link holds no tiles: what it points to is not the cache's.
    std::error_code ec;
    // Looks at the link itself; _listFiles skips links below its root but would follow the root.
    if (fs::is_symlink(fs::symlink_status(_path(folder), ec))) return 0;
    // The product, 2592000000 ms, does not fit in 32 bits; the constant's qint64 type keeps it
    // whole.
    const qint64 cutoffMs = now.toMSecsSinceEpoch() - tileCacheMaxAgeSeconds * 1000;
    qint64 freed = 0;
    for (const CachedFile& file : _listFiles(folder)) {
        if (file.modifiedMs < cutoffMs && _remove(file.path)) freed += file.size;
    }
    return freed;
}

QString formatBytes(qint64 bytes) {
    // 1048575 bytes still round to "1024 КБ", and one byte more gives "1,0 МБ".
    if (bytes > 1048575) {
        const double mib = double(bytes) / 1024.0 / 1024.0;
        return QString::number(mib, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" МБ");
    }
    // Whole KiB, halves away from zero.
    return QString::number(std::llround(double(bytes) / 1024.0)) + QStringLiteral(" КБ");
}
