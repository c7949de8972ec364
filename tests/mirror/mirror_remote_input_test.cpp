// Remote input of a hostile mirror bounded item by item: every stored field of a record, the
// number of records of one answer and in the node database, the memory of decoded answers, the
// bytes read past a limit, and the feed's frames decoded away from the thread of the window,
// which keeps answering within 50 ms while they arrive.
#include "fake/fake_mirror.h"
#include "fake_pictures/flooding_http_server.h"
#include "mirror/mirror_api.h"
#include "mirror/mirror_api_exception.h"
#include "mirror/mirror_config.h"
#include "mirror/mirror_event.h"
#include "mirror/mirror_ingest.h"
#include "mirror/mirror_json.h"
#include "mirror/mirror_realtime.h"
#include "mirror_test_support.h"
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTimer>

#include <gtest/gtest.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The most time the window's thread spent between two runs of a timer of 5 ms, while it runs:
// the thread's own processor time, so that a loaded machine that merely holds the thread back
// (which the wall clock would count) does not pass for work done on it.
class LoopLatency {
public:
    LoopLatency() {
        _tick.setInterval(5);
        QObject::connect(&_tick, &QTimer::timeout, [this] {
            const qint64 now = threadCpuMs();
            _worst = std::max(_worst, now - _last);
            _last = now;
        });
        _last = threadCpuMs();
        _tick.start();
    }
    qint64 worstMs() const { return _worst; }

private:
    static qint64 threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }

    QTimer _tick;
    qint64 _last = 0;
    qint64 _worst = 0;
};

QJsonObject messageRecord(int id, int relays = 0) {
    QJsonObject record{{"id", id}, {"from_id", "!00000001"}, {"text", QStringLiteral("t%1").arg(id)}, {"channel", "c"}};
    QJsonArray list;
    for (int i = 0; i < relays; ++i)
        list.append(QJsonObject{{"node_id", QStringLiteral("!%1").arg(i + 16, 8, 16, QLatin1Char('0'))},
                                {"snr", 1.5},
                                {"rssi", -90},
                                {"hops", 1}});
    if (relays > 0) record.insert(QStringLiteral("relays"), list);
    return record;
}

QByteArray json(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QByteArray nodeListOf(int count, int firstNum = 1) {
    QJsonArray nodes;
    for (int i = 0; i < count; ++i)
        nodes.append(QJsonObject{{"node_id", QStringLiteral("!%1").arg(firstNum + i, 8, 16, QLatin1Char('0'))}});
    return json(QJsonObject{{"nodes", nodes}});
}

}  // namespace

TEST(MirrorRemoteInput, EveryStoredFieldOfARecordHasASizeBound) {
    const QString huge(1024 * 1024, QLatin1Char('9'));
    const std::optional<MirrorNode> node = MirrorNode::tryParse(*MirrorJson::parse(json(QJsonObject{
        {"node_id", "!00000001"}, {"firmware_version", huge}, {"modem_preset", huge}, {"public_key", huge}})));
    ASSERT_TRUE(node);
    EXPECT_EQ(*node->firmwareVersion, QString(32, QLatin1Char('9')));
    EXPECT_EQ(*node->modemPreset, QString(24, QLatin1Char('9')));
    EXPECT_EQ(node->publicKey->size(), 0);
    // Values within their bounds stay as they are.
    const std::optional<MirrorNode> plain = MirrorNode::tryParse(*MirrorJson::parse(json(QJsonObject{
        {"node_id", "!00000001"}, {"firmware_version", "2.5.15.79da236"}, {"modem_preset", "MEDIUM_SLOW"}})));
    EXPECT_EQ(*plain->firmwareVersion, QStringLiteral("2.5.15.79da236"));
    EXPECT_EQ(*plain->modemPreset, QStringLiteral("MEDIUM_SLOW"));

    QJsonObject record = messageRecord(5);
    record.insert(QStringLiteral("channel"), QString(100000, QChar(u'к')));
    record.insert(QStringLiteral("to_id"), QStringLiteral("!00000002") + huge);
    QJsonArray relays;
    for (int i = 0; i < 300; ++i)
        relays.append(QJsonObject{{"node_id", QStringLiteral("!%1").arg(i) + huge.left(1000)}});
    record.insert(QStringLiteral("relays"), relays);
    const std::optional<MirrorMessage> message = MirrorMessage::tryParse(*MirrorJson::parse(json(record)));
    ASSERT_TRUE(message);
    // Cyrillic letters take two bytes: a channel of 11 bytes holds five of them.
    EXPECT_EQ(*message->channel, QString(5, QChar(u'к')));
    // Ids are kept to one character more than a node id, so a longer one stays no node id.
    EXPECT_EQ(message->toId->size(), 10);
    EXPECT_FALSE(MirrorIngest::nodeNumber(*message->toId));
    EXPECT_EQ(message->relays.size(), 256);
    for (const MirrorRelay& relay : message->relays) EXPECT_LE(relay.nodeId->size(), 10);

    // The same as a relay report of the feed.
    const MirrorEvent relay = MirrorEvent::parse(*MirrorJson::parse(
        json(QJsonObject{{"type", "relay_update"}, {"message_id", 5}, {"relay", QJsonObject{{"node_id", huge}}}})));
    EXPECT_EQ(std::get<MirrorRelayUpdate>(relay.kind()).relay.nodeId->size(), 10);
}

