#pragma once

#include "shell/app_main.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QTest>

// Ends the application started in a test (appShutDown) when it goes out of scope, as the host
// does on exit: declared before the test's engine and window, it ends the application after them.
// The next start in the program then begins afresh, with nothing left from this test.
class AppShutDownAtEnd {
public:
    AppShutDownAtEnd() = default;
    AppShutDownAtEnd(const AppShutDownAtEnd&) = delete;
    AppShutDownAtEnd& operator=(const AppShutDownAtEnd&) = delete;
    ~AppShutDownAtEnd() { appShutDown(); }
};

// The application as the program starts it, in a window of the test display; it is ended again
// when the window goes. Tests that use it link tm_shell.
class AppWindow {
public:
    // Starts the application in a window of that size, with the program's arguments (a start
    // address) and start options, and shows it; false when the start failed or the window was
    // never exposed.
    bool show(QSize size = QSize(1280, 720), const QStringList& arguments = {}, const AppStartOptions& options = {}) {
        window.resize(size);
        if (!appMain(engine, window, arguments, options)) return false;
        window.show();
        return QTest::qWaitForWindowExposed(&window, 60000) && root() != nullptr;
    }

    // The root view, once started.
    QQuickItem* root() const { return window.contentItem()->childItems().value(0); }

private:
    // Destroyed after the window and the engine.
    AppShutDownAtEnd _shutDown;

public:
    QQmlEngine engine;
    QQuickWindow window;
};
