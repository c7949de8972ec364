#pragma once

#include <QStringList>

class QQuickWindow;
class QQmlEngine;
class ProviderContainer;

// Start-up of the application code inside a window and engine made by the host program. The
// first call creates the provider container, writes "Запуск приложения" into the journal and
// waits for the node databases to be prepared (the documents folder is made when missing); every
// call registers the QML modules and loads the root view `MeshApp` into `window`, after which the
// automatic connection to the most recent endpoint starts (once per process). Returns false
// (with a message on stderr) when the root view cannot be created.
bool appMain(QQmlEngine& engine, QQuickWindow& window, const QStringList& arguments);

// The provider container made by appMain; null before it ran.
ProviderContainer* appProviders();

// Registers the application's QML modules with the engine's type system (idempotent).
// Tests that load pages without the host call this first.
void registerAppQmlModules(QQmlEngine& engine);
