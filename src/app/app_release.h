// A published release of the program: its version, its web page and its notes.
#pragma once

#include <QString>
#include <QUrl>

struct AppRelease {
    // The release's tag without one leading "v" ("1.4.2").
    QString version;
    // The release's web page; always an https address on the release host.
    QUrl pageUrl;
    // The release notes in Markdown; empty when the release has none.
    QString notes;

    bool operator==(const AppRelease& other) const = default;
};
