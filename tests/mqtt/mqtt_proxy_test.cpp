// The MQTT client proxy against a private mosquitto: connection states and journal lines,
// uplink and downlink with the filter, the in-flight rule and the counters, the back-off series,
// lost connections, fatal refusals and stale attempts.
#include "mqtt/mqtt_proxy.h"

#include "core/proto/node_id.h"
#include "core/transport/link_error.h"
#include "fake_radio/manual_radio_clock.h"
#include "mqtt/mqtt_client_link.h"
#include "mqtt_broker.h"
#include "mqtt_test_support.h"
#include "scripted_broker.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <chrono>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr quint32 ownNode = 0xA1B2C3D4;
constexpr quint32 otherNode = 0x0000BEEF;

QByteArray proxyEnvelope(quint32 from, const QString& gateway) {
    durazodaze::ServiceEnvelope proxyEnvelope;
    proxyEnvelope.mutable_packet()->set_from(from);
    proxyEnvelope.mutable_packet()->set_encrypted(std::string("\x10\x00\x20", 3));
    proxyEnvelope.set_channel_id("LongFast");
    proxyEnvelope.set_gateway_id(gateway.toStdString());
    return QByteArray::fromStdString(proxyEnvelope.SerializeAsString());
}

durazodaze::MqttClientProxyMessage uplink(const QString& topic, std::optional<QByteArray> data,
                                          std::optional<QString> text, bool retained) {
    durazodaze::MqttClientProxyMessage message;
    message.set_topic(topic.toStdString());
    if (data) message.set_data(data->toStdString());
    if (text) message.set_text(text->toStdString());
    message.set_retained(retained);
    return message;
}

class MqttProxyTest : public ::testing::Test {
protected:
    struct Line {
        QString text;
        std::optional<QString> file;
    };

    void TearDown() override {
        proxy.reset();
        link.reset();
    }

    void make(MqttClientLink::Options options = {}) {
        link = std::make_unique<MqttClientLink>(options);
        proxy = std::make_unique<MqttProxy>(
            *link,
            [this](const QString& text, const std::optional<QString>& file) {
                lines.append({text, file});
            },
            [this](const durazodaze::ToRadio& message) { return _write(message); }, clock);
        QObject::connect(proxy.get(), &MqttProxy::changed, [this] {
            ++notifications;
            states.append(proxy->state());
        });
    }

    MqttProxyConfig target(quint16 port, const QStringList& topics = {QStringLiteral("msh/2/e/LongFast/+"),
                                                                      QStringLiteral("msh/2/json/LongFast/+"),
                                                                      QStringLiteral("msh/2/e/PKI/+"),
                                                                      QStringLiteral("msh/2/stat/+")}) const {
        MqttProxyConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = port;
        config.topics = topics;
        return config;
    }

    QStringList texts() const {
        QStringList result;
        for (const Line& line : lines) result.append(line.text);
        return result;
    }

    // Publishes one message and waits until the proxy has dealt with it (handed to the radio and
    // written, or dropped), so that the next one does not meet a write in flight.
    bool deliver(MqttBroker& broker, const QString& topic, const QByteArray& payload) {
        const qint64 before = proxy->sentToRadio() + proxy->dropped();
        return broker.publish(topic, payload) &&
               waitUntil([&] { return proxy->sentToRadio() + proxy->dropped() == before + 1 && !proxy->inFlight(); });
    }

    // On a timeout, tells where the proxy stands instead (state, status and log).
    bool waitForState(MqttProxyState state, int guardMs = 15000) {
        if (waitUntil([&] { return proxy->state() == state; }, guardMs)) return true;
        ADD_FAILURE() << "waited for state " << int(state) << ", it is " << int(proxy->state()) << ": "
                      << proxy->statusText().toStdString() << "\n"
                      << texts().join('\n').toStdString();
        return false;
    }

    // Waits until a failed attempt has armed the retry timer and returns its wait.
    std::optional<std::chrono::milliseconds> nextRetry() {
        if (!waitUntil([&] { return proxy->state() == MqttProxyState::reconnecting && clock->activeTimers() > 0; }))
            return std::nullopt;
        return clock->untilNext();
    }

    // The subscriptions the broker has acknowledged to proxy clients so far (their names end in a
    // random part, so only the common start is matched).
    static int subscriptionsTaken(const MqttBroker& broker) {
        return broker.logCount(QStringLiteral("Sending SUBACK to TarvoltMeshMqttProxy-"));
    }

    // The broker's log without the start-up probes of its ports, which only connect and go.
    static QStringList clientLines(const MqttBroker& broker) {
        QStringList lines = broker.logLines();
        lines.removeIf([](const QString& line) {
            return line.startsWith(QLatin1String("New connection from")) ||
                   line.startsWith(QLatin1String("Client <unknown> closed")) ||
                   line.contains(QLatin1String("unexpected eof while reading"));
        });
        return lines;
    }

