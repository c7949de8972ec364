/*
 * Keeps one shared damage mark per database file, found by a key made from its path; the mutex
 * guards the table of marks, while the flag itself is atomic.
 */
#include "store/sql/damaged_files.h"

#include <QDir>
#include <QFileInfo>

DamagedFiles& DamagedFiles::instance() {
    // Never destroyed: connections of the last moments of the process may still report to it.
    static DamagedFiles* const registry = new DamagedFiles();
    return *registry;
}

QString DamagedFiles::_keyOf(const QString& path) {
    const QFileInfo info(path);
    // Only the folder is resolved, so the key also works for a file that does not exist yet; if
    // the folder is missing too, the plain absolute path serves.
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

std::shared_ptr<DamagedFileMark> DamagedFiles::markOf(const QString& path) {
    const QString key = _keyOf(path);
    std::lock_guard lock(_mutex);
    std::shared_ptr<DamagedFileMark>& mark = _marks[key];
    if (!mark) mark = std::make_shared<DamagedFileMark>(path);
    return mark;
}

bool DamagedFiles::isDamaged(const QString& path) {
    const QString key = _keyOf(path);
    std::lock_guard lock(_mutex);
    const auto found = _marks.constFind(key);
    return found != _marks.constEnd() && (*found)->damaged.load();
}

void DamagedFiles::setDamaged(DamagedFileMark& mark) {
    // exchange returns the old value, so of two threads reporting at once only one emits.
    if (mark.damaged.exchange(true)) return;
    emit found(mark.path);
}

void DamagedFiles::forget(const QString& path) {
    const QString key = _keyOf(path);
    std::lock_guard lock(_mutex);
    // Connections still open keep the old mark; the next markOf creates a fresh one.
    _marks.remove(key);
}
