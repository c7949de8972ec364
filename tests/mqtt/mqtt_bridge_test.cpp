// The proxy's wiring to the radio: when it runs (radio ready, the local switch, the radio's
// stored MQTT section), which target it gets from the node database, and the traffic between
// the fake radio and a private mosquitto.
#include "mqtt/mqtt_bridge.h"

#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "mqtt/mqtt_proxy.h"
#include "mqtt/mqtt_proxy_target.h"
#include "mqtt_broker.h"
#include "mqtt_test_support.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_settings.h"
#include "store/live_sources.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/config_blobs_table.h"
#include "store/tables/private_key_vault.h"
#include "store/tables/setting_keys.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// Written in hex this number is the a1b2c3d4 that the tests expect in the client name and in the
// gateway id.
constexpr quint32 ownNum = 0xA1B2C3D4;

// A test puts its inputs into the two databases and the fake radio, and reads the outcome from the
// proxy's state and the broker's log. The local switch lives in appDb; the MQTT section and the
// channels live in nodeDb.
class MqttBridgeTest : public TempDirTest {
protected:
    void SetUp() override {
        // The broker comes first, since mqttSection() writes its port into the section the proxy
        // will follow.
        START_BROKER(broker);
        ASSERT_TRUE(server.listen());
        appDb =
            std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(path("app.sqlite"))));
        // Node databases are opened with a pointer to this one, so its key store is in place
        // before the first of them.
        appDb->privateKeys().setStore(std::make_shared<MemorySecretStore>());
        nodeDb = openNodeDb(path("node.sqlite"));
        // The settings as the program reads them: through the node database first opened.
        sources = std::make_unique<LiveSources>([this]() -> AppDatabase& { return *nodeDb; });
        liveSettings = std::make_unique<LiveSettings>(*sources);
        // Reading and writing take different ways: values are read through liveSettings, while
        // changes are written to appDb.
        settings = std::make_unique<AppSettings>(
            *liveSettings, [this](const QString& key, const QString& text) { return appDb->setSetting(key, text); });
    }

    // Takes things down against the order of their building, because each holds references to the
    // next: the bridge to session and settings, settings to liveSettings, that to sources. The
    // server closes last, when no session uses it any more. The databases stay until the members
    // are destroyed.
    void TearDown() override {
        bridge.reset();
        settings.reset();
        liveSettings.reset();
        sources.reset();
        // There is no session if SetUp failed early or the test made none.
        if (session) session->dispose();
        session.reset();
        server.closeAll();
    }

    // The result keeps a plain pointer to appDb, which therefore must exist already and live
    // longer. The members are declared in that order, so nodeDb is destroyed first.
    std::unique_ptr<AppDatabase> openNodeDb(const QString& file) {
        return std::make_unique<AppDatabase>(std::make_unique<Database>(AppDatabase::defaultOptions(file)),
                                             appDb.get());
    }

    // Returns once the radio is ready. An existing session is used again, since the bridge may
    // hold a reference to it; that also lets a test reconnect after disconnectRadio(). A failed
    // assertion in here leaves only this helper, not the calling test.
    void connectRadio() {
        if (!session) session = std::make_unique<RadioSession>(journal);
        session->connectTo(Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")).toTarget());
        ASSERT_TRUE(waitUntil([&] { return session->state() == RadioState::ready; }));
    }

    // Makes the session if needed but does not connect it, so a test can watch the bridge while
    // the radio is not ready.
    void makeBridge() {
        if (!session) session = std::make_unique<RadioSession>(journal);
        bridge = std::make_unique<MqttBridge>(*session, journal, *nodeDb, *settings);
    }

    // The broker has to be running, as its port goes into the address. With proxyToClient false
    // the section is still enabled, but the radio asks for no proxy.
    durazodaze::ModuleConfig_MQTTConfig mqttSection(bool proxyToClient = true) const {
        durazodaze::ModuleConfig_MQTTConfig mqtt;
        mqtt.set_enabled(true);
        mqtt.set_proxy_to_client_enabled(proxyToClient);
        mqtt.set_address(QStringLiteral("tcp://127.0.0.1:%1").arg(broker.port()).toStdString());
        return mqtt;
    }

    // The row holds the whole ModuleConfig message with its mqtt part set, not the bare section.
    // Storing again under the same key replaces the row, which is how tests change the section
    // under a running bridge.
    void storeMqtt(AppDatabase& db, const durazodaze::ModuleConfig_MQTTConfig& mqtt) {
        durazodaze::ModuleConfig module;
        *module.mutable_mqtt() = mqtt;
        // Waiting for the future means the row is written before the test goes on.
        ASSERT_TRUE(waitForFuture(db.configBlobs().upsert(ConfigBlobsCompanion::insert(
            QStringLiteral("module.mqtt"), QByteArray::fromStdString(module.SerializeAsString()),
            QDateTime::currentDateTime()))));
    }

    // An empty name is allowed: for the primary channel the tests then expect the topic name
    // LongFast. The downlink flag decides whether the channel gets a subscription.
    void storeChannel(AppDatabase& db, int index, durazodaze::Channel_Role role, const QString& name, bool downlink) {
        durazodaze::Channel channel;
        channel.set_index(index);
        channel.set_role(role);
        channel.mutable_settings()->set_name(name.toStdString());
        channel.mutable_settings()->set_downlink_enabled(downlink);
        ASSERT_TRUE(waitForFuture(db.upsertChannel(channel)));
    }

    // The value is stored as text in appDb, so a test can also try words that are not a boolean.
    void setSetting(const QString& value) {
        ASSERT_TRUE(waitForFuture(appDb->setSetting(SettingKeys::mqttProxyLocal, value)));
    }

    // Valid only after makeBridge() and until the bridge is reset.
    MqttProxy& proxy() { return bridge->proxy(); }

    bool waitForState(MqttProxyState state) {
        return waitUntil([&] { return proxy().state() == state; });
    }

    // The list comes from the broker's log in order of connecting, so the last entry is the newest
    // client even if it has left already.
    QString lastClient() const {
        const auto clients = broker.connectedClients();
        return clients.isEmpty() ? QString() : clients.last().first;
    }

    // Members are destroyed from the bottom up, so broker and radio outlive whatever talks to
    // them. The server needs the radio declared before it.
    MqttBroker broker;
    FakeRadio radio{3, ownNum};
    FakeRadioServer server{radio};
    Journal journal;
    std::unique_ptr<AppDatabase> appDb;
    std::unique_ptr<AppDatabase> nodeDb;
    std::unique_ptr<LiveSources> sources;
    std::unique_ptr<LiveSettings> liveSettings;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<RadioSession> session;
    std::unique_ptr<MqttBridge> bridge;
};

