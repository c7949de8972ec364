// Where the program learns about its latest published release.
#pragma once

#include "app/app_release.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

class ReleaseSource {
public:
    virtual ~ReleaseSource() = default;

    // The latest release, or none when the repository has none (or its tag is no version).
    // Fails with UpdateCheckError.
    virtual QFuture<std::optional<AppRelease>> fetchLatestRelease() = 0;
};

// The latest release when it is newer than `installedVersion`, none otherwise. Failures of the
// query reach the caller.
QFuture<std::optional<AppRelease>> checkForUpdate(ReleaseSource& source, const QString& installedVersion);