    // The proxy is connected as soon as it has sent its subscription; a message published before
    // the broker has taken it would reach nobody, so this also waits for the acknowledgement.
    bool waitUntilSubscribed(MqttBroker& broker, int before) {
        return waitForState(MqttProxyState::connected) &&
               waitUntil([&] { return subscriptionsTaken(broker) > before; });
    }

    void startConnected(MqttBroker& broker, std::optional<quint32> ownNum = ownNode) {
        make();
        const int before = subscriptionsTaken(broker);
        proxy->start(target(broker.port()), ownNum);
        ASSERT_TRUE(waitUntilSubscribed(broker, before)) << texts().join('\n').toStdString();
    }

    QFuture<void> _write(const durazodaze::ToRadio& message) {
        toRadio.append(message);
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        if (failWrites) {
            promise->setException(LinkError(*failWrites));
            promise->finish();
        } else if (!holdWrites) {
            promise->finish();
        } else {
            heldWrites.append(promise);
        }
        return promise->future();
    }

    std::shared_ptr<ManualRadioClock> clock = std::make_shared<ManualRadioClock>();
    std::unique_ptr<MqttClientLink> link;
    std::unique_ptr<MqttProxy> proxy;
    QList<Line> lines;
    QList<MqttProxyState> states;
    int notifications = 0;
    QList<durazodaze::ToRadio> toRadio;
    bool holdWrites = false;
    std::optional<QString> failWrites;
    QList<std::shared_ptr<QPromise<void>>> heldWrites;
};

TEST_F(MqttProxyTest, StartsInactiveWithItsTexts) {
    make();
    EXPECT_EQ(proxy->state(), MqttProxyState::inactive);
    EXPECT_EQ(proxy->statusText(), QStringLiteral("Неактивно"));
    EXPECT_EQ(proxy->retryDelay(), 1s);
    // Stopping what never ran changes nothing.
    proxy->stop();
    EXPECT_EQ(notifications, 0);
}

TEST_F(MqttProxyTest, ConnectsSubscribesTheTargetTopicsAndJournals) {
    MqttBroker broker;
    START_BROKER(broker);
    make();
    const MqttProxyConfig config = target(broker.port());
    proxy->start(config, ownNode);
    EXPECT_EQ(proxy->state(), MqttProxyState::connecting);
    EXPECT_EQ(proxy->statusText(), QStringLiteral("Подключение…"));
    EXPECT_EQ(proxy->attempt(), 1);
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    EXPECT_EQ(proxy->statusText(), QStringLiteral("Подключено"));
    EXPECT_EQ(proxy->attempt(), 0);
    EXPECT_EQ(states, QList<MqttProxyState>({MqttProxyState::connecting, MqttProxyState::connected}));

    const QString port = QString::number(broker.port());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).text, QStringLiteral("MQTT-прокси: подключение к 127.0.0.1:%1 (#1)").arg(port));
    EXPECT_FALSE(lines.at(0).file);
    EXPECT_EQ(lines.at(1).text,
              QStringLiteral("MQTT-прокси: подключено, темы: msh/2/e/LongFast/+, msh/2/json/LongFast/+, msh/2/e/PKI/+, "
                             "msh/2/stat/+"));
    // The file's copy names no channel.
    ASSERT_TRUE(lines.at(1).file);
    EXPECT_FALSE(lines.at(1).file->contains(QStringLiteral("LongFast"))) << lines.at(1).file->toStdString();
    EXPECT_TRUE(lines.at(1).file->startsWith(QStringLiteral("MQTT-прокси: подключено, темы: msh/2/e/")));

    const auto clients = broker.connectedClients();
    ASSERT_EQ(clients.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TarvoltMeshMqttProxy-a1b2c3d4-[0-9a-f]{8}$"))
                    .match(clients.at(0).first)
                    .hasMatch())
        << clients.at(0).first.toStdString();
    QStringList expected;
    for (const QString& topic : config.topics) expected.append(topic + QStringLiteral(" (QoS 1)"));
    EXPECT_EQ(broker.subscriptionsOf(clients.at(0).first), expected);

    // An equal target changes nothing; the own number is still taken.
    const int before = notifications;
    proxy->start(config, otherNode);
    EXPECT_EQ(proxy->state(), MqttProxyState::connected);
    EXPECT_EQ(proxy->ownNum(), std::optional<quint32>(otherNode));
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(lines.size(), 2);
}

TEST_F(MqttProxyTest, WithoutTheOwnNumberTheClientIdSaysUnknown) {
    MqttBroker broker;
    START_BROKER(broker);
    startConnected(broker, std::nullopt);
    EXPECT_TRUE(broker.connectedClients().at(0).first.startsWith(QStringLiteral("TarvoltMeshMqttProxy-unknown-")));
}

