// The real program, started as a user starts it, seen from outside through the X display.
#include "shell/single_instance.h"
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"
#include "support/program_run.h"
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

#include <unistd.h>
#include <csignal>

namespace {

using namespace programrun;

QString programPath() { return binPath(QStringLiteral("tarvolt_mesh")); }

// How long a program told to end may take: a closed program ends in about a second, but on a
// machine loaded with builds and tests it has taken more than ten; a program that hangs never ends.
constexpr int endWaitMs = 30000;

// The program on this test's X display.
QProcessEnvironment programEnvironment(const QString& home) { return environment(home, QStringLiteral("xcb")); }

}  // namespace

TEST(HostProgram, OpensItsWindowAndExitsWithZeroWhenClosed) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "no X display: is Xvfb installed? (the GUI test main starts one)";
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();

    // Other tests may show their own program on the same display: look only at this one's windows.
    const qint64 pid = program.processId();
    const bool shown = waitUntil([pid] { return x11::windowTitles(pid).contains("Tarvolt Mesh"); }, 20000);
    ASSERT_TRUE(shown) << "stderr: " << program.readAllStandardError().toStdString();

    ASSERT_TRUE(x11::closeWindow("Tarvolt Mesh", pid));
    ASSERT_TRUE(program.waitForFinished(endWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

// A run that talked to a radio ends when closed, with 0: nothing left over from the radio session
// (its link, its timers, the databases it filled) keeps it running. How long the exit takes
// depends on the machine's load, so it is only recorded (exit_ms in the test's XML output).
TEST(HostProgram, ExitsPromptlyWhenClosedAfterARadioSession) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "no X display: is Xvfb installed? (the GUI test main starts one)";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));

    QProcess radio;
    const QString address = startFakeRadio(radio, 10);
    ASSERT_FALSE(address.isEmpty()) << radio.readAllStandardError().toStdString();
    // An earlier run connected to it, so this one connects by itself.
    storeAppSettings(documents, {}, address);

    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();
    const qint64 pid = program.processId();
    ASSERT_TRUE(waitUntil([pid] { return x11::windowTitles(pid).contains("Tarvolt Mesh"); }, 20000))
        << "stderr: " << program.readAllStandardError().toStdString();
    // Ready: the connection got the radio's node number.
    const QString appDb = documents + QStringLiteral("/durazodaze.sqlite");
    ASSERT_TRUE(waitUntil(
        [&] { return fileValue(appDb, QStringLiteral("SELECT node_num FROM recent_connections")).toLongLong() != 0; },
        60000))
        << "stderr: " << program.readAllStandardError().toStdString();

    QElapsedTimer sinceClose;
    ASSERT_TRUE(x11::closeWindow("Tarvolt Mesh", pid));
    sinceClose.start();
    const bool ended = program.waitForFinished(endWaitMs);
    const qint64 exitMs = sinceClose.elapsed();
    RecordProperty("exit_ms", static_cast<int>(exitMs));
    stop(program);
    stop(radio);
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

TEST(HostProgram, FailsWithOneWhenTheApplicationLibraryIsMissingOrUnloadable) {
    // A copy of the program in a folder whose data/ holds no application library, or a file of
    // that name that is no library (the loader's refusal comes from the thread that loads it).
    struct Case {
        const char* name;
        QByteArray library;  // empty: no file
        const char* message;
    };
    const Case cases[] = {
        {"missing", {}, "нет библиотеки приложения"},
        {"not a library", "not a shared object\n", "библиотека приложения не загружена: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString copy = dir.filePath("tarvolt_mesh");
        ASSERT_TRUE(QFile::copy(programPath(), copy));
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
        QDir(dir.path()).mkdir("data");
        if (!c.library.isEmpty()) {
            QFile library(dir.filePath("data/app.so"));
            ASSERT_TRUE(library.open(QIODevice::WriteOnly));
            library.write(c.library);
        }

        QProcess program;
        program.setProcessEnvironment(environment(dir.path()));
        program.start(copy, {});
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
    }
}

// ---- One instance, and the orderly exit on signals ----------------------------------------------

namespace {

QString supportFolder(const QString& home) { return home + "/.local/share/Tarvolt Mesh"; }

QString integrityOf(const QString& file) {
    try {
        SqlConnection reader(file);
        return reader.queryValue(QStringLiteral("PRAGMA integrity_check")).toString();
    } catch (const SqlError& error) {
        return QString::fromUtf8(error.what());
    }
}

QStringList databaseFiles(const QString& home) {
    return QDir(home + "/Documents").entryList({"*.sqlite*"}, QDir::Files, QDir::Name);
}

// Runs the program to its end (at most a minute) while this thread's event loop keeps going.
bool runToEnd(QProcess& program, const QString& home, const QString& platform = "offscreen") {
    program.setProcessEnvironment(environment(home, platform));
    program.start(programPath(), {});
    if (!program.waitForStarted(5000)) return false;
    return waitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000);
}

}  // namespace

