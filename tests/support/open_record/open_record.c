/* Records the mode with which files are created in one folder, for tests of files that must never
 * be open to others. Linked into a test program as a shared library ahead of the C library, its
 * open functions take the place of the C library's for every library of the program (Qt and the
 * program's own included), record a creation under the watched folder and pass the call on. */
#undef _FILE_OFFSET_BITS
#define _GNU_SOURCE
#include "open_record.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>

#define OPEN_RECORD_MAX 64

static char watched[4096];
static int recording;
static int count;
static unsigned modes[OPEN_RECORD_MAX];

static int creates(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

static void note(const char* path, int flags, unsigned mode) {
    if (!recording || !creates(flags) || path == NULL) return;
    if (strncmp(path, watched, strlen(watched)) != 0) return;
    if (count < OPEN_RECORD_MAX) modes[count] = mode;
    ++count;
}

#define OPEN_RECORD_MODE(flags, mode)   \
    unsigned mode = 0;                  \
    if (creates(flags)) {               \
        va_list args;                   \
        va_start(args, flags);          \
        mode = va_arg(args, unsigned);  \
        va_end(args);                   \
    }

typedef int (*open_fn)(const char*, int, ...);
typedef int (*openat_fn)(int, const char*, int, ...);

int open(const char* path, int flags, ...) {
    OPEN_RECORD_MODE(flags, mode)
    note(path, flags, mode);
    static open_fn next;
    if (!next) next = (open_fn)dlsym(RTLD_NEXT, "open");
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    OPEN_RECORD_MODE(flags, mode)
    note(path, flags, mode);
    static open_fn next;
    if (!next) next = (open_fn)dlsym(RTLD_NEXT, "open64");
    return next(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    OPEN_RECORD_MODE(flags, mode)
    note(path, flags, mode);
    static openat_fn next;
    if (!next) next = (openat_fn)dlsym(RTLD_NEXT, "openat");
    return next(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    OPEN_RECORD_MODE(flags, mode)
    note(path, flags, mode);
    static openat_fn next;
    if (!next) next = (openat_fn)dlsym(RTLD_NEXT, "openat64");
    return next(dir, path, flags, mode);
}

void open_record_start(const char* folder) {
    strncpy(watched, folder, sizeof watched - 1);
    watched[sizeof watched - 1] = 0;
    count = 0;
    recording = 1;
}

void open_record_stop(void) { recording = 0; }

int open_record_count(void) { return count; }

unsigned open_record_mode(int index) { return index >= 0 && index < count && index < OPEN_RECORD_MAX ? modes[index] : 0; }
