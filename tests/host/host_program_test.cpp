// The real program, started as a user starts it, seen from outside through the X display.
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"
#include "support/x11_windows.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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

// The fake radio from the build tree on a free port of 127.0.0.1; its address, or "" when it did
// not come up.
QString startFakeRadio(QProcess& radio, int nodes) {
    radio.start(QDir(qEnvironmentVariable("TARVOLT_BIN_DIR")).filePath(QStringLiteral("fake_radio")),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--nodes"), QString::number(nodes)});
    if (!radio.waitForStarted(5000))
        return {};
    QString address;
    waitFor(
        [&] {
            const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+)"))
                                                      .match(QString::fromUtf8(radio.peek(4096)));
            if (match.hasMatch())
                address = match.captured(1);
            return !address.isEmpty();
        },
        10000);
    return address;
}

QVariant fileValue(const QString& file, const QString& sql) {
    if (!QFileInfo::exists(file))
        return QVariant();
    try {
        SqlConnection reader(file);
        return reader.queryValue(sql);
    } catch (const SqlError&) {
        // Not created yet, or locked for a moment by the program.
        return QVariant();
    }
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(5000);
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

    // Other tests may show their own program on the same display: look only at this one's windows.
    const qint64 pid = program.processId();
    const bool shown = waitFor([pid] { return x11::windowTitles(pid).contains("Tarvolt Mesh"); }, 20000);
    ASSERT_TRUE(shown) << "stderr: " << program.readAllStandardError().toStdString();

    ASSERT_TRUE(x11::closeWindow("Tarvolt Mesh", pid));
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

// A run that talked to a radio ends as promptly as one that did not: nothing left over from the
// radio session (its link, its timers, the databases it filled) holds the exit up.
TEST(HostProgram, ExitsPromptlyWhenClosedAfterARadioSession) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display: run the tests under xvfb-run";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));

    QProcess radio;
    const QString address = startFakeRadio(radio, 10);
    ASSERT_FALSE(address.isEmpty()) << radio.readAllStandardError().toStdString();
    // An earlier run connected to it, so this one connects by itself.
    {
        AppDatabase app(std::make_unique<Database>(AppDatabase::defaultOptions(documents + QStringLiteral("/durazodaze.sqlite"))));
        app.touchRecent(QStringLiteral("tcp"), address, QStringLiteral("fake radio"), std::nullopt).waitForFinished();
        app.close().waitForFinished();
    }

    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();
    const qint64 pid = program.processId();
    ASSERT_TRUE(waitFor([pid] { return x11::windowTitles(pid).contains("Tarvolt Mesh"); }, 20000))
        << "stderr: " << program.readAllStandardError().toStdString();
    // Ready: the connection got the radio's node number.
    const QString appDb = documents + QStringLiteral("/durazodaze.sqlite");
    ASSERT_TRUE(waitFor(
        [&] { return fileValue(appDb, QStringLiteral("SELECT node_num FROM recent_connections")).toLongLong() != 0; },
        60000))
        << "stderr: " << program.readAllStandardError().toStdString();

    QElapsedTimer sinceClose;
    ASSERT_TRUE(x11::closeWindow("Tarvolt Mesh", pid));
    sinceClose.start();
    const bool ended = program.waitForFinished(10000);
    const qint64 exitMs = sinceClose.elapsed();
    RecordProperty("exit_ms", static_cast<int>(exitMs));
    stop(program);
    stop(radio);
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // An idle machine needs well under 100 ms and a loaded one a few hundred; a wait on a timer or
    // on the link (seconds) shows as a failure.
    EXPECT_LT(exitMs, 1500) << "the program took " << exitMs << " ms to end";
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
