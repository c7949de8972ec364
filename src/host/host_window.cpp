#include "host/host_window.h"

#include <QFileInfo>
#include <QQuickItem>

namespace {
using AppStart = bool (*)(QQmlEngine*, QQuickWindow*, const QStringList*);
}

HostWindow::HostWindow(EngineProject project) : _project(std::move(project)) {}

HostWindow::~HostWindow() {
    // The root view belongs to the window; the engine goes after it. The library stays
    // loaded: code from it may still run during process exit.
    const auto children = contentItem()->childItems();
    for (QQuickItem* child : children) delete child;
    _engine.reset();
    // The application's orderly end: its services and databases close, its journal is written out.
    if (_appLibrary.isLoaded())
        if (auto stop = reinterpret_cast<void (*)()>(_appLibrary.resolve("tarvoltAppStop"))) stop();
}

bool HostWindow::create(const QString& title, QPoint origin, QSize size) {
    setTitle(title);
    setGeometry(QRect(origin, size));

    const QString path = _project.appLibraryPath();
    if (!QFileInfo::exists(path)) {
        _lastError = QStringLiteral("нет библиотеки приложения %1").arg(path);
        return false;
    }
    _appLibrary.setFileName(path);
    _appLibrary.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    if (!_appLibrary.load()) {
        _lastError = QStringLiteral("библиотека приложения не загружена: %1").arg(_appLibrary.errorString());
        return false;
    }
    auto start = reinterpret_cast<AppStart>(_appLibrary.resolve("tarvoltAppStart"));
    if (!start) {
        _lastError = QStringLiteral("в библиотеке приложения нет точки входа tarvoltAppStart");
        return false;
    }

    _engine = std::make_unique<QQmlEngine>();
    if (!start(_engine.get(), this, &_project.entryArguments)) {
        _lastError = QStringLiteral("приложение не запустилось");
        return false;
    }
    return true;
}