// Goes through ready, gone and ready again with the same stored rows, so the radio's state alone
// makes the difference.
TEST_F(MqttBridgeTest, RunsWhileTheRadioIsReadyAndItsStoredSectionAsks) {
    storeMqtt(*nodeDb, mqttSection());
    storeChannel(*nodeDb, 0, durazodaze::Channel_Role_PRIMARY, QString(), true);
    makeBridge();
    // Pending events run first, so the missing target below does not merely mean that the bridge
    // had no chance to look.
    drainEvents();
    // Not ready yet: no target.
    EXPECT_FALSE(bridge->target().target());
    EXPECT_EQ(proxy().state(), MqttProxyState::inactive);

    connectRadio();
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    EXPECT_TRUE(lastClient().startsWith(QStringLiteral("TarvoltMeshMqttProxy-a1b2c3d4-")))
        << lastClient().toStdString();
    // The unnamed primary channel gives LongFast, and the PKI topic comes in addition to the
    // channels' own.
    EXPECT_EQ(broker.subscriptionsOf(lastClient()),
              QStringList({QStringLiteral("msh/2/e/LongFast/+ (QoS 1)"), QStringLiteral("msh/2/e/PKI/+ (QoS 1)")}));
    // Progress reaches the journal as app lines.
    bool journalled = false;
    for (const JournalLine& line : journal.lines())
        if (line.kind() == JournalKind::app &&
            line.text().startsWith(QStringLiteral("MQTT-прокси: подключено, темы: ")))
            journalled = true;
    EXPECT_TRUE(journalled);

    // The radio goes: the proxy stops at once; back again: a fresh connection.
    session->disconnectRadio();
    ASSERT_TRUE(waitForState(MqttProxyState::inactive));
    // The proxy has left by now, but the log still names it, so its id can be compared with the
    // next one.
    const QString first = lastClient();
    connectRadio();
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    // The ids share the prefix with the node number and differ in what follows it.
    EXPECT_NE(lastClient(), first);
    // Two connections over the whole test, one for each time the radio was ready; a stray
    // reconnect would make it more.
    EXPECT_EQ(broker.connectedClients().size(), 2);
}

