#include "host/app_library_load.h"

#include <QFontDatabase>

AppLibraryLoad::AppLibraryLoad(const QString& path) {
    _library.setFileName(path);
    // Its symbols serve the libraries it loads later (the toolkit's plugins).
    _library.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    _loading = std::thread([this] {
        _library.load();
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
