#pragma once

#include <QString>
#include <QStringList>

// What the engine is started with: where the application code lives and the arguments
// handed to its entry point. Paths are relative to the program's folder.
struct EngineProject {
    QString dataFolder;  // "data"
    QString appLibrary;  // the `app` library file inside dataFolder
    QStringList entryArguments;

    // The project of the program in `programDir` with the command line `arguments`
    // (the program name first, which is not passed on).
    static EngineProject forProgram(const QString& programDir, const QStringList& arguments);

    QString appLibraryPath() const;
};
