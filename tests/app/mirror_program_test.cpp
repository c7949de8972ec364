// The real program with a mirror in its settings, pointing at the fake mirror of this test on
// 127.0.0.1: it loads the mirror's nodes, stores its jamming zones and takes a live message into
// the channel's rows; with the mirror disabled it contacts nothing.
#include "fake/fake_mirror.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace programrun;

// Ties one run of the program to a scope: the constructor starts the process without waiting for
// it, and the destructor hands it to stop(), so each block below covers one whole run.
class Program {
public:
    explicit Program(const QString& home) {
        process.setProcessEnvironment(environment(home));
        // Standard error joins standard output, so the failure message below, which reads the
        // output once, shows both.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(binPath(QStringLiteral("tarvolt_mesh")), {});
    }
    ~Program() { stop(process); }
    // False while QProcess is still starting, so ask only after waitForStarted() has succeeded.
    bool running() const { return process.state() == QProcess::Running; }
    QProcess process;
};

}  // namespace

TEST(MirrorProgram, LoadsTheMirrorIntoTheNodeDatabaseAndStopsWhenDisabled) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));

    // Lives outside both program runs, so its connection count carries over from the first run to
    // the second.
    FakeMirror mirror;
    ASSERT_TRUE(mirror.listen());
    // The third node has no name and must be stored all the same: the query below expects three
    // rows.
    mirror.setJson(QStringLiteral("/api/nodes"), R"({"nodes": [
        {"node_id": "!00000011", "long_name": "Mirror One"},
        {"node_id": "!00000012", "long_name": "Mirror Two"},
        {"node_id": "!00000013"}]})");
    mirror.setJson(QStringLiteral("/api/jammer-zones"),
                   R"({"zones": [{"lat_min": 54, "lat_max": 55, "lon_min": 19, "lon_max": 23}]})");
    storeAppSettings(documents, {{QStringLiteral("mirror.address"), mirror.address()},
                                 {QStringLiteral("mirror.enabled"), QStringLiteral("true")}});

    const QString appDb = documents + QStringLiteral("/durazodaze.sqlite");
    const QString nodeDb = documents + QStringLiteral("/node_0.sqlite");
    {
        Program program(home.path());
        ASSERT_TRUE(program.process.waitForStarted(5000));
        // If the program exits early, the condition can't become true; the wait runs out and the
        // assertion prints the program's output.
        const bool loaded = waitUntil(
            [&] {
                return program.running() && mirror.openFeeds() == 1 &&
                       fileValue(nodeDb, QStringLiteral("SELECT count(*) FROM nodes WHERE on_mirror = 1")).toInt() == 3;
            },
            60000);
        ASSERT_TRUE(loaded) << "program output: " << program.process.readAll().toStdString();
        EXPECT_TRUE(waitUntil(
            [&] {
                return fileValue(appDb,
                                 QStringLiteral("SELECT value FROM app_settings WHERE key = 'mirror.jammerZones'"))
                    .toString()
                    .contains(QStringLiteral("lat_min"));
            },
            20000));

        // The message names its channel "LongFast", while the row is looked up under the key
        // "longfast"; its id 41 is expected in mirror_id, apart from the packet number 4141.
        mirror.sendText(QStringLiteral(R"({"type":"new_message","message":{"id":41,"packet_id":4141,)"
                                       R"("from_id":"!00000011","text":"Привет из зеркала","channel":"LongFast"}})"));
        EXPECT_TRUE(waitUntil(
            [&] {
                return fileValue(nodeDb, QStringLiteral("SELECT body FROM messages WHERE channel_key = 'longfast' "
                                                        "AND heard_on_mirror = 1 AND mirror_id = 41"))
                           .toString() == QStringLiteral("Привет из зеркала");
            },
            20000));
        EXPECT_TRUE(program.running());
    }

    // Disabled: a whole start contacts nothing.
    storeAppSettings(documents, {{QStringLiteral("mirror.enabled"), QStringLiteral("false")}});
    // Read after the first program's block has ended, so a higher count later can come only from
    // the second run.
    const int seen = mirror.connections();
    // The journal keeps the start line of the first run, so the second start is recognised by a
    // growing count, not by the text being there.
    const qsizetype startsBefore = journalText(home.path()).count(QStringLiteral("Запуск приложения"));
    {
        Program program(home.path());
        ASSERT_TRUE(program.process.waitForStarted(5000));
        // Started far enough to have read its settings: the journal's start line is on disk.
        EXPECT_TRUE(waitUntil(
            [&] { return journalText(home.path()).count(QStringLiteral("Запуск приложения")) > startsBefore; }, 20000));
        // The condition is never true, so this passes the full three seconds, time in which an
        // unwanted connection would show up.
        waitUntil([] { return false; }, 3000);
        EXPECT_TRUE(program.running());
    }
    // Compared once the second program's block has ended, so its shutdown is covered too.
    EXPECT_EQ(mirror.connections(), seen);
}
