// The real program with its home folder on a file system that has no room left, full when it starts
// (on a first run, also for a user who keeps the driver's cache on in words, and after an earlier
// run that left its caches there) or filled while it runs, as a user with a full disk meets it:
// received frames wait in memory and the program says so; the journal's copy menu opens
// (Shift+F10); closing the window asks «Не сохранено принятых пакетов: N…», and "Выйти" ends the
// program with code 0. The home folder is a small tmpfs mounted in a mount namespace of the
// program's own (unshare -m), which vanishes with it; the screens are read through the
// accessibility tree, as a screen reader reads them.
#include "support/private_bus.h"
#include "support/program_run.h"
#include "support/tree_probe.h"
#include "support/x11_windows.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/statvfs.h>

namespace {

using namespace programrun;

constexpr int radioNodes = 10;
const QString title = QStringLiteral("Tarvolt Mesh");

// A program told to end may take long on a loaded machine; one that hangs never ends.
constexpr int endWaitMs = 30000;

// Run by `unshare -m sh -c`: the home folder becomes an 8 MiB tmpfs of this namespace holding the
// profile; an earlier run there when asked (its process id told on the output), until it ends
// with 0; the folder filled up when asked; then the program replaces the shell (the same process).
const char* const startScript = R"(
mount -t tmpfs -o size=8m tarvolt-full-home "$HOME" || exit 97
cp -a "$TARVOLT_PROFILE/." "$HOME/" || exit 98
if [ -n "$TARVOLT_EARLIER_RUN" ]; then
  "$@" &
  echo "earlier run $!"
  wait $! || exit 96
fi
if [ "$TARVOLT_FILL" = at-start ]; then dd if=/dev/zero of="$HOME/fill" bs=64k 2>/dev/null; fi
exec "$@"
)";

// Why no file system of the test's own can be mounted here; "" when one can.
QString mountRefusal() {
    QTemporaryDir folder;
    QProcess trial;
    trial.start(QStringLiteral("unshare"),
                {"-m", "sh", "-c", "mount -t tmpfs -o size=1m tarvolt-trial \"$0\"", folder.path()});
    if (!trial.waitForFinished(30000)) return QStringLiteral("unshare did not run: ") + trial.errorString();
    if (trial.exitStatus() != QProcess::NormalExit || trial.exitCode() != 0)
        return QString::fromLocal8Bit(trial.readAllStandardError()).trimmed();
    return {};
}

// The bytes a user may still write to the file system of `folder`; -1 when it cannot be told.
qint64 roomIn(const QString& folder) {
    struct statvfs status {};
    if (statvfs(QFile::encodeName(folder).constData(), &status) != 0) return -1;
    return qint64(status.f_bavail) * qint64(status.f_frsize);
}

