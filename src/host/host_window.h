#pragma once

#include "host/app_library_load.h"
#include "host/engine_project.h"

#include <QPoint>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSize>

#include <memory>

// The program's one top-level window. Creating it loads the application code from the
// project's data folder, starts the engine on it and puts the root view into the window.
class HostWindow : public QQuickWindow {
    Q_OBJECT

public:
    // The application library starts loading here, before the window's own set-up, and is
    // waited for by create().
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    // Geometry in logical pixels (Qt scales them by the monitor's DPI). False, with the
    // reason in lastError(), when the application code cannot be loaded or started.
    bool create(const QString& title, QPoint origin, QSize size);

    QString lastError() const { return _lastError; }

private:
    HostWindow(EngineProject project, std::unique_ptr<AppLibraryLoad> load);

    EngineProject _project;
    std::unique_ptr<AppLibraryLoad> _appLoad;
    std::unique_ptr<QQmlEngine> _engine;
    QString _lastError;
};
