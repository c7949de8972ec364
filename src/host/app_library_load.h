#pragma once

#include <QLibrary>
#include <QString>

#include <thread>

// The application library, loaded on a thread of its own from the moment this object is made:
// the dynamic loader's work for it (its libraries, its relocations, its static data) then runs
// beside the window's own set-up on the UI thread instead of after it. The same thread then runs
// what the library does ahead of its start (its entry `tarvoltAppPrepare`, when it has one) and
// reads the system's font configuration, which the application's first view needs (its icon font
// is registered first thing) and which the UI thread would otherwise read then. library() waits
// for all of it to end; the library stays loaded when this object goes.
class AppLibraryLoad {
public:
    explicit AppLibraryLoad(const QString& path);
    ~AppLibraryLoad();

    AppLibraryLoad(const AppLibraryLoad&) = delete;
    AppLibraryLoad& operator=(const AppLibraryLoad&) = delete;

    // The library once its load has ended: loaded, or with the loader's message in
    // errorString(). Only the thread that made this object calls it.
    QLibrary& library();

private:
    void _finish();

    QLibrary _library;
    std::thread _loading;
};