// Zeros written into `folder` until its file system takes no more.
void fill(const QString& folder) {
    QFile file(folder + QStringLiteral("/fill"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    const QByteArray zeros(64 * 1024, '\0');
    while (file.write(zeros) > 0) {
    }
}

std::string ending(QProcess& program) {
    const QString how = program.exitStatus() == QProcess::CrashExit
                            ? QStringLiteral("crashed")
                            : QStringLiteral("ended with %1").arg(program.exitCode());
    return (how + QStringLiteral("; its errors:\n") + QString::fromLocal8Bit(program.readAllStandardError()))
        .toStdString();
}

// Ends a process of the test whichever way the test leaves.
struct EndedAtExit {
    QProcess& process;
    ~EndedAtExit() { stop(process); }
};

enum class Disk { fullAtAFirstStart, fullAtAStartAfterARun, filledDuringTheRun };

// `cacheDisable`: the user's own MESA_SHADER_CACHE_DISABLE, none when unset.
void livesThrough(Disk disk, const char* cacheDisable = nullptr) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "no X display: is Xvfb installed? (the GUI test main starts one)";
    const QString refusal = mountRefusal();
    if (!refusal.isEmpty())
        GTEST_SKIP() << "no file system of the test's own can be mounted here (it takes root and a private "
                        "mount namespace, unshare -m): "
                     << refusal.toStdString();

    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "the session bus (dbus-daemon) did not start";
    // A radio that keeps talking: texts arrive after the disk is full, whenever it filled. An
    // earlier run connected to it, so this one connects by itself.
    QProcess radio;
    EndedAtExit radioEnded{radio};
    const QString address = startFakeRadio(radio, radioNodes, 1);
    ASSERT_FALSE(address.isEmpty()) << radio.readAllStandardError().toStdString();
    QTemporaryDir profile;
    storeAppSettings(profile.filePath(QStringLiteral("Documents")), {}, address);

    QTemporaryDir home;
    QProcessEnvironment environment = programrun::environment(home.path(), QStringLiteral("xcb"));
    // The screens reach a screen reader through the test's own bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    // A user who never set how the graphics driver caches its shaders, or set only whether it does.
    for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_DISK_CACHE_SINGLE_FILE",
                             "MESA_DISK_CACHE_DATABASE", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
        environment.remove(QString::fromLatin1(name));
    if (cacheDisable)
        environment.insert(QStringLiteral("MESA_SHADER_CACHE_DISABLE"), QString::fromLatin1(cacheDisable));
    environment.insert(QStringLiteral("TARVOLT_PROFILE"), profile.path());
    environment.insert(QStringLiteral("TARVOLT_FILL"), disk == Disk::filledDuringTheRun ? "later" : "at-start");
    if (disk == Disk::fullAtAStartAfterARun) environment.insert(QStringLiteral("TARVOLT_EARLIER_RUN"), "1");
    QProcess program;
    EndedAtExit programEnded{program};
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral("unshare"),
                  {"-m", "sh", "-c", startScript, "sh", binPath(QStringLiteral("tarvolt_mesh")),
                   QStringLiteral("/connection/journal")});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();
    const auto running = [&] { return program.state() == QProcess::Running; };
    if (disk == Disk::fullAtAStartAfterARun) {
        // The earlier run, on the same disk with room left: it opens the window and is closed.
        static const QRegularExpression told(QStringLiteral("earlier run (\\d+)"));
        qint64 earlier = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                earlier = told.match(QString::fromLatin1(program.peek(256))).captured(1).toLongLong();
                return !running() || (earlier && x11::windowTitles(earlier).contains(title));
            },
            60000));
        ASSERT_TRUE(running()) << ending(program);
        ASSERT_TRUE(x11::closeWindow(title, earlier));
        program.readAllStandardOutput();
    }
    const qint64 pid = program.processId();
    // The home folder as the program sees it.
    const QString inside = QStringLiteral("/proc/%1/root%2").arg(pid).arg(home.path());

    waitUntil([&] { return !running() || x11::windowTitles(pid).contains(title); }, 60000);
    ASSERT_TRUE(running()) << ending(program);
    ASSERT_TRUE(x11::windowTitles(pid).contains(title)) << "no window";

    QProcessEnvironment probeEnvironment = QProcessEnvironment::systemEnvironment();
    probeEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    probeEnvironment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    TreeProbe probe;
    QString error;
    ASSERT_TRUE(probe.start(pid, error, probeEnvironment))
        << error.toStdString() << "; the program " << (running() ? "runs" : ending(program));
    const auto shows = [&](const QString& text) {
        return probe.ask({{"cmd", "find"}, {"text", text}}).value("found").toBool();
    };
    // Whether the screen comes to show `text`; false at once when the program ends meanwhile.
    const auto showsSoon = [&](const QString& text) {
        return waitUntil([&] { return !running() || shows(text); }, 60000) && running();
    };

    if (disk == Disk::filledDuringTheRun) {
        // Filled once texts from the radio arrive (the journal on screen shows them): the window
        // was drawn, and they were stored, while there was room.
        ASSERT_TRUE(showsSoon(QStringLiteral("TEXT_MESSAGE_APP"))) << ending(program);
        fill(inside);
    }
    ASSERT_EQ(roomIn(inside), 0) << "the home folder's file system is not full";

    // Texts arrive and wait in memory; the program says so.
    ASSERT_TRUE(showsSoon(QStringLiteral("Принятое с радио не сохраняется: на диске нет места."))) << ending(program);

    // The journal's copy menu, from the keyboard on the journal's lines.
    const QJsonObject focused = probe.ask({{"cmd", "press"}, {"name", "Журнал"}, {"role", "list"}});
    ASSERT_TRUE(focused.value("ok").toBool()) << QJsonDocument(focused).toJson().toStdString();
    const QString selectAll = QStringLiteral("Выделить всё");
    ASSERT_TRUE(x11::pressKey(title, pid, QStringLiteral("Shift+F10")));
    ASSERT_TRUE(showsSoon(selectAll)) << "no copy menu; the program " << (running() ? "runs" : ending(program));
    ASSERT_TRUE(x11::pressKey(title, pid, QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return !running() || !shows(selectAll); }, 30000));

    // Closing the window asks first, with the count of what would be lost.
    ASSERT_TRUE(x11::closeWindow(title, pid));
    QJsonObject question;
    waitUntil(
        [&] {
            question =
                running() ? probe.ask({{"cmd", "find"}, {"text", "Не сохранено принятых пакетов: "}}) : QJsonObject();
            return !running() || question.value("found").toBool();
        },
        30000);
    ASSERT_TRUE(question.value("found").toBool())
        << "no quit question; the program " << (running() ? "runs" : ending(program));
    const QString asked = question.value("node").toObject().value("name").toString();
    static const QRegularExpression form(
        QStringLiteral("^Не сохранено принятых пакетов: [1-9][0-9]*\\. Выйти всё равно\\?$"));
    EXPECT_TRUE(form.match(asked).hasMatch()) << asked.toStdString();

    const QJsonObject quit = probe.ask({{"cmd", "press"}, {"name", "Выйти"}, {"role", "push button"}});
    EXPECT_TRUE(quit.value("ok").toBool()) << QJsonDocument(quit).toJson().toStdString();
    ASSERT_TRUE(program.waitForFinished(endWaitMs)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << ending(program);
    EXPECT_EQ(program.exitCode(), 0) << ending(program);
}

}  // namespace

TEST(FullDisk, FullAtAFirstStart) { livesThrough(Disk::fullAtAFirstStart); }

TEST(FullDisk, FullAtAStartAfterAnEarlierRun) { livesThrough(Disk::fullAtAStartAfterARun); }

TEST(FullDisk, FilledDuringTheRun) { livesThrough(Disk::filledDuringTheRun); }

// "false" keeps the driver's cache on, as if the user had said nothing: the program guards it all
// the same.
TEST(FullDisk, FullAtAFirstStartWithTheCacheOnByTheUsersWord) { livesThrough(Disk::fullAtAFirstStart, "false"); }