TEST_F(MqttProxyTest, UplinkPublishesTheRadiosMessagesAsTheyAre) {
    MqttBroker broker;
    START_BROKER(broker);
    make();
    // Not connected yet: neither published nor counted.
    proxy->publish(uplink(QStringLiteral("msh/2/e/LongFast/!a1b2c3d4"), QByteArray("early"), std::nullopt, false));
    EXPECT_EQ(proxy->sentToBroker(), 0);

    proxy->start(target(broker.port()), ownNode);
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    auto live = broker.subscribe(QStringLiteral("msh/#"));
    ASSERT_TRUE(live);
    const QByteArray bytes("\x0a\x00\xff\x80", 4);
    proxy->publish(uplink(QStringLiteral("msh/2/e/LongFast/!a1b2c3d4"), bytes, std::nullopt, true));
    proxy->publish(
        uplink(QStringLiteral("msh/2/json/LongFast/!a1b2c3d4"), std::nullopt, QStringLiteral("{\"t\":\"ё\"}"), false));
    proxy->publish(uplink(QStringLiteral("msh/2/e/LongFast/!a1b2c3d4"), std::nullopt, std::nullopt, false));
    EXPECT_EQ(proxy->sentToBroker(), 2);
    ASSERT_TRUE(live->waitFor(2));
    EXPECT_EQ(live->records(),
              QStringList({QStringLiteral("0 msh/2/e/LongFast/!a1b2c3d4 0a00ff80"),
                           QStringLiteral("0 msh/2/json/LongFast/!a1b2c3d4 ") +
                               QString::fromLatin1(QStringLiteral("{\"t\":\"ё\"}").toUtf8().toHex())}));
    auto late = broker.subscribe(QStringLiteral("msh/#"));
    ASSERT_TRUE(late);
    ASSERT_TRUE(late->waitFor(1));
    EXPECT_EQ(late->records(), QStringList({QStringLiteral("1 msh/2/e/LongFast/!a1b2c3d4 0a00ff80")}));
}

TEST_F(MqttProxyTest, DownlinkPassesTheFilterAndCountsOncePerSecond) {
    MqttBroker broker;
    START_BROKER(broker);
    // A retained message waiting on a subscribed topic arrives with its flag.
    ASSERT_TRUE(broker.publish(QStringLiteral("msh/2/e/PKI/!0000beef"),
                               proxyEnvelope(otherNode, QStringLiteral("!0000beef")), true));
    startConnected(broker);
    ASSERT_TRUE(waitUntil([&] { return toRadio.size() == 1; }));
    const int afterConnect = notifications;

    const QByteArray forwarded = proxyEnvelope(otherNode, QStringLiteral("!0000beef"));
    const QByteArray json = QByteArray("{\"from\":48879,\"sender\":\"!0000beef\",\"payload\":\"\xd0\xb9\xff\"}");
    ASSERT_TRUE(waitUntil([&] { return !proxy->inFlight(); }));
    ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/e/LongFast/!0000beef"), forwarded));
    ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/json/LongFast/!0000beef"), json));
    // Dropped: a status topic, the own uplink's echo and a forged sender.
    ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/stat/!0000beef"), QByteArray("online")));
    ASSERT_TRUE(
        deliver(broker, QStringLiteral("msh/2/e/LongFast/!a1b2c3d4"), proxyEnvelope(otherNode, nodeIdString(ownNode))));
    ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/json/LongFast/!0000beef"),
                        QByteArray("{\"from\":2712847316,\"sender\":\"!0000beef\"}")));
    EXPECT_EQ(proxy->sentToRadio(), 3);
    EXPECT_EQ(proxy->dropped(), 3);
    ASSERT_EQ(toRadio.size(), 3);
    const durazodaze::MqttClientProxyMessage& kept = toRadio.at(0).mqtt_client_proxy_message();
    EXPECT_EQ(kept.topic(), "msh/2/e/PKI/!0000beef");
    EXPECT_TRUE(kept.retained());
    const durazodaze::MqttClientProxyMessage& binary = toRadio.at(1).mqtt_client_proxy_message();
    EXPECT_EQ(binary.topic(), "msh/2/e/LongFast/!0000beef");
    EXPECT_FALSE(binary.retained());
    ASSERT_TRUE(binary.has_data());
    EXPECT_EQ(QByteArray::fromStdString(binary.data()), forwarded);
    const durazodaze::MqttClientProxyMessage& text = toRadio.at(2).mqtt_client_proxy_message();
    ASSERT_TRUE(text.has_text());
    // Malformed UTF-8 is replaced, never an error.
    EXPECT_EQ(QString::fromStdString(text.text()), QString::fromUtf8(json));

    // The counters were announced once, a second after the first change.
    EXPECT_EQ(notifications, afterConnect);
    clock->advance(1s);
    EXPECT_EQ(notifications, afterConnect + 1);
    clock->advance(5s);
    EXPECT_EQ(notifications, afterConnect + 1);

    // Stopping keeps the counters; nothing is taken while stopped.
    proxy->stop();
    ASSERT_TRUE(broker.publish(QStringLiteral("msh/2/e/LongFast/!0000beef"), forwarded));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(proxy->sentToRadio(), 3);
    EXPECT_EQ(proxy->dropped(), 3);
}

