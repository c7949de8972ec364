// The real program, started as a user starts it with a fake radio on 127.0.0.1 stored as the most
// recent connection: it connects by itself, downloads the radio and fills the radio's node
// database in the documents folder.
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int radioNodes = 30;
// The fake radio's own node number (0xa1b2c3d4).
constexpr quint32 ownNum = 2712847316u;

bool waitFor(const std::function<bool()>& done, int guardMs) {
    QDeadlineTimer guard(guardMs);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

QVariant fileValue(const QString& file, const QString& sql) {
    if (!QFileInfo::exists(file)) return QVariant();
    try {
        SqlConnection reader(file);
        return reader.queryValue(sql);
    } catch (const SqlError&) {
        // Not created yet, or locked for a moment by the program.
        return QVariant();
    }
}

QString journalText(const QString& home) {
    QString text;
    QDirIterator files(home, {QStringLiteral("journal.log")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

TEST(StartupProgram, ConnectsToTheMostRecentRadioAndFillsItsNodeDatabase) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));

    // The fake radio from the build tree, on a free port of 127.0.0.1.
    QProcess radio;
    radio.start(
        QDir(qEnvironmentVariable("TARVOLT_BIN_DIR")).filePath(QStringLiteral("fake_radio")),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--nodes"), QString::number(radioNodes)});
    ASSERT_TRUE(radio.waitForStarted(5000)) << radio.errorString().toStdString();
    QString address;
    ASSERT_TRUE(waitFor(
        [&] {
            radio.waitForReadyRead(50);
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+)"))
                    .match(QString::fromUtf8(radio.peek(4096)));
            if (match.hasMatch()) address = match.captured(1);
            return !address.isEmpty();
        },
        10000));

    // An earlier run connected to it.
    {
        AppDatabase app(
            std::make_unique<Database>(AppDatabase::defaultOptions(documents + QStringLiteral("/durazodaze.sqlite"))));
        QFuture<void> stored =
            app.touchRecent(QStringLiteral("tcp"), address, QStringLiteral("fake radio"), std::nullopt);
        stored.waitForFinished();
        // Tests talk to loopback peers only: no update check with the release repository.
        app.setSetting(QStringLiteral("update.autoCheck"), QStringLiteral("false")).waitForFinished();
        app.close().waitForFinished();
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QDir(qEnvironmentVariable("TARVOLT_BIN_DIR")).filePath(QStringLiteral("tarvolt_mesh")), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();

    const QString nodeDb = documents + QStringLiteral("/node_%1.sqlite").arg(ownNum);
    const bool filled = waitFor(
        [&] {
            return program.state() == QProcess::Running &&
                   fileValue(nodeDb, QStringLiteral("SELECT count(*) FROM nodes")).toInt() == radioNodes &&
                   fileValue(nodeDb, QStringLiteral("SELECT count(*) FROM channels")).toInt() == 8;
        },
        60000);
    const QString appDb = documents + QStringLiteral("/durazodaze.sqlite");
    EXPECT_TRUE(filled) << "program output: " << program.readAll().toStdString();
    EXPECT_EQ(fileValue(nodeDb, QStringLiteral("SELECT my_node_num FROM my_node")).toLongLong(), qint64(ownNum));
    EXPECT_GT(fileValue(nodeDb, QStringLiteral("SELECT count(*) FROM config_blobs")).toInt(), 10);
    EXPECT_EQ(fileValue(appDb, QStringLiteral("SELECT value FROM app_settings WHERE key = 'db.nodes'")).toString(),
              QStringLiteral("[%1,0]").arg(ownNum));
    // The connection was stamped with the radio's number when it became ready.
    EXPECT_TRUE(waitFor(
        [&] {
            return fileValue(appDb, QStringLiteral("SELECT node_num FROM recent_connections")).toLongLong() == ownNum;
        },
        10000));
    // The journal file got the start-up lines after its flush delay.
    EXPECT_TRUE(waitFor(
        [&] {
            const QString journal = journalText(home.path());
            return journal.contains(QStringLiteral("Запуск приложения")) &&
                   journal.contains(QStringLiteral("Автоподключение: TCP fake radio")) &&
                   journal.contains(QStringLiteral("База ноды !a1b2c3d4"));
        },
        10000))
        << journalText(home.path()).toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);

    stop(program);
    stop(radio);
}
