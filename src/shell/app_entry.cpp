// The entry point that the host program resolves in the `app` library.
#include "shell/app_main.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QtGlobal>

extern "C" Q_DECL_EXPORT bool tarvoltAppStart(QQmlEngine* engine, QQuickWindow* window, const QStringList* arguments) {
    if (!engine || !window) return false;
    return appMain(*engine, *window, arguments ? *arguments : QStringList{});
}

extern "C" Q_DECL_EXPORT void tarvoltAppPrepare() { appPrepare(); }

extern "C" Q_DECL_EXPORT void tarvoltAppStop() { appShutDown(); }
