// The REST client against the fake mirror on 127.0.0.1.
#include "mirror/mirror_api.h"
#include "fake/fake_mirror.h"
#include "mirror/mirror_api_exception.h"
#include "mirror/mirror_config.h"
#include "mirror/mirror_format_error.h"
#include "mirror_test_support.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

class MirrorApiTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mirror.listen()); }

    MirrorApi& api(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
        MirrorApi::Options options;
        options.timeout = timeout;
        _api = std::make_unique<MirrorApi>(*normalizeMirrorUrl(mirror.address()), options);
        return *_api;
    }

    template <class T>
    QString apiError(QFuture<T> future) {
        const std::optional<MirrorApiException> error = failureOf<MirrorApiException>(future);
        return error ? error->message() : QStringLiteral("(no MirrorApiException)");
    }

    FakeMirror mirror;
    std::unique_ptr<MirrorApi> _api;
};

}  // namespace

TEST(MirrorAddress, RelayMapOnlyForAnEnabledMirror) {
    EXPECT_EQ(relayMapUrl(MirrorConfig{true, QStringLiteral("mirror.example.org/x")}, 123)->toString(),
              QStringLiteral("https://mirror.example.org/relay/123"));
    EXPECT_EQ(relayMapUrl(MirrorConfig{true, QStringLiteral("http://10.0.0.1:8080")}, 7)->toString(),
              QStringLiteral("http://10.0.0.1:8080/relay/7"));
    EXPECT_FALSE(relayMapUrl(MirrorConfig{false, QStringLiteral("mirror.example.org")}, 123));
    EXPECT_FALSE(relayMapUrl(MirrorConfig{true, QStringLiteral("ftp://mirror.example.org")}, 123));
    EXPECT_EQ((MirrorConfig{false, QStringLiteral("HTTP://Host:8080/p?q=1")}).baseUrl()->toString(),
              QStringLiteral("http://host:8080"));
}

TEST_F(MirrorApiTest, ReadsNodesLenientlySkippingElementsWithoutARecord) {
    mirror.setJson(QStringLiteral("/api/nodes"), R"({"nodes": [
        {"node_id": "!a1b2c3d4", "long_name": "Base", "hw_model": 43.9},
        {"node_id": 17},
        "text",
        {"node_id": "!00000002", "battery_level": "80"}]})");
    const QList<MirrorNode> nodes = await(api().nodes());
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].longName, QStringLiteral("Base"));
    EXPECT_EQ(nodes[0].hwModel, 43);
    EXPECT_FALSE(nodes[1].batteryLevel);
    EXPECT_EQ(mirror.requests().first().path, QStringLiteral("/api/nodes"));
    EXPECT_TRUE(mirror.requests().first().query.isEmpty());
}

TEST_F(MirrorApiTest, AnUnderflowInANodeAnswerReadsAsZero) {
    mirror.setJson(QStringLiteral("/api/nodes"), R"({"nodes": [
        {"node_id": "!00000001", "last_snr": 1e-400, "last_lat": -1e-400, "last_lon": 30.5},
        {"node_id": "!00000002", "long_name": "Second"}]})");
    const QList<MirrorNode> nodes = await(api().nodes());
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].lastSnr, std::optional<double>(0.0));
    EXPECT_EQ(nodes[0].lastLat, std::optional<double>(0.0));
    EXPECT_EQ(nodes[1].longName, QStringLiteral("Second"));
}

TEST_F(MirrorApiTest, NodeListAnswersOtherThanAnArrayOfNodesGiveAnEmptyList) {
    for (const char* body : {"{}", R"({"nodes": {}})", "[]", R"({"nodes": "x"})", "null"}) {
        mirror.setJson(QStringLiteral("/api/nodes"), body);
        EXPECT_TRUE(await(api().nodes()).isEmpty()) << body;
    }
}

TEST_F(MirrorApiTest, ProbeCountsNodesAndTakesOnlyTheMirrorsAnswer) {
    mirror.setJson(QStringLiteral("/api/nodes"),
                   R"({"nodes": [{"node_id": "!00000001"}, {"node_id": "!00000002"}, {}]})");
    EXPECT_EQ(await(api().probe()), 2);
    mirror.setJson(QStringLiteral("/api/nodes"), R"({"nodes": []})");
    EXPECT_EQ(await(api().probe()), 0);
    // Any other JSON server is not taken for a mirror.
    for (const char* body : {"{}", "[]", R"({"nodes": {}})", R"({"status": "ok"})"}) {
        mirror.setJson(QStringLiteral("/api/nodes"), body);
        EXPECT_EQ(apiError(api().probe()), QStringLiteral("ответ не похож на API зеркала (нет списка нод)")) << body;
    }
}

