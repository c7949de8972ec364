// What a hostile mirror server sends is bounded: answer sizes, decoding away from the UI thread,
// texts and names, message numbers and the relaying nodes remembered. The limits are lowered
// where the attack would be large.
#include "fake/fake_mirror.h"
#include "mirror/mirror_api.h"
#include "mirror/mirror_api_exception.h"
#include "mirror/mirror_config.h"
#include "mirror/mirror_event.h"
#include "mirror/mirror_ingest.h"
#include "mirror/mirror_json.h"
#include "mirror/mirror_limits.h"
#include "mirror_test_support.h"
#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// A node list of about `bytes` bytes.
QByteArray nodeList(int bytes) {
    QByteArray body = R"({"nodes": [)";
    int i = 0;
    while (body.size() < bytes) {
        if (i > 0) body += ',';
        body += QStringLiteral(R"({"node_id": "!%1", "long_name": "Node %2"})")
                    .arg(i + 1, 8, 16, QLatin1Char('0'))
                    .arg(i)
                    .toUtf8();
        ++i;
    }
    return body + "]}";
}

// Keeps every thread of the global pool busy until released, so work handed to the pool waits.
class BusyPool {
public:
    BusyPool() {
        QThreadPool* pool = QThreadPool::globalInstance();
        _threads = pool->maxThreadCount();
        for (int i = 0; i < _threads; ++i) {
            pool->start([this] {
                _started.release();
                _release.acquire();
                _left.release();
            });
        }
        _started.acquire(_threads);
    }
    ~BusyPool() { release(); }
    // Lets the threads go and waits until none of them uses this object any more.
    void release() {
        _release.release(_threads);
        _left.acquire(_threads);
        _threads = 0;
    }

private:
    int _threads = 0;
    QSemaphore _started;
    QSemaphore _release;
    QSemaphore _left;
};

class MirrorRestBoundsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mirror.listen()); }

    MirrorApi& api(qint64 answerBytes) {
        MirrorApi::Options options;
        options.answerBytes = answerBytes;
        _api = std::make_unique<MirrorApi>(*normalizeMirrorUrl(mirror.address()), options);
        return *_api;
    }

    FakeMirror mirror;
    std::unique_ptr<MirrorApi> _api;
};

}  // namespace

TEST_F(MirrorRestBoundsTest, AnAnswerAboveTheLimitFailsWithAClearErrorAnnouncedOrNot) {
    // The 400 MB node list, scaled: 1 MB against a limit of 64 KB.
    mirror.setJson(QStringLiteral("/api/nodes"), nodeList(1024 * 1024));
    const std::optional<MirrorApiException> announced = failureOf<MirrorApiException>(api(64 * 1024).nodes());
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->message(), QStringLiteral("ответ сервера больше 64 КБ"));

    // A server that does not say how long its answer is, and just keeps sending.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost));
    QObject::connect(&raw, &QTcpServer::newConnection, [&raw] {
        QTcpSocket* socket = raw.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
            socket->write(nodeList(1024 * 1024));
            socket->disconnectFromHost();
        });
    });
    MirrorApi::Options options;
    options.answerBytes = 64 * 1024;
    MirrorApi unannounced(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(raw.serverPort())), options);
    const std::optional<MirrorApiException> streamed = failureOf<MirrorApiException>(unannounced.nodes());
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->message(), QStringLiteral("ответ сервера больше 64 КБ"));

    // At the limit it is read as always.
    const QByteArray fits = nodeList(32 * 1024);
    mirror.setJson(QStringLiteral("/api/nodes"), fits);
    EXPECT_GT(await(api(fits.size()).nodes()).size(), 100);
    EXPECT_EQ(MirrorApi::Options().answerBytes, 16 * 1024 * 1024);
}

