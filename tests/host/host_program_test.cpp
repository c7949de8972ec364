// The real program, started as a user starts it, seen from outside through the X display.
#include "support/x11_windows.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString programPath() { return QDir(qEnvironmentVariable("TARVOLT_BIN_DIR")).filePath("tarvolt_mesh"); }

QProcessEnvironment programEnvironment(const QString& home) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home);
    return env;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    return condition();
}

}  // namespace

TEST(HostProgram, OpensItsWindowAndExitsWithZeroWhenClosed) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display: run the tests under xvfb-run";
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();

    const bool shown = waitFor([] { return x11::windowTitles().contains("Tarvolt Mesh"); }, 20000);
    ASSERT_TRUE(shown) << "stderr: " << program.readAllStandardError().toStdString();

    ASSERT_TRUE(x11::closeWindow("Tarvolt Mesh"));
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

TEST(HostProgram, FailsWithOneWhenTheApplicationLibraryIsMissing) {
    // A copy of the program in a folder whose data/ holds no application library.
    QTemporaryDir dir;
    const QString copy = dir.filePath("tarvolt_mesh");
    ASSERT_TRUE(QFile::copy(programPath(), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    QDir(dir.path()).mkdir("data");

    QProcess program;
    auto env = programEnvironment(dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(copy, {});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 1);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.contains("нет библиотеки приложения")) << err.toStdString();
}
