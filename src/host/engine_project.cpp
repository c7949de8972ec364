/*
 * Derives the application library's path and its entry arguments from the program's folder and
 * command line.
 */
#include "host/engine_project.h"

#include <QDir>

EngineProject EngineProject::forProgram(const QString& programDir, const QStringList& arguments) {
    EngineProject project;
    project.dataFolder = QDir(programDir).filePath(QStringLiteral("data"));
#if defined(Q_OS_WIN)
    project.appLibrary = QStringLiteral("app.dll");
#else
    project.appLibrary = QStringLiteral("app.so");
#endif
    // Drops the program name; an empty command line simply gives an empty list.
    project.entryArguments = arguments.mid(1);
    return project;
}

QString EngineProject::appLibraryPath() const { return QDir(dataFolder).filePath(appLibrary); }
