#pragma once

// What the benchmarks that drive the running application share: a home of their own in a
// temporary folder (the update check off, so that no request leaves the machine), the
// application's root view started in a window, and the process's memory.

#include "bench_timing.h"

#include "shell/app_main.h"
#include "store/app_database.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <utility>

#include <malloc.h>

namespace bench {

// Draws on the offscreen platform unless a display or a platform is given; before the
// application object is made.
inline void offscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Points HOME, the XDG data and configuration folders and the documents folder into `home` and
// stores the update check off with `settings` in the application's settings database.
inline void useHome(const QTemporaryDir& home, const QList<std::pair<QString, QString>>& settings = {}) {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    QDir().mkpath(AppDatabase::documentsFolder());
    auto appDb = AppDatabase::onFile(AppDatabase::pathOf(AppDatabase::appDbName()));
    wait(appDb->setSetting(QStringLiteral("update.autoCheck"), QStringLiteral("false")));
    for (const auto& [key, value] : settings) wait(appDb->setSetting(key, value));
    wait(appDb->close());
}

// The application in `window` of that size, opened at `route`: its root view, or null when it
// did not start.
inline QQuickItem* startApp(QQmlEngine& engine, QQuickWindow& window, QSize size, const QString& route) {
    window.resize(size);
    if (!appMain(engine, window, {route})) return nullptr;
    window.show();
    return window.contentItem()->childItems().value(0);
}

// The first item of that object name under `item` (itself included), depth first.
inline QQuickItem* findNamed(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findNamed(child, name)) return found;
    return nullptr;
}

// "VmRSS" (resident now) or "VmHWM" (resident at most) of this process in MB.
inline double memoryMb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0.0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0.0;
}

// The resident memory once the allocator gave its free pages back (as the program does once a
// minute while it draws), in MiB.
inline double trimmedMb() {
    malloc_trim(0);
    return memoryMb("VmRSS:");
}

// The figures of one run, by name in the order they were told.
class Figures {
public:
    void tell(const QString& name, double value) { _told.append({name, value}); }
    const QList<std::pair<QString, double>>& told() const { return _told; }

private:
    QList<std::pair<QString, double>> _told;
};

}  // namespace bench
