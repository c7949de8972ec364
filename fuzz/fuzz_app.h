#pragma once

#include <QCoreApplication>

// The application object the Qt classes of a target need, made once for the whole run.
inline void fuzzApplication(const char* target) {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[64];
    qstrncpy(name, target, sizeof(name));
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}
