// The program end to end: a fake radio whose stored MQTT section asks for a client proxy makes
// the provider container connect to a private mosquitto and carry the radio's MQTT traffic.
#include "app/provider_container.h"

#include "app/journal_file.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "mqtt/mqtt_proxy.h"
#include "mqtt_broker.h"
#include "mqtt_test_support.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Runs a whole ProviderContainer between two local peers: a fake radio reached over TCP and a
// broker that asks for a password. The fixture starts both peers, askForProxy edits the
// configuration stored in the radio, and make builds the container; the edits must come before
// connectTo, which brings the container to the radio. One message then travels from the radio to
// the broker and one the other way, and the journal is read last, in memory and on disk. The radio
// object is shared: the server serves it, while the test sends frames through it and searches what
// it received.
constexpr quint32 programOwnNum = 0xA1B2C3D4;

class MqttProgramTest : public TempDirTest {
protected:
    void SetUp() override {
        START_BROKER(broker);
        // A fatal failure in SetUp keeps the test body from running, so the body may count on a
        // listening server and an existing Documents folder.
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(QDir().mkpath(path("Documents")));
    }

    void TearDown() override {
        // The container goes first, while its peers still exist; closing the server first would
        // show a live container a lost connection.
        providers.reset();
        server.closeAll();
    }

    // The fixture owns the container, so the reference holds until TearDown or another make(),
    // which replaces it.
    ProviderContainer& make() {
        ProviderContainer::Options options;
        options.documentsFolder = path("Documents");
        options.journalFolder = path("logs");
        options.nodeDbCloseDelay = std::chrono::milliseconds(200);
        options.secretStore = std::make_shared<MemorySecretStore>();
        providers = std::make_unique<ProviderContainer>(options);
        return *providers;
    }

    // The radio's MQTT module: on, handing its traffic to the client, with the broker's address.
    void askForProxy() {
        for (durazodaze::ModuleConfig& module : radio.moduleConfigs) {
            // mutable_mqtt() creates the section where it is absent, so entries of other modules
            // must be skipped.
            if (!module.has_mqtt()) continue;
            module.mutable_mqtt()->set_enabled(true);
            module.mutable_mqtt()->set_proxy_to_client_enabled(true);
            // The address has no scheme, so TLS follows the section's own flag, which is left as
            // stored.
            module.mutable_mqtt()->set_address(QStringLiteral("127.0.0.1:%1").arg(broker.port()).toStdString());
            // These two must match the account the broker is built with below.
            module.mutable_mqtt()->set_username("meshuser");
            module.mutable_mqtt()->set_password("Pa55-w0rd-secret");
        }
        // Without downlink the channel would give no filter and only the PKI one would be
        // subscribed.
        radio.channels[0].mutable_settings()->set_downlink_enabled(true);
    }

    // Searches everything received so far and compares the topic alone, not the payload.
    bool radioGot(const std::string& topic) const {
        for (const durazodaze::ToRadio& message : radio.messages())
            if (message.has_mqtt_client_proxy_message() && message.mqtt_client_proxy_message().topic() == topic)
                return true;
        return false;
    }

    MqttBroker broker{MqttBroker::Config::account(QStringLiteral("meshuser"), QStringLiteral("Pa55-w0rd-secret"))};
    FakeRadio radio{5, programOwnNum};
    // Needs the radio to be constructed already, so it must stay declared after it.
    FakeRadioServer server{radio};
    std::unique_ptr<ProviderContainer> providers;
};

TEST_F(MqttProgramTest, ARadioAskingForAProxyIsBridgedToTheBroker) {
    askForProxy();
    ProviderContainer& p = make();
    ASSERT_TRUE(waitForFuture(p.prepareNodeDb()));
    MqttProxy& proxy = p.mqttProxyProvider();
    EXPECT_EQ(proxy.state(), MqttProxyState::inactive);

    p.radioProvider().connectTo(Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")).toTarget());
    ASSERT_TRUE(waitUntil([&] { return proxy.state() == MqttProxyState::connected; }, 20000))
        << proxy.statusText().toStdString();
    const auto clients = broker.connectedClients();
    ASSERT_FALSE(clients.isEmpty());
    EXPECT_TRUE(clients.last().first.startsWith(QStringLiteral("TarvoltMeshMqttProxy-a1b2c3d4-")));
    // The proxy counts as connected once it has sent its subscription; reading the broker's list
    // before the SUBACK would be a race.
    ASSERT_TRUE(broker.waitForLog(QStringLiteral("Sending SUBACK to ") + clients.last().first));
    EXPECT_EQ(broker.subscriptionsOf(clients.last().first),
              QStringList({QStringLiteral("msh/2/e/LongFast/+ (QoS 1)"), QStringLiteral("msh/2/e/PKI/+ (QoS 1)")}));

    // What the radio hands over is published on its topic.
    auto subscriber = broker.subscribe(QStringLiteral("msh/#"));
    ASSERT_TRUE(subscriber);
    durazodaze::FromRadio up;
    up.mutable_mqtt_client_proxy_message()->set_topic("msh/2/e/LongFast/!a1b2c3d4");
    up.mutable_mqtt_client_proxy_message()->set_data("uplink");
    radio.sendFrame(up);
    ASSERT_TRUE(subscriber->waitFor(1));
    // A record is the retained flag, the topic and the payload in hex, here 75706c696e6b.
    EXPECT_EQ(subscriber->records(), QStringList({QStringLiteral("0 msh/2/e/LongFast/!a1b2c3d4 ") +
                                                  QString::fromLatin1(QByteArray("uplink").toHex())}));

    // What the broker delivers on a subscribed topic reaches the radio.
    durazodaze::ServiceEnvelope envelope;
    // The sender must differ from programOwnNum, since the proxy drops messages that claim to come
    // from its own node.
    envelope.mutable_packet()->set_from(0x0000BEEF);
    envelope.mutable_packet()->set_encrypted("xyz");
    envelope.set_channel_id("LongFast");
    envelope.set_gateway_id("!0000beef");
    ASSERT_TRUE(broker.publish(QStringLiteral("msh/2/e/LongFast/!0000beef"),
                               QByteArray::fromStdString(envelope.SerializeAsString())));
    EXPECT_TRUE(waitUntil([&] { return radioGot("msh/2/e/LongFast/!0000beef"); }))
        << "proxy state " << int(proxy.state()) << ", sent to the radio " << proxy.sentToRadio() << ", dropped "
        << proxy.dropped() << ", in flight " << proxy.inFlight() << "; journal:\n"
        << [&] {
               // Streamed operands are evaluated only when the expectation fails, so the journal
               // is not gathered on success.
               QStringList texts;
               for (const JournalLine& line : p.journalProvider().lines()) texts.append(line.text());
               return texts.join('\n').toStdString();
           }();

    // The journal file has the proxy's lines without the channel names of the topics.
    ASSERT_TRUE(waitForFuture(p.journalFileProvider().flush()));
    QFile file(path("logs") + QStringLiteral("/journal.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The file's copy masks the channel level, so the LongFast and PKI filters read the same.
    EXPECT_TRUE(text.contains(QStringLiteral("MQTT-прокси: подключено, темы: msh/2/e/…/+, msh/2/e/…/+")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("LongFast/+"))) << text.toStdString();
    // The broker password is in neither the journal nor its file.
    EXPECT_FALSE(text.contains(QStringLiteral("Pa55-w0rd-secret")));
    // The search is for the password's beginning, so a shortened copy would be caught too.
    for (const JournalLine& line : p.journalProvider().lines())
        EXPECT_FALSE(line.text().contains(QStringLiteral("Pa55")));
}

}  // namespace