TEST_F(MirrorRestBoundsTest, AnswersAreDecodedAwayFromTheCallersThread) {
    mirror.setJson(QStringLiteral("/api/nodes"), nodeList(256 * 1024));
    MirrorApi& client = api(MirrorApi::Options().answerBytes);
    BusyPool busy;
    const QFuture<QList<MirrorNode>> nodes = client.nodes();
    // The answer is in, but its decoding waits for a worker: this thread is free meanwhile.
    ASSERT_TRUE(waitFor([&] { return mirror.requestsFor(QStringLiteral("/api/nodes")) == 1; }));
    spin(100);
    EXPECT_FALSE(nodes.isFinished());
    busy.release();
    EXPECT_GT(await(nodes).size(), 1000);

    // A client closed while the decoding runs leaves the call cancelled, not hanging.
    BusyPool again;
    const QFuture<int> probe = client.probe();
    ASSERT_TRUE(waitFor([&] { return mirror.requestsFor(QStringLiteral("/api/nodes")) == 2; }));
    spin(50);
    _api.reset();
    again.release();
    EXPECT_TRUE(waitFor([&] { return probe.isFinished(); }));
}

TEST(MirrorRecordBounds, MessageNumbersAboveZeroOnly) {
    const auto message = [](const QString& id) {
        return MirrorMessage::tryParse(
            *MirrorJson::parse(QStringLiteral(R"({"id": %1, "from_id": "!00000001", "text": "hi"})").arg(id)));
    };
    for (const QString& id : {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("-9223372036854775808")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(message(id));
        const MirrorEvent relay = MirrorEvent::parse(*MirrorJson::parse(
            QStringLiteral(R"({"type":"relay_update","message_id":%1,"relay":{"node_id":"!00000002"}})").arg(id)));
        EXPECT_TRUE(relay.isOther());
    }
    EXPECT_EQ(message(QStringLiteral("9223372036854775807"))->id, std::numeric_limits<qint64>::max());
    EXPECT_EQ(message(QStringLiteral("1"))->id, 1);
}

TEST(MirrorRecordBounds, TextsAndNamesAreCutToTheRadiosLimits) {
    // Cyrillic letters take two bytes: a cut never splits one.
    const QString body = QString(40000, QChar(u'ж'));
    const QString longName = QString(10000, QLatin1Char('L'));
    const QString shortName = QString(1000, QChar(u'ш'));
    QJsonObject record{{"id", 5},
                       {"from_id", "!00000001"},
                       {"text", body},
                       {"long_name", longName},
                       {"short_name", shortName},
                       {"channel", "LongFast"}};
    QJsonArray relays;
    for (int i = 0; i < 1000; ++i)
        relays.append(QJsonObject{{"node_id", QStringLiteral("!%1").arg(i, 8, 10, QLatin1Char('0'))}});
    record.insert(QStringLiteral("relays"), relays);
    const std::optional<MirrorMessage> message =
        MirrorMessage::tryParse(*MirrorJson::parse(QJsonDocument(record).toJson()));
    ASSERT_TRUE(message);
    EXPECT_EQ(*message->text, QString(mirrorlimits::textBytes / 2, QChar(u'ж')));
    EXPECT_EQ(*message->longName, QString(39, QLatin1Char('L')));
    EXPECT_EQ(*message->shortName, QStringLiteral("шш"));
    EXPECT_EQ(message->relays.size(), mirrorlimits::relaysPerMessage);

    const std::optional<MirrorNode> node = MirrorNode::tryParse(*MirrorJson::parse(
        QJsonDocument(QJsonObject{{"node_id", "!00000001"}, {"long_name", longName}, {"short_name", "ABCDE"}})
            .toJson()));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->longName->toUtf8().size(), mirrorlimits::longNameBytes);
    EXPECT_EQ(*node->shortName, QStringLiteral("ABCD"));
    // Names within the limits stay as they are.
    const std::optional<MirrorNode> plain = MirrorNode::tryParse(
        *MirrorJson::parse(QByteArray(R"({"node_id": "!00000001", "long_name": "База", "short_name": "Б1"})")));
    EXPECT_EQ(*plain->longName, QStringLiteral("База"));
    EXPECT_EQ(*plain->shortName, QStringLiteral("Б1"));
}

