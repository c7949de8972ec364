#include "host/driver_shader_cache.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#endif

std::optional<std::string> driverCacheIndexPath(const std::function<const char*(const char*)>& lookup,
                                                const std::string& home) {
    // Mesa reads "" in these as not set.
    for (const char* choice : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_DISK_CACHE_SINGLE_FILE",
                               "MESA_DISK_CACHE_DATABASE"}) {
        const char* value = lookup(choice);
        if (value && *value) return std::nullopt;
    }
    // The first of these that is set is the folder, even when it is "" (and Mesa then fails to
    // make its cache).
    for (const char* variable : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "XDG_CACHE_HOME"}) {
        if (const char* folder = lookup(variable)) {
            if (!*folder) return std::nullopt;
            return std::string(folder) + "/mesa_shader_cache/index";
        }
    }
    if (home.empty()) return std::nullopt;
    return home + "/.cache/mesa_shader_cache/index";
}

#if !defined(_WIN32)

bool allocateDriverCacheIndex(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) return false;
    // Never through a link: a link there would have another file grown (or made) in its place.
    // A new index is its owner's alone; an existing one keeps its mode.
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return false;
    struct stat status {};
    // Space for the bytes that have none (all of them in a new file); the others are left as they
    // are. A file cut short by an earlier try is made whole.
    const bool allocated = fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                           posix_fallocate(file, 0, std::max<off_t>(status.st_size, off_t(kDriverCacheIndexSize))) == 0;
    close(file);
    return allocated;
}

void keepDriverShaderCacheSafe() {
    const passwd* user = getpwuid(getuid());
    const std::optional<std::string> index = driverCacheIndexPath([](const char* name) { return std::getenv(name); },
                                                                  user && user->pw_dir ? user->pw_dir : "");
    if (index && !allocateDriverCacheIndex(*index)) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

#else

// The Windows program leaves the driver's cache as it is.
bool allocateDriverCacheIndex(const std::string&) { return false; }

void keepDriverShaderCacheSafe() {}

#endif