// The section asks for the proxy from the start, so at first only the switch holds it back, and at
// the end only the flag does.
TEST_F(MqttBridgeTest, TheLocalSwitchAndTheProxyFlagDecide) {
    // Written before the bridge exists, so there is no moment at which it could rightly start.
    setSetting(QStringLiteral("false"));
    storeMqtt(*nodeDb, mqttSection());
    makeBridge();
    connectRadio();
    drainEvents();
    EXPECT_EQ(proxy().state(), MqttProxyState::inactive);
    // Not even a brief connection while the switch was still being read.
    EXPECT_TRUE(broker.connectedClients().isEmpty());

    setSetting(QStringLiteral("true"));
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    setSetting(QStringLiteral("false"));
    ASSERT_TRUE(waitForState(MqttProxyState::inactive));
    // A text that is neither of the two words counts as on.
    setSetting(QStringLiteral("anything"));
    ASSERT_TRUE(waitForState(MqttProxyState::connected));

    // Enabled, but the radio keeps its own broker connection.
    storeMqtt(*nodeDb, mqttSection(false));
    ASSERT_TRUE(waitForState(MqttProxyState::inactive));
    EXPECT_FALSE(bridge->target().target());
}

// Adds one channel without downlink and one with it: the first must leave the connection
// untouched, the second must lead to a new one with more topics.
TEST_F(MqttBridgeTest, AChannelThatLeavesTheTopicsAloneDoesNotReconnect) {
    storeMqtt(*nodeDb, mqttSection());
    storeChannel(*nodeDb, 0, durazodaze::Channel_Role_PRIMARY, QStringLiteral("Main"), true);
    makeBridge();
    connectRadio();
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    // Counting starts after the first connection, so the target's first setting is not included.
    int changes = 0;
    QObject::connect(&bridge->target(), &MqttProxyTarget::targetChanged, [&changes] { ++changes; });

    storeChannel(*nodeDb, 1, durazodaze::Channel_Role_SECONDARY, QStringLiteral("Quiet"), false);
    // The condition never holds, so this simply runs events for 300 ms and gives an unwanted
    // change time to show.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(broker.connectedClients().size(), 1);

    storeChannel(*nodeDb, 2, durazodaze::Channel_Role_SECONDARY, QStringLiteral("Ops"), true);
    // A new set of topics means a new client, so the log goes from one connection to two.
    ASSERT_TRUE(waitUntil([&] { return broker.connectedClients().size() == 2; }));
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    // Being connected does not yet mean subscribed; the broker's SUBACK does.
    ASSERT_TRUE(broker.waitForLog(QStringLiteral("Sending SUBACK to ") + lastClient()));
    // Quiet is missing because its downlink is off.
    EXPECT_EQ(broker.subscriptionsOf(lastClient()),
              QStringList({QStringLiteral("msh/2/e/Main/+ (QoS 1)"), QStringLiteral("msh/2/e/Ops/+ (QoS 1)"),
                           QStringLiteral("msh/2/e/PKI/+ (QoS 1)")}));
}