// The running instance is this test: it holds the lock and serves the hand-over port of the
// program's support folder. A start of the program then hands over and ends with 0 before it
// opens any database; a stale port still ends with 0.
TEST(HostProgram, ASecondStartHandsOverAndEndsWithZeroBeforeAnyDatabase) {
    QTemporaryDir home;
    int activations = 0;
    const auto claim = SingleInstance::claim(supportFolder(home.path()), [&] { ++activations; });
    ASSERT_EQ(claim.outcome, SingleInstance::Outcome::claimed) << claim.error.toStdString();

    QProcess second;
    ASSERT_TRUE(runToEnd(second, home.path()));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }, 30000));
    EXPECT_TRUE(databaseFiles(home.path()).isEmpty()) << databaseFiles(home.path()).join(' ').toStdString();

    // A port nobody answers on: nothing is activated, the second start still ends with 0.
    QFile port(supportFolder(home.path()) + "/instance.port");
    ASSERT_TRUE(port.open(QIODevice::WriteOnly | QIODevice::Truncate));
    port.write("1");
    port.close();
    QProcess third;
    ASSERT_TRUE(runToEnd(third, home.path()));
    EXPECT_EQ(third.exitCode(), 0) << third.readAllStandardError().toStdString();
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(databaseFiles(home.path()).isEmpty());
}

// Two real programs on one home: the second ends with 0 and the first goes on until closed.
TEST(HostProgram, TwoStartsLeaveOneProgramRunning) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "no X display: is Xvfb installed? (the GUI test main starts one)";
    QTemporaryDir home;
    QProcess first;
    first.setProcessEnvironment(programEnvironment(home.path()));
    first.start(programPath(), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    const qint64 pid = first.processId();
    ASSERT_TRUE(waitUntil([pid] { return x11::windowTitles(pid).contains("Tarvolt Mesh"); }, 20000))
        << first.readAllStandardError().toStdString();
    const QStringList databases = databaseFiles(home.path());

    QProcess second;
    ASSERT_TRUE(runToEnd(second, home.path(), "xcb"));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(databaseFiles(home.path()), databases);

    // The first came to the front, above the program's other (1x1, same title) window, which a
    // close by title might now reach first: end it by its process.
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(endWaitMs));
    EXPECT_EQ(first.exitCode(), 0);
    // The second start wrote nothing but its first line into the shared journal (if even that).
    EXPECT_LE(journalText(home.path()).count("Запуск приложения"), 2);
}

// A lock that fails for another reason than a running instance: the program runs without the
// guard and says so in the journal.
TEST(HostProgram, ALockErrorIsJournalledAndTheProgramRuns) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "no X display: is Xvfb installed? (the GUI test main starts one)";
    QTemporaryDir home;
    // The lock file cannot be opened: a folder has its name.
    ASSERT_TRUE(QDir().mkpath(supportFolder(home.path()) + "/instance.lock"));
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const qint64 pid = program.processId();
    ASSERT_TRUE(waitUntil([pid] { return x11::windowTitles(pid).contains("Tarvolt Mesh"); }, 20000))
        << program.readAllStandardError().toStdString();
    ASSERT_TRUE(x11::closeWindow("Tarvolt Mesh", pid));
    ASSERT_TRUE(program.waitForFinished(endWaitMs));
    EXPECT_EQ(program.exitCode(), 0);
    const QString journal = journalText(home.path());
    EXPECT_TRUE(journal.contains("error Защита от второго запуска не действует: ")) << journal.toStdString();
}

// SIGTERM and SIGINT end the program as closing its window does: exit code 0, the journal written
// out (the first line and the tray's line of this environment), the databases closed and whole.
TEST(HostProgram, TerminationSignalsEndTheProgramInOrder) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "no X display: is Xvfb installed? (the GUI test main starts one)";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        program.start(programPath(), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        const qint64 pid = program.processId();
        ASSERT_TRUE(waitUntil([pid] { return x11::windowTitles(pid).contains("Tarvolt Mesh"); }, 20000))
            << program.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid_t(pid), signal), 0);
        ASSERT_TRUE(program.waitForFinished(endWaitMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        const QString journal = journalText(home.path());
        EXPECT_TRUE(journal.contains("app   Запуск приложения")) << journal.toStdString();
        EXPECT_TRUE(journal.contains("error Трей недоступен: ")) << journal.toStdString();
        // Closed handles leave no write-ahead or rollback files behind, and the files are whole.
        const QStringList files = databaseFiles(home.path());
        EXPECT_TRUE(files.contains("durazodaze.sqlite")) << files.join(' ').toStdString();
        for (const QString& file : files) EXPECT_TRUE(file.endsWith(".sqlite")) << file.toStdString();
        for (const QString& file : files) {
            EXPECT_EQ(integrityOf(home.path() + "/Documents/" + file), "ok") << file.toStdString();
        }
    }
}