TEST_F(MqttProxyTest, ADownlinkMessageArrivingWhileOneIsWrittenIsDropped) {
    MqttBroker broker;
    START_BROKER(broker);
    holdWrites = true;
    startConnected(broker);
    ASSERT_TRUE(broker.publish(QStringLiteral("msh/2/e/LongFast/!0000beef"),
                               proxyEnvelope(otherNode, QStringLiteral("!0000beef"))));
    ASSERT_TRUE(waitUntil([&] { return heldWrites.size() == 1; }));
    EXPECT_TRUE(proxy->inFlight());
    ASSERT_TRUE(broker.publish(QStringLiteral("msh/2/e/LongFast/!0000beef"),
                               proxyEnvelope(otherNode, QStringLiteral("!0000beef"))));
    ASSERT_TRUE(waitUntil([&] { return proxy->dropped() == 1; }));
    EXPECT_EQ(proxy->sentToRadio(), 1);
    EXPECT_EQ(toRadio.size(), 1);

    heldWrites.at(0)->finish();
    ASSERT_TRUE(waitUntil([&] { return !proxy->inFlight(); }));
    holdWrites = false;
    failWrites = QStringLiteral("нет соединения с нодой");
    ASSERT_TRUE(broker.publish(QStringLiteral("msh/2/e/LongFast/!0000beef"),
                               proxyEnvelope(otherNode, QStringLiteral("!0000beef"))));
    ASSERT_TRUE(waitUntil(
        [&] { return texts().contains(QStringLiteral("MQTT-прокси: в ноду не ушло: нет соединения с нодой")); }));
    // A failed write stays counted and is not retried.
    EXPECT_EQ(proxy->sentToRadio(), 2);
    EXPECT_EQ(toRadio.size(), 2);
    EXPECT_TRUE(waitUntil([&] { return !proxy->inFlight(); }));
}

TEST_F(MqttProxyTest, FailedAttemptsWaitOneTwoFourEightSixteenThenThirtySeconds) {
    MqttBroker broker;
    START_BROKER(broker);
    const quint16 port = broker.port();
    broker.stop();
    make();
    proxy->start(target(port), ownNode);

    const QList<std::chrono::milliseconds> waits = {1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s};
    for (int attempt = 1; attempt <= waits.size(); ++attempt) {
        const std::optional<std::chrono::milliseconds> wait = nextRetry();
        ASSERT_EQ(wait, std::optional(waits.at(attempt - 1))) << "attempt " << attempt;
        EXPECT_EQ(proxy->attempt(), attempt);
        EXPECT_EQ(proxy->lastError(), QStringLiteral("Не удается подключиться к брокеру"));
        EXPECT_EQ(proxy->statusText(),
                  QStringLiteral("Восстановление (попытка %1) — Не удается подключиться к брокеру").arg(attempt));
        EXPECT_EQ(texts().last(), QStringLiteral("MQTT-прокси: Не удается подключиться к брокеру"));
        EXPECT_TRUE(
            texts().contains(QStringLiteral("MQTT-прокси: подключение к 127.0.0.1:%1 (#%2)").arg(port).arg(attempt)));
        if (attempt == 3) {
            // The same target while retrying keeps the running back-off.
            const qsizetype before = lines.size();
            proxy->start(target(port), ownNode);
            EXPECT_EQ(clock->untilNext(), std::optional(waits.at(2)));
            EXPECT_EQ(lines.size(), before);
        }
        if (attempt == waits.size()) break;
        clock->advance(*wait);
        // The timer's attempt is shown as reconnecting too.
        EXPECT_EQ(proxy->attempt(), attempt + 1);
    }

    // The broker is back: the next attempt connects and the back-off starts over.
    ASSERT_TRUE(broker.start());
    ASSERT_EQ(broker.port(), port);
    clock->advance(30s);
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    EXPECT_EQ(proxy->attempt(), 0);
    EXPECT_EQ(proxy->lastError(), QString());
    EXPECT_EQ(proxy->retryDelay(), 1s);

    // Losing that connection: a second's wait, then connecting (not reconnecting) again.
    broker.stop();
    ASSERT_EQ(nextRetry(), std::optional(1s));
    EXPECT_EQ(proxy->lastError(), QStringLiteral("MQTT: соединение потеряно"));
    EXPECT_EQ(proxy->statusText(), QStringLiteral("Восстановление (попытка 0) — MQTT: соединение потеряно"));
    EXPECT_TRUE(texts().contains(QStringLiteral("MQTT: соединение потеряно")));
    ASSERT_TRUE(broker.start());
    clock->advance(1s);
    EXPECT_TRUE(states.contains(MqttProxyState::connecting));
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
}

