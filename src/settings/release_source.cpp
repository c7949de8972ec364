/*
 * Chains a version comparison onto the source's query; when either version does not parse, the
 * result is none.
 */
#include "settings/release_source.h"

#include "settings/release_version.h"

QFuture<std::optional<AppRelease>> checkForUpdate(ReleaseSource& source, const QString& installedVersion) {
    return source.fetchLatestRelease().then([installedVersion](const std::optional<AppRelease>& release) {
        if (release && isNewerVersion(release->version, installedVersion)) return release;
        return std::optional<AppRelease>();
    });
}
