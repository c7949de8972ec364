#pragma once

#include "settings/app_release.h"

#include <QFuture>
#include <QString>

#include <optional>

// Where the program learns about its latest published release; the release repository's client
// implements it.
class ReleaseSource {
public:
    virtual ~ReleaseSource() = default;

    // The latest release, or none when the repository has none (or its tag is no version).
    // Fails when the repository cannot be asked or answers badly.
    [[nodiscard]] virtual QFuture<std::optional<AppRelease>> fetchLatestRelease() = 0;
};

// The latest release when it is newer than `installedVersion`, none otherwise. Failures of the
// query reach the caller.
[[nodiscard]] QFuture<std::optional<AppRelease>> checkForUpdate(ReleaseSource& source, const QString& installedVersion);
