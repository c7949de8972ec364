#pragma once

#include <QString>
#include <QUrl>

// A published release of the program: its version (the tag without one leading "v"), its web
// page and its notes in Markdown ("" when it has none); an immutable value.
struct AppRelease {
    QString version;
    QUrl pageUrl;
    QString notes;

    bool operator==(const AppRelease&) const = default;
};
