/*
 * Registers a copy of SQLite's default VFS as the new default, so connections opened afterwards
 * without naming a VFS come through it. Opening a file builds a small wrapper in front of the base
 * file, and each I/O call unwraps it and passes on; just the write looks at `full` first. The
 * registered struct lies inside this object, so the object must outlive the connections opened
 * through it.
 */
#pragma once

#include <sqlite3.h>

#include <atomic>

// SQLite's default file system with every write refused while `full` is set: what a disk that has
// no room left answers (SQLITE_FULL, "database or disk is full"). Reads go on as before.
class FullDiskVfs {
public:
    // Static and read at each write, so it also takes effect on files that are already open, and
    // from another thread.
    static inline std::atomic<bool> full{false};

    FullDiskVfs() {
        _base = sqlite3_vfs_find(nullptr);
        _vfs = *_base;
        _vfs.zName = "full_disk";
        // SQLite allocates this many bytes for each file it opens, so the room must cover the
        // wrapper and the base file behind it. With 8-byte pointers File takes 16 bytes, so a base
        // size of 120 gives 136.
        _vfs.szOsFile = int(sizeof(File)) + _base->szOsFile;
        _vfs.xOpen = &FullDiskVfs::_open;
        _vfs.pAppData = this;
        sqlite3_vfs_register(&_vfs, 1);
    }
    ~FullDiskVfs() {
        sqlite3_vfs_unregister(&_vfs);
        // Registering the base again makes it the default; unregistering alone leaves SQLite to
        // pick one.
        sqlite3_vfs_register(_base, 1);
        full = false;
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_file* _real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int _open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<FullDiskVfs*>(vfs->pAppData);
        auto* wrapped = reinterpret_cast<File*>(file);
        // The base file starts right after the wrapper, in the extra bytes szOsFile asked for.
        wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
        wrapped->base.pMethods = nullptr;
        // The base's own struct goes in here rather than `vfs`, whose pAppData was replaced.
        const int rc = self->_base->xOpen(self->_base, name, wrapped->real, flags, outFlags);
        // SQLite calls xClose even after a failed open if pMethods is set, so the wrapper has
        // methods exactly when the base file has them.
        if (wrapped->real->pMethods) wrapped->base.pMethods = &_methods;
        return rc;
    }

    static int _close(sqlite3_file* f) { return _real(f)->pMethods->xClose(_real(f)); }
    static int _read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return _real(f)->pMethods->xRead(_real(f), b, n, o);
    }
    static int _write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        if (full) return SQLITE_FULL;
        return _real(f)->pMethods->xWrite(_real(f), b, n, o);
    }
    static int _truncate(sqlite3_file* f, sqlite3_int64 size) { return _real(f)->pMethods->xTruncate(_real(f), size); }
    static int _sync(sqlite3_file* f, int flags) { return _real(f)->pMethods->xSync(_real(f), flags); }
    static int _fileSize(sqlite3_file* f, sqlite3_int64* size) { return _real(f)->pMethods->xFileSize(_real(f), size); }
    static int _lock(sqlite3_file* f, int l) { return _real(f)->pMethods->xLock(_real(f), l); }
    static int _unlock(sqlite3_file* f, int l) { return _real(f)->pMethods->xUnlock(_real(f), l); }
    static int _checkReserved(sqlite3_file* f, int* out) {
        return _real(f)->pMethods->xCheckReservedLock(_real(f), out);
    }
    static int _fileControl(sqlite3_file* f, int op, void* arg) {
        return _real(f)->pMethods->xFileControl(_real(f), op, arg);
    }
    static int _sectorSize(sqlite3_file* f) { return _real(f)->pMethods->xSectorSize(_real(f)); }
    static int _characteristics(sqlite3_file* f) { return _real(f)->pMethods->xDeviceCharacteristics(_real(f)); }
    static int _shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return _real(f)->pMethods->xShmMap(_real(f), region, size, extend, out);
    }
    static int _shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return _real(f)->pMethods->xShmLock(_real(f), offset, n, flags);
    }
    static void _shmBarrier(sqlite3_file* f) { _real(f)->pMethods->xShmBarrier(_real(f)); }
    static int _shmUnmap(sqlite3_file* f, int del) { return _real(f)->pMethods->xShmUnmap(_real(f), del); }
    static int _fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
        return _real(f)->pMethods->xFetch(_real(f), o, n, out);
    }
    static int _unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
        return _real(f)->pMethods->xUnfetch(_real(f), o, p);
    }

    // Version 3 tells SQLite that the shared-memory and fetch methods are present too.
    static inline const sqlite3_io_methods _methods = {
        3,          &_close,         &_read,        &_write,      &_truncate,        &_sync,   &_fileSize, &_lock,
        &_unlock,   &_checkReserved, &_fileControl, &_sectorSize, &_characteristics, &_shmMap, &_shmLock,  &_shmBarrier,
        &_shmUnmap, &_fetch,         &_unfetch,
    };

    sqlite3_vfs* _base = nullptr;
    sqlite3_vfs _vfs{};
};
