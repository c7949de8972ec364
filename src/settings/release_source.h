#pragma once

#include "settings/app_release.h"

#include <QFuture>
#include <QString>

#include <optional>

// Where the update check learns of a newer release: the release repository's client implements
// it. `checkForUpdate` gives the newest release when its version is newer than the installed one,
// none when there is no release or it is not newer, and fails when the repository cannot be asked
// or answers badly.
class ReleaseSource {
public:
    virtual ~ReleaseSource() = default;
    virtual QFuture<std::optional<AppRelease>> checkForUpdate(const QString& installedVersion) = 0;
};