// The radio stays ready throughout, so what starts and stops the proxy is the database alone.
TEST_F(MqttBridgeTest, FollowsTheActiveNodeDatabase) {
    storeMqtt(*nodeDb, mqttSection());
    makeBridge();
    connectRadio();
    ASSERT_TRUE(waitForState(MqttProxyState::connected));

    // This database is empty: without a stored MQTT section there is nothing to run for.
    std::unique_ptr<AppDatabase> otherDb = openNodeDb(path("other.sqlite"));
    bridge->setDatabase(*otherDb);
    ASSERT_TRUE(waitForState(MqttProxyState::inactive));
    bridge->setDatabase(*nodeDb);
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    // The bridge goes first, so that nothing watches a database while it is closed or after the
    // local one is destroyed.
    bridge.reset();
    waitForFuture(otherDb->close());
}

// Follows one message up to the broker, its echo back to the radio, and then a foreign message
// down. The counters at the end add up over all three.
TEST_F(MqttBridgeTest, CarriesTheRadiosMessagesBothWays) {
    storeMqtt(*nodeDb, mqttSection());
    storeChannel(*nodeDb, 0, durazodaze::Channel_Role_PRIMARY, QString(), true);
    makeBridge();
    connectRadio();
    ASSERT_TRUE(waitForState(MqttProxyState::connected));

    // Uplink: the radio's message reaches the broker; other frames are not the proxy's.
    auto subscriber = broker.subscribe(QStringLiteral("msh/2/e/LongFast/#"));
    ASSERT_TRUE(subscriber);
    durazodaze::ServiceEnvelope own;
    own.mutable_packet()->set_from(ownNum);
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end.
    own.mutable_packet()->set_encrypted(std::string("\x01\x02\x00\x03", 4));
    own.set_channel_id("LongFast");
    own.set_gateway_id("!a1b2c3d4");
    const QByteArray ownBytes = QByteArray::fromStdString(own.SerializeAsString());
    durazodaze::FromRadio up;
    up.mutable_mqtt_client_proxy_message()->set_topic("msh/2/e/LongFast/!a1b2c3d4");
    up.mutable_mqtt_client_proxy_message()->set_data(ownBytes.toStdString());
    radio.sendFrame(up);
    // An ordinary text frame follows the proxied one; if it were forwarded too, sentToBroker()
    // would not stay at 1.
    radio.pushText(0x1234, QStringLiteral("hello"));
    ASSERT_TRUE(subscriber->waitFor(1));
    // A record is the retain flag, the topic and the payload in hex, so the leading 0 means not
    // retained.
    EXPECT_EQ(subscriber->records(),
              QStringList({QStringLiteral("0 msh/2/e/LongFast/!a1b2c3d4 ") + QString::fromLatin1(ownBytes.toHex())}));
    EXPECT_EQ(proxy().sentToBroker(), 1);
    // The subscription brings the radio's own packet back: sender and gateway are both the own
    // node, so it is handed to the radio like any other.
    ASSERT_TRUE(waitUntil([&] { return proxy().sentToRadio() == 1 && !proxy().inFlight(); }));

    // Downlink: a message on a subscribed topic reaches the radio.
    radio.clearRecords();
    durazodaze::ServiceEnvelope envelope;
    envelope.mutable_packet()->set_from(0x1234);
    envelope.mutable_packet()->set_encrypted("abc");
    envelope.set_channel_id("LongFast");
    envelope.set_gateway_id("!00001234");
    const QByteArray bytes = QByteArray::fromStdString(envelope.SerializeAsString());
    ASSERT_TRUE(broker.publish(QStringLiteral("msh/2/e/LongFast/!00001234"), bytes));
    ASSERT_TRUE(waitUntil([&] {
        for (const durazodaze::ToRadio& message : radio.messages())
            if (message.has_mqtt_client_proxy_message()) return true;
        return false;
    }));
    // Checks every proxied message, so an extra one with other content fails as well.
    for (const durazodaze::ToRadio& message : radio.messages()) {
        if (!message.has_mqtt_client_proxy_message()) continue;
        EXPECT_EQ(message.mqtt_client_proxy_message().topic(), "msh/2/e/LongFast/!00001234");
        EXPECT_EQ(QByteArray::fromStdString(message.mqtt_client_proxy_message().data()), bytes);
    }
    // The echo of the radio's own message and the foreign one.
    EXPECT_EQ(proxy().sentToRadio(), 2);
    EXPECT_EQ(proxy().dropped(), 0);
}

}  // namespace
