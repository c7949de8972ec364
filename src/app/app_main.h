#pragma once

#include <QStringList>

class QQuickWindow;
class QQmlEngine;
class ProviderContainer;

// Start-up of the application code inside a window and engine made by the host program:
// creates the provider container, registers the QML modules and loads the root view
// `MeshApp` into `window`. Returns false (with a message on stderr) when the root view
// cannot be created.
bool appMain(QQmlEngine& engine, QQuickWindow& window, const QStringList& arguments);

// The provider container made by appMain; null before it ran.
ProviderContainer* appProviders();

// Registers the application's QML modules with the engine's type system (idempotent).
// Tests that load pages without the host call this first.
void registerAppQmlModules(QQmlEngine& engine);
