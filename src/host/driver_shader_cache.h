#pragma once

// The graphics driver's shader cache, kept from ending the program when the disk has no room
// left. Plain C++: it runs before the toolkit's application object exists, and so before any
// graphics library reads its settings.
//
// Mesa keeps the index of its shader cache in a file that it maps into memory, made at its full
// size without disk space behind it. Once the disk is full, the driver's first write to a part of
// the index that has no space yet kills the process with SIGBUS, in the render thread, whenever
// the screen needs a shader it has not compiled before (the first frame, a dialog, a menu). Mesa
// 22.3 (Debian 12's) maps the same index for its other kinds of cache (one file, a database).
// Without the cache every start compiles every shader again (with the software rasteriser a start
// takes nearly twice as long), and the program binaries the toolkit keeps go too: Mesa offers them
// only while its cache is on. So the index is given its disk space before the driver maps it, and
// no write to it can fail; where that cannot be done (the disk is full already), the cache is off
// for the run.

#include <functional>
#include <optional>
#include <string>

// The size of Mesa's index: a 64-bit total and 65 536 keys of 20 bytes.
inline constexpr long long kDriverCacheIndexSize = 8 + 65536LL * 20;

// A boolean setting of the driver as it reads one: "1", "true", "y" or "yes" is true, "0",
// "false", "n" or "no" false, in any case; none for any other value and for none.
std::optional<bool> driverBoolean(const char* value);

// Where Mesa keeps the index for a user whose environment `lookup` tells (nullptr: not set) and
// whose home folder in the password database (which Mesa takes, not HOME) is `home`: in the
// folder "mesa_shader_cache" of MESA_SHADER_CACHE_DIR (or its older name MESA_GLSL_CACHE_DIR),
// else of XDG_CACHE_HOME, else of home/.cache. None when the user turned the cache off
// (MESA_SHADER_CACHE_DISABLE, or while it is not set MESA_GLSL_CACHE_DISABLE, read as true) or
// chose another layout for it (MESA_DISK_CACHE_SINGLE_FILE or MESA_DISK_CACHE_DATABASE read as
// true): that choice is kept as it is. None also where Mesa makes no cache (its folder variable
// set to "", no home folder).
std::optional<std::string> driverCacheIndexPath(const std::function<const char*(const char*)>& lookup,
                                                const std::string& home);

// Gives the index at `path` its disk space: the file and its folders made when missing, its first
// kDriverCacheIndexSize bytes allocated (never more, whatever the file's size), what it holds
// kept. A new index is readable by its owner only. False when the disk has no room for that, the file cannot be made,
// or a link or anything but a regular file stands at the path (a link is never followed).
bool allocateDriverCacheIndex(const std::string& path);

// For this process: the index allocated, or Mesa's cache off for this run
// (MESA_SHADER_CACHE_DISABLE=true, in place of any value the user gave it). Nothing on Windows.
// Call it first in main(), before any other thread runs and before any graphics library reads the
// environment.
void keepDriverShaderCacheSafe();