TEST_F(MqttProxyTest, AWrongPasswordFailsForGoodUntilStartedAgain) {
    MqttBroker broker(MqttBroker::Config::account(QStringLiteral("alice"), QStringLiteral("wonder")));
    START_BROKER(broker);
    make();
    MqttProxyConfig config = target(broker.port());
    config.username = QStringLiteral("alice");
    config.password = QStringLiteral("wrong");
    proxy->start(config, ownNode);
    ASSERT_TRUE(waitForState(MqttProxyState::failed)) << clientLines(broker).join('\n').toStdString();
    EXPECT_EQ(proxy->statusText(), QStringLiteral("Отключено — MQTT: соединение отклонено (проверьте учетные данные)"));
    EXPECT_EQ(texts().last(), QStringLiteral("MQTT-прокси: MQTT: соединение отклонено (проверьте учетные данные)"));
    EXPECT_EQ(clock->activeTimers(), 0);
    clock->advance(120s);
    drainEvents();
    EXPECT_EQ(broker.logCount(QStringLiteral("Sending CONNACK")), 1) << broker.log().toStdString();
    for (const Line& line : lines) EXPECT_FALSE(line.text.contains(QStringLiteral("wrong")));

    // The same target again: a fresh start from attempt 1.
    proxy->start(config, ownNode);
    EXPECT_EQ(proxy->attempt(), 1);
    EXPECT_EQ(proxy->state(), MqttProxyState::connecting);
    ASSERT_TRUE(waitForState(MqttProxyState::failed));
    EXPECT_EQ(broker.logCount(QStringLiteral("Sending CONNACK")), 2);

    config.password = QStringLiteral("wonder");
    proxy->start(config, ownNode);
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
}

TEST_F(MqttProxyTest, AStoppedOrSupersededAttemptChangesNothing) {
    MqttBroker broker;
    START_BROKER(broker);
    ScriptedBroker silent(std::nullopt);
    ASSERT_TRUE(silent.listen());
    // The client's own connect timeout (real seconds) stays at its default: the attempts to the
    // silent broker are dropped by the proxy, not timed out, and the one to the real broker must
    // have time to finish however busy the machine is.
    make();

    proxy->start(target(silent.port()), ownNode);
    ASSERT_TRUE(waitUntil([&] { return silent.connects() == 1; }));
    proxy->stop();
    EXPECT_EQ(proxy->state(), MqttProxyState::inactive);
    EXPECT_FALSE(proxy->target());
    const qsizetype journalled = lines.size();
    const int notified = notifications;
    // The dropped attempt's client is gone (its socket closed): nothing of it can come back.
    EXPECT_TRUE(waitUntil([&] { return silent.openConnections() == 0; }));
    drainEvents();
    EXPECT_EQ(lines.size(), journalled);
    EXPECT_EQ(notifications, notified);
    EXPECT_EQ(clock->activeTimers(), 0);

    // A new target while an attempt to the old one is open: only the new one counts.
    proxy->start(target(silent.port()), ownNode);
    ASSERT_TRUE(waitUntil([&] { return silent.connects() == 2; }));
    proxy->start(target(broker.port()), ownNode);
    ASSERT_TRUE(waitForState(MqttProxyState::connected));
    EXPECT_TRUE(waitUntil([&] { return silent.openConnections() == 0; }));
    drainEvents();
    EXPECT_EQ(proxy->state(), MqttProxyState::connected);
    EXPECT_FALSE(texts().contains(QStringLiteral("MQTT-прокси: Не удается подключиться к брокеру")));
}

TEST_F(MqttProxyTest, AConnectionDroppedRightAfterItsAcceptanceIsRetried) {
    ScriptedBroker broker(0);
    broker.closeAfterAnswer = true;
    ASSERT_TRUE(broker.listen());
    make();
    proxy->start(target(broker.port()), ownNode);
    // However the loss and the acceptance meet (the library may report either), the proxy never
    // stays connected to nothing: it plans the next attempt.
    const std::optional<std::chrono::milliseconds> wait = nextRetry();
    ASSERT_TRUE(wait) << texts().join('\n').toStdString();
    EXPECT_TRUE(proxy->lastError() == QStringLiteral("MQTT: соединение потеряно") ||
                proxy->lastError() == QStringLiteral("Не удается подключиться к брокеру"))
        << proxy->lastError().toStdString();
    EXPECT_FALSE(link->isConnected());
    clock->advance(*wait);
    ASSERT_TRUE(nextRetry());
    EXPECT_EQ(broker.connects(), 2);
}

