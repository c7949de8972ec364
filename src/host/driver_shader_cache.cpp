#include "host/driver_shader_cache.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#if !defined(_WIN32)
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#endif

std::optional<bool> driverBoolean(const char* value) {
    if (!value) return std::nullopt;
    const std::string_view text(value);
    const auto is = [text](std::string_view word) {
        return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    if (is("1") || is("true") || is("y") || is("yes")) return true;
    if (is("0") || is("false") || is("n") || is("no")) return false;
    return std::nullopt;
}

std::optional<std::string> driverCacheIndexPath(const std::function<const char*(const char*)>& lookup,
                                                const std::string& home) {
    // Mesa reads the older name only while the newer one is not set at all ("" counts as set).
    const char* disable = lookup("MESA_SHADER_CACHE_DISABLE");
    if (!disable) disable = lookup("MESA_GLSL_CACHE_DISABLE");
    // Only a word the driver reads as "off" turns the cache off; any other value leaves it on,
    // and then the index is given its space.
    if (driverBoolean(disable).value_or(false)) return std::nullopt;
    // Another layout of the cache, the user's choice, is left as it is.
    for (const char* layout : {"MESA_DISK_CACHE_SINGLE_FILE", "MESA_DISK_CACHE_DATABASE"})
        if (driverBoolean(lookup(layout)).value_or(false)) return std::nullopt;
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
    // Space for the index's own bytes that have none (all of them in a new file); the others are
    // left as they are. A file cut short by an earlier try is made whole. A larger file gets no
    // more than the driver's size: the driver cuts the file to that size as it maps it, and
    // allocating the rest of an index grown by anything (10 GB of holes) would fill the disk.
    const bool allocated = fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                           posix_fallocate(file, 0, off_t(kDriverCacheIndexSize)) == 0;
    close(file);
    return allocated;
}

void keepDriverShaderCacheSafe() {
    const passwd* user = getpwuid(getuid());
    const std::optional<std::string> index = driverCacheIndexPath([](const char* name) { return std::getenv(name); },
                                                                  user && user->pw_dir ? user->pw_dir : "");
    // Replaces a "false" of the user's too: with no room for the index the driver would be killed
    // by its first write to it.
    if (index && !allocateDriverCacheIndex(*index)) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

#else

// The Windows program leaves the driver's cache as it is.
bool allocateDriverCacheIndex(const std::string&) { return false; }

void keepDriverShaderCacheSafe() {}

#endif
