// The real program, started as a user starts it with a fake radio on 127.0.0.1 stored as the most
// recent connection: it connects by itself, downloads the radio and fills the radio's node
// database in the documents folder.
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace programrun;

constexpr int radioNodes = 30;
// The fake radio's own node number (0xa1b2c3d4).
constexpr quint32 ownNum = 2712847316u;

}  // namespace

TEST(StartupProgram, ConnectsToTheMostRecentRadioAndFillsItsNodeDatabase) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));

    // The fake radio from the build tree, on a free port of 127.0.0.1.
    QProcess radio;
    const QString address = startFakeRadio(radio, radioNodes);
    ASSERT_FALSE(address.isEmpty()) << radio.readAllStandardError().toStdString();
    // An earlier run connected to it.
    storeAppSettings(documents, {}, address);

    QProcess program;
    program.setProcessEnvironment(environment(home.path()));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(binPath(QStringLiteral("tarvolt_mesh")), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();

    const QString nodeDb = documents + QStringLiteral("/node_%1.sqlite").arg(ownNum);
    const bool filled = waitUntil(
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
    EXPECT_TRUE(waitUntil(
        [&] {
            return fileValue(appDb, QStringLiteral("SELECT node_num FROM recent_connections")).toLongLong() == ownNum;
        },
        10000));
    // The journal file got the start-up lines after its flush delay.
    EXPECT_TRUE(waitUntil(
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