TEST(MirrorRemoteInput, ATextOfRelaysIsDecodedNoFurtherThanTheRelaysKept) {
    // 100 000 relay entries written as one text: the first 256 are all that would be kept, so a
    // text of more than that is not decoded at all and reads as no relays.
    QJsonArray relays;
    for (int i = 0; i < 100000; ++i) relays.append(QJsonObject{{"node_id", "!00000002"}});
    QJsonObject record = messageRecord(6);
    record.insert(QStringLiteral("relays"), QString::fromUtf8(json(relays)));
    EXPECT_TRUE(MirrorMessage::tryParse(*MirrorJson::parse(json(record)))->relays.isEmpty());
    relays = QJsonArray();
    for (int i = 0; i < 10; ++i) relays.append(QJsonObject{{"node_id", "!00000002"}, {"snr", 1}, {"hops", 2}});
    record.insert(QStringLiteral("relays"), QString::fromUtf8(json(relays)));
    EXPECT_EQ(MirrorMessage::tryParse(*MirrorJson::parse(json(record)))->relays.size(), 10);
}

TEST(MirrorRemoteInput, DecodedValuesAreCappedSoMemoryFollowsTheLimitNotTheBytes) {
    // An answer of tiny arrays: three bytes of text, a hundred bytes of memory each.
    const auto arrays = [](int count) {
        QByteArray text = "[";
        text.reserve(count * 3 + 2);
        for (int i = 0; i < count; ++i) text += i == 0 ? "[]" : ",[]";
        return text + "]";
    };
    QString error;
    EXPECT_FALSE(MirrorJson::parse(arrays(300000), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("слишком много значений"))) << error.toStdString();
    // At the limit (the outer array and 299 999 inside it) the value is decoded, and what it
    // holds stays within 64 MB, whatever a larger text would have held.
    const size_t before = mallinfo2().uordblks;
    const std::optional<MirrorJson> most = MirrorJson::parse(arrays(299999));
    const size_t held = mallinfo2().uordblks - before;
    ASSERT_TRUE(most);
    EXPECT_EQ(most->toArray().size(), 299999);
    EXPECT_LT(held, size_t(64) * 1024 * 1024);
    EXPECT_EQ(MirrorJson::defaultMaxValues, 300000);
}

namespace {

class MirrorRemoteRestTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mirror.listen()); }
    MirrorApi& api() {
        _api = std::make_unique<MirrorApi>(*normalizeMirrorUrl(mirror.address()));
        return *_api;
    }
    FakeMirror mirror;
    std::unique_ptr<MirrorApi> _api;
};

}  // namespace

