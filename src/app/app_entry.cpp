// The entry point that the host program resolves in the `app` library.
#include "shell/app_main.h"

#include <QQmlEngine>
#include <QQuickWindow>

extern "C" __attribute__((visibility("default"))) bool tarvoltAppStart(QQmlEngine* engine, QQuickWindow* window,
                                                                       const QStringList* arguments) {
    if (!engine || !window) return false;
    return appMain(*engine, *window, arguments ? *arguments : QStringList{});
}

extern "C" __attribute__((visibility("default"))) void tarvoltAppStop() { appShutDown(); }
