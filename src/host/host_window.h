#pragma once

#include "host/engine_project.h"

#include <QLibrary>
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
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    // Geometry in logical pixels (Qt scales them by the monitor's DPI). False, with the
    // reason in lastError(), when the application code cannot be loaded or started.
    bool create(const QString& title, QPoint origin, QSize size);

    QString lastError() const { return _lastError; }

private:
    EngineProject _project;
    QLibrary _appLibrary;
    std::unique_ptr<QQmlEngine> _engine;
    QString _lastError;
};