TEST_F(MirrorRemoteRestTest, OneAnswerGivesAtMostWhatAMeshHolds) {
    mirror.setJson(QStringLiteral("/api/nodes"), nodeListOf(10001));
    const QList<MirrorNode> nodes = await(api().nodes());
    ASSERT_EQ(nodes.size(), 10000);
    EXPECT_EQ(nodes.last().nodeId, QStringLiteral("!00002710"));
    EXPECT_EQ(await(api().probe()), 10000);

    QJsonArray page;
    for (int i = 1; i <= 1001; ++i) page.append(messageRecord(i));
    mirror.setJson(QStringLiteral("/api/chat/history"), json(page));
    const QList<MirrorMessage> history = await(api().chatHistory(5000));
    ASSERT_EQ(history.size(), 1000);
    EXPECT_EQ(history.last().id, 1000);

    const MirrorEvent init =
        MirrorEvent::parse(*MirrorJson::parse(json(QJsonObject{{"type", "init"}, {"messages", page}})));
    EXPECT_EQ(std::get<MirrorInit>(init.kind()).messages.size(), 1000);
}

TEST_F(MirrorRemoteRestTest, AnAnswerOfTinyValuesIsRefusedWithAClearError) {
    // 16 MB of empty arrays in the node list: 5.6 million values.
    QByteArray body = R"({"nodes":[)";
    while (body.size() < 16 * 1024 * 1024 - 16) body += "[],";
    body += "[]]}";
    mirror.setJson(QStringLiteral("/api/nodes"), body);
    const std::optional<MirrorApiException> failure = failureOf<MirrorApiException>(api().nodes());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("ответ не похож на API зеркала (слишком много значений)"));
}

TEST(MirrorRemoteInput, AnAnswerWithoutEndIsReadNoFurtherThanOneBufferPastTheLimit) {
    FloodingHttpServer server;
    MirrorApi client(QUrl(server.base()));
    const std::optional<MirrorApiException> failure = failureOf<MirrorApiException>(client.nodes());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("ответ сервера больше 16 МБ"));
    ASSERT_TRUE(waitFor([&] { return server.finished() == 1; }));
    // The limit, the read buffer and what the system's socket buffers hold; not what the server
    // kept sending meanwhile (it would send 1 GB).
    EXPECT_LT(server.sent(), qint64(16) * 1024 * 1024 + 256 * 1024 + FloodingHttpServer::heldBetweenEnds());
}

namespace {

class MirrorRemoteIngestTest : public TempDirTest {
protected:
    void SetUp() override {
        db =
            std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(path("node.sqlite"))));
        ingest = std::make_unique<MirrorIngest>(*db);
    }
    void TearDown() override {
        ingest.reset();
        db->close().waitForFinished();
    }
    qint64 count(const QString& sql) {
        return db->runSync([&](SqlConnection& c) { return c.queryValue(sql).toLongLong(); });
    }
    static QList<MirrorNode> nodes(int count, int firstNum) {
        QList<MirrorNode> list;
        for (int i = 0; i < count; ++i) {
            MirrorNode node;
            node.nodeId = QStringLiteral("!%1").arg(firstNum + i, 8, 16, QLatin1Char('0'));
            node.longName = QStringLiteral("N%1").arg(firstNum + i);
            list.append(node);
        }
        return list;
    }

    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<MirrorIngest> ingest;
};

}  // namespace

