#include "host/app_library_load.h"

#include <QFontDatabase>

AppLibraryLoad::AppLibraryLoad(const QString& path) {
    _library.setFileName(path);
    // Its symbols stay its own (RTLD_LOCAL): nothing loaded later binds to them, and every
    // library the window loads meanwhile (the graphics driver's, with thousands of symbols) would
    // otherwise search the application library and all the libraries it brings, symbol by symbol.
    _library.setLoadHints({});
    _loading = std::thread([this] {
        // What the application can do ahead, off the window's thread (none in an older library).
        if (_library.load())
            if (auto prepare = reinterpret_cast<void (*)()>(_library.resolve("tarvoltAppPrepare"))) prepare();
        // The font database is safe to fill from any thread; the toolkit itself does so on its
        // QML loading thread.
        (void)QFontDatabase::families();
    });
}

AppLibraryLoad::~AppLibraryLoad() { _finish(); }

QLibrary& AppLibraryLoad::library() {
    _finish();
    return _library;
}

void AppLibraryLoad::_finish() {
    if (_loading.joinable()) _loading.join();
}