TEST_F(MqttProxyTest, ARefusedSubscriptionIsAFailureTriedAgain) {
    // One filter and several: the client library reports the two differently.
    const QList<QStringList> topicSets = {{QStringLiteral("msh/2/e/LongFast/+")},
                                          {QStringLiteral("msh/2/e/LongFast/+"), QStringLiteral("msh/2/e/PKI/+")}};
    for (const QStringList& topics : topicSets) {
        SCOPED_TRACE(topics.join(' ').toStdString());
        ScriptedBroker broker(0);
        broker.subackCode = 0x80;
        ASSERT_TRUE(broker.listen());
        make();
        proxy->start(target(broker.port(), topics), ownNode);
        ASSERT_EQ(nextRetry(), std::optional(1s)) << texts().join('\n').toStdString();
        EXPECT_EQ(broker.subscribes(), 1);
        EXPECT_EQ(proxy->lastError(), QStringLiteral("Сбой MQTT-прокси: брокер отклонил подписку на темы"));
        EXPECT_EQ(texts().last(), QStringLiteral("Сбой MQTT-прокси: брокер отклонил подписку на темы"));
        EXPECT_FALSE(link->isConnected());

        // Granted the next time, the proxy stays connected.
        broker.subackCode = 1;
        clock->advance(1s);
        ASSERT_TRUE(waitUntil([&] { return broker.subscribes() == 2; }));
        drainEvents();
        EXPECT_EQ(proxy->state(), MqttProxyState::connected) << texts().join('\n').toStdString();
        EXPECT_TRUE(proxy->lastError().isEmpty());
        proxy->dispose();
        proxy.reset();
    }
}

struct ProxyRefusalCase {
    const char* name;
    std::optional<int> code;
    MqttProxyState state;
    const char* status;
};

void PrintTo(const ProxyRefusalCase& c, std::ostream* out) { *out << c.name; }

class MqttProxyRefusal : public MqttProxyTest, public ::testing::WithParamInterface<ProxyRefusalCase> {};

TEST_P(MqttProxyRefusal, EndsInItsStateAndText) {
    const ProxyRefusalCase& c = GetParam();
    ScriptedBroker broker(c.code);
    ASSERT_TRUE(broker.listen());
    MqttClientLink::Options options;
    options.connectTimeout = 1s;
    make(options);
    proxy->start(target(broker.port()), ownNode);
    ASSERT_TRUE(waitUntil([&] { return proxy->state() == c.state && !proxy->lastError().isEmpty(); }));
    EXPECT_EQ(proxy->statusText(), QString::fromUtf8(c.status));
}

INSTANTIATE_TEST_SUITE_P(
    MqttProxy, MqttProxyRefusal,
    ::testing::Values(
        ProxyRefusalCase{"InvalidId", 2, MqttProxyState::failed, "Отключено — MQTT: Соединение отклонено: Invalid Id"},
        ProxyRefusalCase{"Credentials", 4, MqttProxyState::failed,
                         "Отключено — MQTT: соединение отклонено (проверьте учетные данные)"},
        ProxyRefusalCase{"ProtocolVersion", 1, MqttProxyState::reconnecting,
                         "Восстановление (попытка 1) — MQTT: Соединение отклонено: Unacceptable Protocol version"},
        ProxyRefusalCase{"ServerUnavailable", 3, MqttProxyState::reconnecting,
                         "Восстановление (попытка 1) — MQTT: Соединение отклонено: Invalid Server"},
        ProxyRefusalCase{"Silence", std::nullopt, MqttProxyState::reconnecting,
                         "Восстановление (попытка 1) — Не удается подключиться к брокеру"}),
    [](const ::testing::TestParamInfo<ProxyRefusalCase>& info) { return std::string(info.param.name); });

TEST_F(MqttProxyTest, EncryptedTargetsNeedATrustedCertificateForTheirHost) {
    MqttBroker broker(MqttBroker::Config::tlsAndWebSockets());
    START_BROKER(broker);
    make();
    MqttProxyConfig config = target(broker.tlsPort());
    config.tls = true;
    proxy->start(config, ownNode);
    ASSERT_EQ(nextRetry(), std::optional(1s));
    EXPECT_EQ(proxy->statusText(),
              QStringLiteral("Восстановление (попытка 1) — Сбой MQTT-прокси: TLS: certificate verify failed"));
    EXPECT_EQ(texts().last(), QStringLiteral("Сбой MQTT-прокси: TLS: certificate verify failed"));
    proxy->dispose();
    proxy.reset();

    MqttClientLink::Options trusting;
    trusting.caFile = broker.caFile();
    make(trusting);
    MqttProxyConfig elsewhere = config;
    elsewhere.port = broker.wrongNamePort();
    proxy->start(elsewhere, ownNode);
    ASSERT_EQ(nextRetry(), std::optional(1s));
    EXPECT_EQ(proxy->lastError(), QStringLiteral("Не удается подключиться к брокеру"));

    int before = subscriptionsTaken(broker);
    proxy->start(config, ownNode);
    ASSERT_TRUE(waitUntilSubscribed(broker, before)) << texts().join('\n').toStdString();

    // Over WebSocket with TLS, downlink included.
    MqttProxyConfig wss = config;
    wss.host = QStringLiteral("wss://127.0.0.1/mqtt");
    wss.port = broker.wssPort();
    wss.webSocket = true;
    before = subscriptionsTaken(broker);
    proxy->start(wss, ownNode);
    ASSERT_TRUE(waitUntilSubscribed(broker, before)) << texts().join('\n').toStdString();
    EXPECT_TRUE(texts().contains(
        QStringLiteral("MQTT-прокси: подключение к wss://127.0.0.1/mqtt:%1 TLS (#1)").arg(broker.wssPort())));
    ASSERT_TRUE(broker.publish(QStringLiteral("msh/2/e/LongFast/!0000beef"),
                               proxyEnvelope(otherNode, QStringLiteral("!0000beef"))));
    EXPECT_TRUE(waitUntil([&] { return toRadio.size() == 1; }))
        << "dropped " << proxy->dropped() << ", state " << int(proxy->state()) << "\n"
        << texts().join('\n').toStdString() << "\n"
        << clientLines(broker).join('\n').toStdString();
}

}  // namespace