// Only the nodes known from the mirror alone count towards the cap: a radio node, whether the
// mirror also knows it (8) or not (7), takes no room from it.
TEST_F(MirrorRemoteIngestTest, TheNodeDatabaseHoldsNoMoreMirrorNodesThanAMeshHas) {
    db->runSync([](SqlConnection& c) {
        c.exec(QStringLiteral("INSERT INTO nodes (num, user_id, long_name, on_radio) VALUES (7, '!00000007', 'R', 1)"));
        c.exec(
            QStringLiteral("INSERT INTO nodes (num, user_id, long_name, on_radio, on_mirror) "
                           "VALUES (8, '!00000008', 'B', 1, 1)"));
    });
    await(ingest->nodes(nodes(10000, 0x100000)));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM nodes WHERE on_mirror AND NOT on_radio")), 10000);
    // Answer after answer of invented nodes adds none; the nodes known are still updated, the
    // radio's node too.
    QList<MirrorNode> more = nodes(500, 0x200000);
    MirrorNode known = nodes(1, 0x100000).first();
    known.longName = QStringLiteral("New");
    MirrorNode radio = nodes(1, 7).first();
    radio.hwModel = 9;
    more += {known, radio};
    await(ingest->nodes(more));
    MirrorMessage message;
    message.id = 1;
    message.fromId = QStringLiteral("!00300000");
    message.text = QStringLiteral("hi");
    message.channel = QStringLiteral("c");
    message.longName = QStringLiteral("Sender");
    await(ingest->messages({message}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM nodes WHERE on_mirror AND NOT on_radio")), 10000);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM nodes")), 10002);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM nodes WHERE num = 1048576 AND long_name = 'New'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT hw_model FROM nodes WHERE num = 7")), 9);
    // The message itself is kept; only its unknown sender is not added.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM messages WHERE mirror_id = 1")), 1);
}

TEST_F(MirrorRemoteIngestTest, TheNodeDatabaseHoldsAtMost100000MirrorMessages) {
    // 100 000 messages known only from the mirror, one a second from the start of the year; older
    // still, a message heard on the radio and one sent from here.
    db->runSync([](SqlConnection& c) {
        c.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO messages (packet_id, from_num, to_num, channel_key, body, rx_time, heard_on_mirror, "
            "mirror_id) SELECT -i, 66, 4294967295, 'c', 'old', "
            "strftime('%Y-%m-%dT%H:%M:%S', '2026-01-01', '+' || i || ' seconds') || '+00:00', 1, i FROM n"));
        c.exec(QStringLiteral(
            "INSERT INTO messages (packet_id, from_num, to_num, channel_key, body, rx_time, heard_on_radio, "
            "heard_on_mirror) VALUES (1, 7, 4294967295, 'c', 'radio', '2025-01-01T00:00:00+00:00', 1, 1)"));
        c.exec(QStringLiteral(
            "INSERT INTO messages (packet_id, from_num, to_num, channel_key, body, rx_time, is_outgoing) "
            "VALUES (2, 8, 4294967295, 'c', 'own', '2025-01-01T00:00:00+00:00', 1)"));
    });
    const QString mirrorOnly = QStringLiteral(
        "SELECT count(*) FROM messages WHERE heard_on_mirror AND NOT heard_on_radio AND NOT is_outgoing");
    // At the bound nothing goes.
    await(ingest->messages({}));
    ASSERT_EQ(count(mirrorOnly), 100000);

    // Five more: the five oldest mirror messages make room, the radio's and the own one stay.
    QList<MirrorMessage> more;
    for (int i = 0; i < 5; ++i) {
        MirrorMessage message;
        message.id = 200001 + i;
        message.fromId = QStringLiteral("!00000042");
        message.text = QStringLiteral("new");
        message.channel = QStringLiteral("c");
        message.receivedAt = QDateTime(QDate(2026, 6, 1), QTime(12, i), Qt::UTC);
        more.append(message);
    }
    await(ingest->messages(more));
    EXPECT_EQ(count(mirrorOnly), 100000);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM messages WHERE body = 'new'")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT min(mirror_id) FROM messages WHERE body = 'old'")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM messages WHERE body IN ('radio', 'own')")), 2);

    // A feed of invented messages, greeting after greeting, leaves the bound as it found it.
    for (int round = 0; round < 3; ++round) {
        QList<MirrorMessage> invented;
        for (int i = 0; i < 1000; ++i) {
            MirrorMessage message;
            message.id = 300000 + round * 1000 + i;
            message.fromId = QStringLiteral("!00000043");
            message.text = QStringLiteral("invented");
            message.channel = QStringLiteral("c");
            invented.append(message);
        }
        await(ingest->messages(invented));
    }
    EXPECT_EQ(count(mirrorOnly), 100000);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM messages")), 100002);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM messages WHERE body IN ('radio', 'own', 'new')")), 7);
}