TEST_F(MirrorApiTest, TheFourFailureTexts) {
    // A status outside 200–299 names the status and the path.
    EXPECT_EQ(apiError(api().nodes()), QStringLiteral("сервер ответил 404 на /api/nodes"));
    mirror.setJson(QStringLiteral("/api/nodes"), "{}", 500);
    EXPECT_EQ(apiError(api().nodes()), QStringLiteral("сервер ответил 500 на /api/nodes"));
    EXPECT_EQ(apiError(api().chatHistory(5)), QStringLiteral("сервер ответил 404 на /api/chat/history"));

    // An HTML page with 200, and bytes that are not UTF-8.
    FakeMirror::Response html;
    html.body = "<!doctype html><html><body>Hello</body></html>";
    html.contentType = "text/html";
    mirror.setRoute(QStringLiteral("/api/nodes"), html);
    EXPECT_EQ(apiError(api().nodes()), QStringLiteral("ответ не похож на API зеркала (не JSON)"));
    mirror.setJson(QStringLiteral("/api/nodes"), "{\"nodes\": \"\xC3\x28\"}");
    EXPECT_EQ(apiError(api().nodes()), QStringLiteral("ответ не похож на API зеркала (не JSON)"));

    // A server that never answers: cut by the time limit (shortened here).
    FakeMirror::Response stall;
    stall.stall = true;
    mirror.setRoute(QStringLiteral("/api/nodes"), stall);
    EXPECT_EQ(apiError(api(std::chrono::milliseconds(300)).nodes()), QStringLiteral("сервер не ответил за 20 с"));

    // A slow answer within the limit is an answer.
    FakeMirror::Response slow;
    slow.body = R"({"nodes": [{"node_id": "!00000001"}]})";
    slow.delayMs = 150;
    mirror.setRoute(QStringLiteral("/api/nodes"), slow);
    EXPECT_EQ(await(api().probe()), 1);

    // A dropped connection and a closed port: no answer at all.
    FakeMirror::Response drop;
    drop.drop = true;
    mirror.setRoute(QStringLiteral("/api/nodes"), drop);
    EXPECT_TRUE(apiError(api().nodes()).startsWith(QStringLiteral("нет связи с сервером: ")));
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    MirrorApi closed(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)));
    const QString text = apiError(closed.nodes());
    EXPECT_TRUE(text.startsWith(QStringLiteral("нет связи с сервером: "))) << text.toStdString();
    EXPECT_GT(text.size(), QStringLiteral("нет связи с сервером: ").size());
}

TEST_F(MirrorApiTest, AWrongKindOfTextFailsTheWholeCallWithAFormatError) {
    mirror.setJson(QStringLiteral("/api/nodes"),
                   R"({"nodes": [{"node_id": "!00000001"}, {"node_id": "!00000002", "long_name": 5}]})");
    const std::optional<MirrorFormatError> error = failureOf<MirrorFormatError>(api().nodes());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().contains(QStringLiteral("long_name")));
}

TEST_F(MirrorApiTest, OneNodeHistoryPagesAndJammingZones) {
    mirror.setJson(QStringLiteral("/api/nodes/!0000abcd"), R"({"node_id": "!0000abcd", "long_name": "Solo"})");
    const std::optional<MirrorNode> node = await(api().node(0xabcd));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->longName, QStringLiteral("Solo"));
    mirror.setJson(QStringLiteral("/api/nodes/!0000abce"), R"([])");
    EXPECT_FALSE(await(api().node(0xabce)));

    mirror.setJson(QStringLiteral("/api/chat/history"), R"([
        {"id": 10, "from_id": "!00000001", "text": "a", "channel": "LongFast"},
        {"id": 9.5, "from_id": "!00000001"},
        {"id": 8, "from_id": "!00000002", "text": "b"}])");
    const QList<MirrorMessage> page = await(api().chatHistory(11));
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[1].id, 8);
    const FakeMirror::Request& request = mirror.requests().last();
    EXPECT_EQ(request.path, QStringLiteral("/api/chat/history"));
    EXPECT_EQ(request.query, QStringLiteral("before_id=11&limit=200"));
    mirror.setJson(QStringLiteral("/api/chat/history"), R"({"messages": []})");
    EXPECT_TRUE(await(api().chatHistory(1)).isEmpty());

    mirror.setJson(
        QStringLiteral("/api/jammer-zones"),
        R"({"zones": [{"lat_min": 54.0, "lat_max": 55.5, "lon_min": 19, "lon_max": 23}], "exclude_zero": true})");
    const std::optional<JammerZones> zones = await(api().jammerZones());
    ASSERT_TRUE(zones);
    ASSERT_EQ(zones->boxes().size(), 1);
    EXPECT_TRUE(zones->isBad(55.0, 20.0));
    mirror.setJson(QStringLiteral("/api/jammer-zones"), R"({"zones": "none"})");
    EXPECT_FALSE(await(api().jammerZones()));
}

TEST_F(MirrorApiTest, CloseFailsRunningAndLaterCalls) {
    FakeMirror::Response stall;
    stall.stall = true;
    mirror.setRoute(QStringLiteral("/api/nodes"), stall);
    MirrorApi& client = api();
    QFuture<QList<MirrorNode>> running = client.nodes();
    ASSERT_TRUE(waitFor([&] { return mirror.requestsFor(QStringLiteral("/api/nodes")) == 1; }));
    client.close();
    EXPECT_TRUE(apiError(running).startsWith(QStringLiteral("нет связи с сервером: ")));
    EXPECT_TRUE(apiError(client.probe()).startsWith(QStringLiteral("нет связи с сервером: ")));
    EXPECT_EQ(mirror.requestsFor(QStringLiteral("/api/nodes")), 1);
}