TEST_F(MqttProxyTest, PublicationsTooLargeForTheRadioAreDroppedWhereTheyArriveAndCounted) {
    MqttBroker broker;
    START_BROKER_OR_SKIP(broker);
    startConnected(broker);
    // Anyone may publish on a public broker; a publication of any size, scaled to 64 KB.
    QByteArray oversized = envelope(other, QStringLiteral("!0000beef"));
    oversized.append(QByteArray(64 * 1024, '\x01'));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/e/LongFast/!0000beef"), oversized));
    EXPECT_EQ(proxy->dropped(), 3);
    EXPECT_EQ(proxy->sentToRadio(), 0);
    EXPECT_TRUE(toRadio.isEmpty());
    // Counted, with no journal line for each.
    for (const QString& text : texts())
        EXPECT_FALSE(text.contains(QStringLiteral("в ноду не ушло"))) << text.toStdString();

    // What fills the radio's frame of 512 bytes exactly still goes on: the topic of 26 bytes, a
    // payload of 476, the retained flag and their framing. One byte more is dropped.
    ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/e/LongFast/!0000beef"), QByteArray(476, 'x')));
    EXPECT_EQ(proxy->sentToRadio(), 1);
    ASSERT_EQ(toRadio.size(), 1);
    EXPECT_EQ(toRadio.first().ByteSizeLong(), size_t(512));
    ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/e/LongFast/!0000beef"), QByteArray(477, 'x')));
    EXPECT_EQ(proxy->sentToRadio(), 1);
    EXPECT_EQ(proxy->dropped(), 4);
}