TEST_F(MirrorRemoteIngestTest, StoredFieldsOfAHugeNodeStayWithinTheirBounds) {
    const QString huge(5 * 1024 * 1024, QLatin1Char('7'));
    const std::optional<MirrorNode> node = MirrorNode::tryParse(*MirrorJson::parse(
        json(QJsonObject{{"node_id", "!00000005"}, {"firmware_version", huge}, {"modem_preset", huge}})));
    await(ingest->nodes({*node}));
    QJsonObject record = messageRecord(3);
    record.insert(QStringLiteral("channel"), huge);
    await(ingest->messages({*MirrorMessage::tryParse(*MirrorJson::parse(json(record)))}));
    EXPECT_EQ(count(QStringLiteral("SELECT length(firmware_version) FROM nodes WHERE num = 5")), 32);
    EXPECT_EQ(count(QStringLiteral("SELECT length(modem_preset) FROM nodes WHERE num = 5")), 24);
    EXPECT_EQ(count(QStringLiteral("SELECT length(channel_key) FROM messages WHERE mirror_id = 3")), 11);
    // A channel whose lower case is longer in bytes ("İ", two bytes, gives "i̇", three) stays
    // within the limit as stored.
    QJsonObject growing = messageRecord(4);
    growing.insert(QStringLiteral("channel"), QStringLiteral("LongF\u0130\u0130\u0130"));
    await(ingest->messages({*MirrorMessage::tryParse(*MirrorJson::parse(json(growing)))}));
    EXPECT_EQ(count(QStringLiteral("SELECT length(CAST(channel_key AS BLOB)) FROM messages WHERE mirror_id = 4")), 11);
}

namespace {

class MirrorRemoteFeedTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mirror.listen()); }
    void TearDown() override { feed.reset(); }

    MirrorRealtime& make(const MirrorRealtime::Limits& limits = MirrorRealtime::Limits()) {
        MirrorRealtime::Timings timings;
        timings.second = std::chrono::milliseconds(2);
        feed = std::make_unique<MirrorRealtime>(
            *MirrorConfig{true, mirror.address()}.webSocketUrl(),
            [this](const MirrorEvent& event) {
                started.append(event);
                auto promise = std::make_shared<QPromise<void>>();
                promise->start();
                if (hold)
                    pending.append(promise);
                else
                    promise->finish();
                return promise->future();
            },
            [this](const QString& text, const std::optional<MirrorLogError>&) { log.append(text); }, timings);
        feed->setLimits(limits);
        feed->setResyncHandler([this] { ++resyncs; });
        QObject::connect(feed.get(), &MirrorRealtime::changed, [this] {
            if (feed->state() == MirrorState::waiting && (waits.isEmpty() || waits.last() != feed->secondsLeft()))
                waits.append(feed->secondsLeft());
        });
        feed->start();
        return *feed;
    }
    bool connected() const { return feed && feed->state() == MirrorState::connected; }
    static QString newMessage(int id, int textBytes = 2) {
        return QString::fromUtf8(json(QJsonObject{
            {"type", "new_message"},
            {"message",
             QJsonObject{{"id", id}, {"from_id", "!00000001"}, {"text", QString(textBytes, 'x')}, {"channel", "c"}}}}));
    }
    static QString overflowLine() {
        return QStringLiteral("Зеркало: событий больше, чем успевают обработаться; пропущенное загружается заново");
    }

    FakeMirror mirror;
    std::unique_ptr<MirrorRealtime> feed;
    QList<MirrorEvent> started;
    QList<std::shared_ptr<QPromise<void>>> pending;
    bool hold = false;
    QStringList log;
    QList<int> waits;
    int resyncs = 0;
};

}  // namespace

