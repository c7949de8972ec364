// Test main: GoogleTest on a Qt application object so that event loops, timers and
// sockets work in every test. GUI tests get a QApplication (widgets, charts, windows).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#ifdef TARVOLT_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    // Where the built program and the sources are, for tests that start or read them.
    qputenv("TARVOLT_BIN_DIR", TARVOLT_BIN_DIR);
    qputenv("TARVOLT_SOURCE_DIR", TARVOLT_SOURCE_DIR);
    // Qt wants a private runtime folder: one in the build tree.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", TARVOLT_TEST_RUNTIME_DIR);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#ifndef TARVOLT_TEST_GUI
    // Plain tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
