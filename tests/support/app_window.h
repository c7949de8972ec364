#pragma once

#include "shell/app_main.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QTest>

// The application as the program starts it, in a window of the test display. Tests that use it
// link tm_shell.
class AppWindow {
public:
    // Starts the application in a window of that size, with the program's arguments (a start
    // address), and shows it; false when the start failed or the window was never exposed.
    bool show(QSize size = QSize(1280, 720), const QStringList& arguments = {}) {
        window.resize(size);
        if (!appMain(engine, window, arguments)) return false;
        window.show();
        return QTest::qWaitForWindowExposed(&window, 60000) && root() != nullptr;
    }

    // The root view, once started.
    QQuickItem* root() const { return window.contentItem()->childItems().value(0); }

    QQmlEngine engine;
    QQuickWindow window;
};
