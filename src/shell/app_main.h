#pragma once

#include <QStringList>

#include <memory>

class Clock;
class QQuickWindow;
class QQmlEngine;
class ProviderContainer;
class ReleaseSource;
class ShellServices;

// Start-up of the application code inside a window and engine made by the host program. The
// first call (and the first after appShutDown) creates the provider container, writes "Запуск
// приложения" into the journal, waits for the node databases to be prepared (the documents
// folder is made when missing) and makes the shell's services; every call registers the QML
// modules and loads the root view `MeshApp` into `window`. The root view's first start begins the
// automatic connection to the most recent endpoint (once per container), keeps the background
// services alive and journals the window's trips to the background. The first argument that
// begins with "/" is the starting location. `options` matter to the first start only. Returns
// false (with a message on stderr) when the root view cannot be created.
struct AppStartOptions {
    // Where the update check asks for a newer release; none: the release repository.
    std::shared_ptr<ReleaseSource> releaseSource;
    // What "now" is (ProviderContainer::Options::clock); none: the system's.
    std::shared_ptr<const Clock> clock;
};
bool appMain(QQmlEngine& engine, QQuickWindow& window, const QStringList& arguments,
             const AppStartOptions& options = {});

// What the start can do ahead on any thread, before the window's engine exists: the host calls it
// on the thread that loads the application library, beside the window's own set-up. The QML
// types are registered and the default theme's colours made; appMain does whatever of that is
// still undone.
void appPrepare();

// The end of an orderly exit, called by the host once its window and engine are gone: the shell's
// services and the provider container go (the radio link and the database handles are closed)
// and the journal's pending lines are written out. A later appMain starts afresh; the program
// runs once per support folder, so a start in the same process needs another one (tests give
// each start a home of its own).
void appShutDown();

// Registers the application's QML modules and fonts with the engine (idempotent) and, once the
// application was started, attaches the features' contexts to it. Tests that load pages without
// the host call this first.
void registerAppQmlModules(QQmlEngine& engine);