namespace {

// A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in bytes.
qint64 memoryFigure(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(strlen(name)) + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

}  // namespace

// The ways to reach a broker: each gets the same guard against packets too long to read.
struct BrokerRoute {
    const char* name;
    bool tls;
    bool webSocket;
};

void PrintTo(const BrokerRoute& route, std::ostream* out) { *out << route.name; }

class MqttProxyPacketLimit : public MqttProxyTest, public ::testing::WithParamInterface<BrokerRoute> {
protected:
    // The target of the route on the broker, which must have TLS and WebSocket listeners.
    MqttProxyConfig routeTarget(const MqttBroker& broker) const {
        const BrokerRoute& route = GetParam();
        MqttProxyConfig config = target(broker.port());
        config.tls = route.tls;
        config.webSocket = route.webSocket;
        if (route.webSocket) {
            config.host = route.tls ? QStringLiteral("wss://127.0.0.1/mqtt") : QStringLiteral("ws://127.0.0.1/mqtt");
            config.port = route.tls ? broker.wssPort() : broker.wsPort();
        } else if (route.tls) {
            config.port = broker.tlsPort();
        }
        return config;
    }
};

TEST_P(MqttProxyPacketLimit, APacketTooLongToReadEndsTheConnectionBeforeItsBodyIsRead) {
    MqttBroker broker(MqttBroker::Config::tlsAndWebSockets());
    START_BROKER(broker);
    MqttClientLink::Options trusting;
    trusting.caFile = broker.caFile();
    make(trusting);
    int subscribed = subscriptionsTaken(broker);
    proxy->start(routeTarget(broker), ownNode);
    ASSERT_TRUE(waitUntilSubscribed(broker, subscribed)) << texts().join('\n').toStdString();
    // The 256 MB publication, scaled to 8 MB (eight times the limit): written to a file, so that
    // the test itself never holds it, and published from there.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const QByteArray chunk(1024 * 1024, '\x01');
    for (int i = 0; i < 8; ++i) ASSERT_EQ(file.write(chunk), chunk.size());
    file.flush();
    // The peak of the resident memory starts again from here.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly) && clear.write("5") == 1);
    clear.close();
    const qint64 before = memoryFigure("VmRSS:");
    ASSERT_GT(before, 0);
    subscribed = subscriptionsTaken(broker);
    QProcess publish;
    publish.start(QStringLiteral("mosquitto_pub"),
                  {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                   QString::number(broker.port()), QStringLiteral("-t"), QStringLiteral("msh/2/e/LongFast/!0000beef"),
                   QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-f"), file.fileName()});
    ASSERT_TRUE(publish.waitForStarted(10000));
    // The connection is cut at the packet's header and taken up again after the back-off's wait.
    ASSERT_EQ(nextRetry(), std::optional(1s)) << texts().join('\n').toStdString() << "\n"
                                              << clientLines(broker).join('\n').toStdString();
    EXPECT_EQ(proxy->lastError(), QStringLiteral("MQTT: соединение потеряно"));
    EXPECT_EQ(proxy->dropped(), 1);
    EXPECT_TRUE(toRadio.isEmpty());
    const qint64 peak = memoryFigure("VmHWM:");
    EXPECT_LT(peak - before, 4 * 1024 * 1024) << "the resident memory grew by " << (peak - before) / 1024 << " KB";
    // (waitForFinished answers false for a publisher that has already ended.)
    ASSERT_TRUE(publish.state() == QProcess::NotRunning || publish.waitForFinished(30000));
    clock->advance(1s);
    ASSERT_TRUE(waitUntilSubscribed(broker, subscribed)) << texts().join('\n').toStdString();
    // What fits goes on as before.
    ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/e/LongFast/!0000beef"), QByteArray(100, 'x')));
    EXPECT_EQ(proxy->sentToRadio(), 1);
    // The largest packet the limit lets through: 1 MiB after its fixed header (a topic of 26
    // bytes with its 2-byte length, a packet identifier of 2 bytes and the payload); the radio's
    // frame limit then drops it. (mosquitto's WebSocket listener sends a packet this large at
    // about 40 KB/s, so only TCP and TLS carry it here; the header check is the same.)
    if (GetParam().webSocket) return;
    ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/e/LongFast/!0000beef"), QByteArray(1024 * 1024 - 30, 'x')));
    EXPECT_EQ(proxy->state(), MqttProxyState::connected);
    EXPECT_EQ(proxy->dropped(), 2);
    ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/e/LongFast/!0000beef"), QByteArray(100, 'y')));
    EXPECT_EQ(proxy->sentToRadio(), 2);
}

INSTANTIATE_TEST_SUITE_P(MqttProxy, MqttProxyPacketLimit,
                         ::testing::Values(BrokerRoute{"Tcp", false, false}, BrokerRoute{"Tls", true, false},
                                           BrokerRoute{"WebSocket", false, true},
                                           BrokerRoute{"SecureWebSocket", true, true}),
                         [](const ::testing::TestParamInfo<BrokerRoute>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MqttProxyTest, OversizedTopicsAreDroppedAndCountedWithoutAJournalLineEach) {
    MqttBroker broker;
    START_BROKER_OR_SKIP(broker);
    // The radio refuses a frame above its size, as the real link does.
    failWrites = QStringLiteral("кадр больше 512 байт");
    startConnected(broker);
    const qsizetype before = lines.size();
    // A small payload under a topic of 4 KB (the last level matches the subscription's "+").
    const QString topic = QStringLiteral("msh/2/e/LongFast/!0000beef") + QString(4096, QLatin1Char('t'));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(deliver(broker, topic, proxyEnvelope(otherNode, QStringLiteral("!0000beef"))));
    EXPECT_EQ(proxy->dropped(), 40);
    EXPECT_EQ(proxy->sentToRadio(), 0);
    EXPECT_TRUE(toRadio.isEmpty());
    EXPECT_EQ(lines.size(), before) << texts().join('\n').toStdString();
}

TEST_F(MqttProxyTest, AFailureToReachTheRadioIsJournalledOncePerKind) {
    MqttBroker broker;
    START_BROKER_OR_SKIP(broker);
    failWrites = QStringLiteral("нет соединения с нодой");
    startConnected(broker);
    const QByteArray forwarded = proxyEnvelope(otherNode, QStringLiteral("!0000beef"));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/e/LongFast/!0000beef"), forwarded));
    failWrites = QStringLiteral("очередь ноды полна");
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(deliver(broker, QStringLiteral("msh/2/e/LongFast/!0000beef"), forwarded));
    EXPECT_EQ(proxy->sentToRadio(), 40);
    EXPECT_EQ(texts().count(QStringLiteral("MQTT-прокси: в ноду не ушло: нет соединения с нодой")), 1);
    EXPECT_EQ(texts().count(QStringLiteral("MQTT-прокси: в ноду не ушло: очередь ноды полна")), 1);
}