namespace {

class MirrorIngestBoundsTest : public TempDirTest {
protected:
    void SetUp() override {
        db =
            std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(path("node.sqlite"))));
    }
    void TearDown() override {
        ingest.reset();
        db->close().waitForFinished();
    }
    void make(int relayMessages) {
        MirrorIngest::Options options;
        options.relayMessages = relayMessages;
        ingest = std::make_unique<MirrorIngest>(*db, options);
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        return db->runSync([&](SqlConnection& c) { return c.queryValue(sql, params); });
    }
    qint64 relays(qint64 mirrorId) {
        return value(QStringLiteral("SELECT relay_count FROM messages WHERE mirror_id = ?"), {mirrorId}).toLongLong();
    }
    static MirrorMessage message(qint64 id) {
        MirrorMessage m;
        m.id = id;
        m.fromId = QStringLiteral("!00000042");
        m.text = QStringLiteral("hi");
        m.channel = QStringLiteral("LongFast");
        return m;
    }
    static MirrorRelay by(int node) { return MirrorRelay{QStringLiteral("!%1").arg(node, 8, 10, QLatin1Char('0'))}; }

    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<MirrorIngest> ingest;
};

}  // namespace

TEST_F(MirrorIngestBoundsTest, RelayingNodesAreRememberedForTheNewestMessagesOnly) {
    make(2);
    await(ingest->messages({message(1), message(2), message(3)}));
    await(ingest->relay(1, by(7)));
    await(ingest->relay(1, by(7)));
    EXPECT_EQ(relays(1), 1);
    // Two newer messages push message 1 out: its relaying nodes are forgotten, so a repeated
    // report counts again (a bounded memory, at the price of a rare double count).
    await(ingest->relay(2, by(7)));
    await(ingest->relay(3, by(7)));
    await(ingest->relay(1, by(7)));
    EXPECT_EQ(relays(1), 2);
    EXPECT_EQ(relays(2), 1);
    EXPECT_EQ(relays(3), 1);
}

TEST_F(MirrorIngestBoundsTest, OneMessageCountsAtMostTheRelayLimit) {
    make(MirrorIngest::Options().relayMessages);
    await(ingest->messages({message(9)}));
    for (int i = 0; i < mirrorlimits::relaysPerMessage + 20; ++i) await(ingest->relay(9, by(i)));
    EXPECT_EQ(relays(9), 256);
    // Reports without node id stop at the limit too.
    await(ingest->relay(9, MirrorRelay{}));
    EXPECT_EQ(relays(9), 256);
}

TEST_F(MirrorIngestBoundsTest, CutTextsAndNamesAreWhatIsStored) {
    make(10);
    QJsonObject record{{"id", 77},
                       {"from_id", "!00000042"},
                       {"text", QString(100000, QLatin1Char('x'))},
                       {"long_name", QString(100000, QLatin1Char('n'))},
                       {"short_name", QString(100000, QLatin1Char('s'))},
                       {"channel", "LongFast"}};
    const std::optional<MirrorMessage> m = MirrorMessage::tryParse(*MirrorJson::parse(QJsonDocument(record).toJson()));
    ASSERT_TRUE(m);
    await(ingest->messages({*m}));
    EXPECT_EQ(value(QStringLiteral("SELECT length(body) FROM messages WHERE mirror_id = 77")).toInt(),
              mirrorlimits::textBytes);
    EXPECT_EQ(value(QStringLiteral("SELECT long_name FROM nodes WHERE num = 66")).toString(),
              QString(mirrorlimits::longNameBytes, QLatin1Char('n')));
    EXPECT_EQ(value(QStringLiteral("SELECT short_name FROM nodes WHERE num = 66")).toString(), QStringLiteral("ssss"));
}
