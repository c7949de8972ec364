#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A private mosquitto broker on 127.0.0.1 for one test: its own configuration, certificates and
// log in a temporary folder, free ports, anonymous access unless an account is asked for.
//
// Listeners: plain MQTT always; with `tls` one with a certificate for 127.0.0.1 and localhost
// signed by a test CA, and one whose certificate (same CA) names another host; with
// `webSockets` a WebSocket listener, and with both a WebSocket listener over TLS.
class MqttBroker {
public:
    struct Config {
        bool tls = false;
        bool webSockets = false;
        // The only account; anonymous clients are refused when set.
        QString user;
        QString password;
        // Client identifiers that do not start with it are refused.
        QString clientIdPrefix;

        static Config tlsAndWebSockets() {
            Config config;
            config.tls = config.webSockets = true;
            return config;
        }
        static Config account(const QString& user, const QString& password) {
            Config config;
            config.user = user;
            config.password = password;
            return config;
        }
        static Config refusingIdsWithout(const QString& prefix) {
            Config config;
            config.clientIdPrefix = prefix;
            return config;
        }
    };

    explicit MqttBroker(Config config);
    MqttBroker();
    ~MqttBroker();

    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    // Whether the mosquitto program is there at all (scripts/setup installs it).
    static bool installed();

    // Starts the broker and waits until it listens. False with `failure()` when it did not.
    bool start();
    // Ends the broker (its clients lose their connection) and waits for it.
    void stop();
    bool isRunning() const;
    QString failure() const { return _failure; }

    quint16 port() const { return _port; }
    quint16 tlsPort() const { return _tlsPort; }
    quint16 wrongNamePort() const { return _wrongNamePort; }
    quint16 wsPort() const { return _wsPort; }
    quint16 wssPort() const { return _wssPort; }
    // The test CA's certificate (PEM).
    QString caFile() const;

    // The broker's log so far.
    QString log() const;
    QStringList logLines() const { return log().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // Runs the event loop until the log contains `text` (guard limit 10 s).
    bool waitForLog(const QString& text, int guardMs = 10000) const;
    // How many times `text` appears in the log.
    int logCount(const QString& text) const;
    // The topic filters of every SUBSCRIBE from `clientId`, as "<filter> (QoS <n>)", once the
    // broker has answered one (guard limit 10 s).
    QStringList subscriptionsOf(const QString& clientId) const;
    // The identifiers of every client that connected ("New client connected … as <id> (…)"),
    // with the rest of the line ("p2, c1, k60", and the user name when given).
    QList<std::pair<QString, QString>> connectedClients() const;

    // Publishes one message with mosquitto_pub (QoS 1) and waits until it was taken.
    bool publish(const QString& topic, const QByteArray& payload, bool retain = false);

    // A subscriber (mosquitto_sub) that records "<retained> <topic> <hex payload>" per message.
    class Subscriber {
    public:
        ~Subscriber();
        // The records so far.
        QStringList records();
        // Runs the event loop until `count` records are there (guard limit 10 s).
        bool waitFor(int count, int guardMs = 10000);

    private:
        friend class MqttBroker;
        std::unique_ptr<QProcess> _process;
        QByteArray _buffer;
    };
    // Subscribes `filter` with QoS 1 under a fresh client id and returns once the broker
    // acknowledged the subscription.
    std::unique_ptr<Subscriber> subscribe(const QString& filter);

private:
    bool _makeCertificates();
    bool _writeConfig();
    bool _openssl(const QStringList& arguments);

    Config _config;
    QTemporaryDir _dir;
    std::unique_ptr<QProcess> _process;
    QString _failure;
    quint16 _port = 0;
    quint16 _tlsPort = 0;
    quint16 _wrongNamePort = 0;
    quint16 _wsPort = 0;
    quint16 _wssPort = 0;
    int _subscribers = 0;
};