TEST_F(MirrorRemoteFeedTest, LargeFramesAreDecodedWhileTheWindowKeepsAnswering) {
    make();
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    // Greetings of 1000 messages with 15 relays each: close to a megabyte and 90 000 values.
    QJsonArray messages;
    for (int i = 1; i <= 1000; ++i) messages.append(messageRecord(i, 15));
    const QString frame = QString::fromUtf8(json(QJsonObject{{"type", "init"}, {"messages", messages}}));
    ASSERT_LT(frame.size(), 1024 * 1024);
    // The best of three rounds counts: other programs running at the same time can stretch one
    // round's gaps, while frames decoded on the window's thread stretch all three (about 100 ms).
    int best = std::numeric_limits<int>::max();
    for (int round = 1; round <= 3 && best >= 50; ++round) {
        for (int i = 0; i < 6; ++i) mirror.sendText(frame);
        LoopLatency latency;
        ASSERT_TRUE(waitFor([&] { return started.size() == 6 * round; }, 60000));
        best = std::min(best, int(latency.worstMs()));
    }
    EXPECT_LT(best, 50);
    EXPECT_EQ(std::get<MirrorInit>(started.first().kind()).messages.size(), 1000);
    EXPECT_EQ(std::get<MirrorInit>(started.first().kind()).messages.first().relays.size(), 15);
    // Events keep their order whichever way they were decoded.
    const qsizetype before = started.size();
    mirror.sendText(newMessage(1));
    mirror.sendText(frame);
    mirror.sendText(newMessage(2));
    ASSERT_TRUE(waitFor([&] { return started.size() == before + 3; }, 60000));
    EXPECT_TRUE(std::holds_alternative<MirrorNewMessage>(started[before].kind()));
    EXPECT_TRUE(std::holds_alternative<MirrorInit>(started[before + 1].kind()));
    EXPECT_EQ(std::get<MirrorNewMessage>(started[before + 2].kind()).message.id, 2);
}

TEST_F(MirrorRemoteFeedTest, TheQueueCountsBytesAsWellAsEvents) {
    hold = true;
    MirrorRealtime::Limits limits;
    limits.queuedBytes = 3 * 1024 * 1024;
    make(limits);
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    // Frames of 900 KB each against a handler that does not finish: the first is applied, three
    // wait (2.7 MB), the fifth would pass the limit.
    for (int i = 1; i <= 5; ++i) mirror.sendBinary(newMessage(i, 900 * 1024).toUtf8());
    ASSERT_TRUE(waitFor([&] { return resyncs == 1; }));
    EXPECT_TRUE(log.contains(overflowLine()));
    EXPECT_TRUE(log.contains(QStringLiteral("Зеркало: соединение закрыто (очередь событий переполнена)")));
    EXPECT_EQ(MirrorRealtime::Limits().queuedBytes, 16 * 1024 * 1024);
}

TEST_F(MirrorRemoteFeedTest, MoreEventsInOneSecondThanAMeshMakesAreAnOverflow) {
    MirrorRealtime::Limits limits;
    limits.eventsPerSecond = 20;
    make(limits);
    ASSERT_TRUE(waitFor([&] { return connected(); }));
    for (int i = 1; i <= 40; ++i) mirror.sendText(newMessage(i));
    ASSERT_TRUE(waitFor([&] { return resyncs == 1; }));
    EXPECT_TRUE(log.contains(overflowLine()));
    EXPECT_LE(started.size(), 20);
    EXPECT_EQ(MirrorRealtime::Limits().eventsPerSecond, 200);
}

TEST_F(MirrorRemoteFeedTest, AFeedThatOverflowsAgainAndAgainWaitsLongerEachTime) {
    MirrorRealtime::Limits limits;
    limits.queuedEvents = 0;
    make(limits);
    for (int round = 1; round <= 4; ++round) {
        ASSERT_TRUE(waitFor([&] { return connected() && mirror.feedsOpened() == round; }));
        mirror.sendText(newMessage(round));
        ASSERT_TRUE(waitFor([&] { return resyncs == round; }));
    }
    ASSERT_TRUE(waitFor([&] { return mirror.feedsOpened() == 5; }));
    // Each overflow waits longer: 2, 4, 8 and then 15 seconds, counted down.
    const QList<int> expected{2,  1,  4,  3,  2,  1, 8, 7, 6, 5, 4, 3, 2, 1, 15,
                              14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(waits, expected);
}
