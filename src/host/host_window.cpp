#include "host/host_window.h"

#include <QFileInfo>
#include <QPointer>
#include <QQuickItem>

namespace {
using AppStart = bool (*)(QQmlEngine*, QQuickWindow*, const QStringList*);
}

// The load is started in the argument of the delegated constructor: before the window's base,
// whose graphics set-up it then runs beside.
HostWindow::HostWindow(EngineProject project)
    : HostWindow(project, std::make_unique<AppLibraryLoad>(project.appLibraryPath())) {}

HostWindow::HostWindow(EngineProject project, std::unique_ptr<AppLibraryLoad> load)
    : _project(std::move(project)), _appLoad(std::move(load)) {}

HostWindow::~HostWindow() {
    // The root view belongs to the window; the engine goes after it. The library stays
    // loaded: code from it may still run during process exit.
    // Deleting one item may delete another with it (an item shown in the window's content but
    // owned by the root view): each is deleted only while it still exists.
    const QList<QQuickItem*> children = contentItem()->childItems();
    const QList<QPointer<QQuickItem>> items(children.cbegin(), children.cend());
    for (const QPointer<QQuickItem>& child : items) delete child.data();
    _engine.reset();
    // The application's orderly end: its services and databases close, its journal is written out.
    QLibrary& library = _appLoad->library();
    if (library.isLoaded())
        if (auto stop = reinterpret_cast<void (*)()>(library.resolve("tarvoltAppStop"))) stop();
}

bool HostWindow::create(const QString& title, QPoint origin, QSize size) {
    setTitle(title);
    setGeometry(QRect(origin, size));

    const QString path = _project.appLibraryPath();
    QLibrary& library = _appLoad->library();
    if (!QFileInfo::exists(path)) {
        _lastError = QStringLiteral("нет библиотеки приложения %1").arg(path);
        return false;
    }
    if (!library.isLoaded()) {
        _lastError = QStringLiteral("библиотека приложения не загружена: %1").arg(library.errorString());
        return false;
    }
    auto start = reinterpret_cast<AppStart>(library.resolve("tarvoltAppStart"));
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
