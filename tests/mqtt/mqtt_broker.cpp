#include "mqtt_broker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

namespace {

// Looks through PATH first and then in the sbin folders, which an ordinary user's PATH often
// leaves out. Empty if the program is in neither.
QString _mosquitto() {
    QString path = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// A port of 127.0.0.1 that is free now.
quint16 _freePort() {
    // The probe server closes on return, which frees the port for the broker. Another program may
    // take it in between, so start() allows for that. 0 means no port was found.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    return server.serverPort();
}

// A bare TCP connection without an MQTT greeting, so these probes do not appear among
// connectedClients().
bool _listening(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = socket.waitForConnected(200);
    socket.abort();
    return connected;
}

// Handles waiting events for up to 20 ms, so that a proxy under test can go on while a loop here
// waits.
void _spin() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

}  // namespace

MqttBroker::MqttBroker() : MqttBroker(Config()) {}

MqttBroker::MqttBroker(Config config) : _config(std::move(config)) {}

// The process ends before the members are destroyed, so the broker never runs on in a folder that
// is already gone.
MqttBroker::~MqttBroker() { stop(); }

bool MqttBroker::installed() { return !_mosquitto().isEmpty(); }

// Only a path: the file is there after a start with TLS.
QString MqttBroker::caFile() const { return _dir.filePath(QStringLiteral("ca.crt")); }

// Runs inside the temporary folder, so callers pass bare file names. The exit status is checked
// besides the code, because after a crash the code means nothing. On failure the command and
// openssl's own words are kept in _failure.
bool MqttBroker::_openssl(const QStringList& arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(_dir.path());
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        _failure = QStringLiteral("openssl %1: %2")
                       .arg(arguments.join(' '), QString::fromLocal8Bit(openssl.readAllStandardError()));
        return false;
    }
    return true;
}

// Makes a test authority and two server certificates signed by it.
bool MqttBroker::_makeCertificates() {
    // A restarted broker keeps its certificates, so a client that has loaded the authority earlier
    // can still connect.
    if (QFile::exists(caFile())) return true;
    // Options for a new unencrypted elliptic curve key, used for the authority and both servers.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!_openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                  QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                              QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                              QStringLiteral("-subj"), QStringLiteral("/CN=Tarvolt Test CA")}))
        return false;
    // Makes a key with a request and signs it with the authority, which therefore must exist by
    // now. The names a client checks go in through the extension file.
    const auto server = [&](const QString& name, const QString& altNames) {
        QFile ext(_dir.filePath(name + QStringLiteral(".ext")));
        if (!ext.open(QIODevice::WriteOnly)) return false;
        ext.write("subjectAltName=" + altNames.toLatin1() + "\n");
        // Written out to disk before openssl reads it.
        ext.close();
        return _openssl(QStringList{QStringLiteral("req")} + ec +
                        QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                                    name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                                    QStringLiteral("/CN=") + name}) &&
               _openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                         name + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                         QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                         QStringLiteral("-out"), name + QStringLiteral(".crt"), QStringLiteral("-days"),
                         QStringLiteral("2"), QStringLiteral("-extfile"), name + QStringLiteral(".ext")});
    };
    return server(QStringLiteral("broker"), QStringLiteral("IP:127.0.0.1,DNS:localhost")) &&
           server(QStringLiteral("elsewhere"), QStringLiteral("DNS:broker.invalid"));
}

// Called anew for each attempt, since the ports may have changed.
bool MqttBroker::_writeConfig() {
    QStringList lines;
    // Run as root (containers), mosquitto would drop to its own user and could not read the
    // files of the test's private folder.
    if (::getuid() == 0) lines << QStringLiteral("user root");
    // Without timestamps a log line begins with its text, which the exact comparisons and the
    // anchored pattern below rely on. All log types are needed, as SUBSCRIBE and SUBACK lines are
    // debug output.
    lines << QStringLiteral("persistence false")
          << QStringLiteral("log_dest file ") + _dir.filePath(QStringLiteral("broker.log"))
          << QStringLiteral("log_type all") << QStringLiteral("log_timestamp false");
    if (!_config.user.isEmpty()) {
        QProcess passwd;
        // -b takes the password from the command line instead of asking for it, and -c writes the
        // file from scratch, so a restart leaves no old entries.
        passwd.start(QStringLiteral("mosquitto_passwd"),
                     {QStringLiteral("-b"), QStringLiteral("-c"), _dir.filePath(QStringLiteral("passwords")),
                      _config.user, _config.password});
        if (!passwd.waitForFinished(10000) || passwd.exitCode() != 0) {
            _failure = QStringLiteral("mosquitto_passwd: ") + QString::fromLocal8Bit(passwd.readAllStandardError());
            return false;
        }
        lines << QStringLiteral("allow_anonymous false")
              << QStringLiteral("password_file ") + _dir.filePath(QStringLiteral("passwords"));
    } else {
        lines << QStringLiteral("allow_anonymous true");
    }
    if (!_config.clientIdPrefix.isEmpty()) lines << QStringLiteral("clientid_prefixes ") + _config.clientIdPrefix;

    // In mosquitto's configuration the options after a listener line belong to that listener, so
    // its protocol and certificate must follow before the next one begins.
    const auto listener = [&](quint16 port, bool webSocket, const QString& certificate) {
        lines << QStringLiteral("listener %1 127.0.0.1").arg(port);
        if (webSocket) lines << QStringLiteral("protocol websockets") << QStringLiteral("socket_domain ipv4");
        if (!certificate.isEmpty())
            lines << QStringLiteral("certfile ") + _dir.filePath(certificate + QStringLiteral(".crt"))
                  << QStringLiteral("keyfile ") + _dir.filePath(certificate + QStringLiteral(".key"));
    };
    // The plain listener is always there: publish() and subscribe() use it even when the test
    // itself is about TLS or WebSockets.
    listener(_port, false, QString());
    if (_config.tls) {
        listener(_tlsPort, false, QStringLiteral("broker"));
        listener(_wrongNamePort, false, QStringLiteral("elsewhere"));
    }
    if (_config.webSockets) listener(_wsPort, true, QString());
    if (_config.webSockets && _config.tls) listener(_wssPort, true, QStringLiteral("broker"));

    QFile file(_dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _failure = QStringLiteral("cannot write the broker configuration");
        return false;
    }
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return true;
}

// Returns true when every listener accepts connections, and at once if the broker runs already.
// After false the reason is in _failure.
bool MqttBroker::start() {
    if (isRunning()) return true;
    const QString program = _mosquitto();
    if (program.isEmpty()) {
        _failure = QStringLiteral("mosquitto is not installed");
        return false;
    }
    if (!_dir.isValid()) {
        _failure = QStringLiteral("no temporary folder");
        return false;
    }
    if (_config.tls && !_makeCertificates()) return false;

    // A port taken between choosing it and the broker binding it: try again with new ones.
    const bool keepPorts = _port != 0;
    // A stopped broker comes back on its old ports first, so clients can find it again. If _port
    // was 40000, round 0 uses 40000 and only rounds 1 and 2 choose anew; on the very first start
    // _port is 0 and each round chooses.
    for (int round = 0; round < 3; ++round) {
        if (!keepPorts || round > 0) {
            _port = _freePort();
            // 0 marks a listener that this configuration does not have.
            _tlsPort = _config.tls ? _freePort() : 0;
            _wrongNamePort = _config.tls ? _freePort() : 0;
            _wsPort = _config.webSockets ? _freePort() : 0;
            _wssPort = _config.webSockets && _config.tls ? _freePort() : 0;
        }
        if (!_writeConfig()) return false;
        _process = std::make_unique<QProcess>();
        _process->setProcessChannelMode(QProcess::MergedChannels);
        _process->start(program, {QStringLiteral("-c"), _dir.filePath(QStringLiteral("mosquitto.conf"))});
        // A program that cannot be launched is not tried again, as other ports would not help.
        if (!_process->waitForStarted(10000)) {
            _failure = QStringLiteral("mosquitto cannot start: ") + _process->errorString();
            _process.reset();
            return false;
        }
        QDeadlineTimer guard(10000);
        QList<quint16> ports = {_port, _tlsPort, _wrongNamePort, _wsPort, _wssPort};
        // With WebSockets but no TLS the list is _port, 0, 0, _wsPort, 0, so two ports are left to
        // probe.
        ports.removeAll(0);
        bool up = false;
        // Ends early if the process exits, as it does when it cannot bind a port, instead of
        // waiting out the 10 seconds.
        while (!guard.hasExpired() && _process->state() == QProcess::Running) {
            up = std::all_of(ports.cbegin(), ports.cend(), [](quint16 port) { return _listening(port); });
            if (up) break;
            _spin();
        }
        if (up) return true;
        // The output is collected before stop(), which destroys the process object. If all three
        // rounds fail, the last message remains.
        _failure = QStringLiteral("mosquitto did not come up: ") + QString::fromLocal8Bit(_process->readAll()) + log();
        stop();
    }
    return false;
}

// Asks politely first and kills after 10 seconds. The ports and the folder are kept, which is what
// lets start() bring the same broker back. Calling it without a process does nothing.
void MqttBroker::stop() {
    if (!_process) return;
    if (_process->state() != QProcess::NotRunning) {
        _process->terminate();
        if (!_process->waitForFinished(10000)) {
            _process->kill();
            _process->waitForFinished(5000);
        }
    }
    _process.reset();
}

bool MqttBroker::isRunning() const { return _process && _process->state() == QProcess::Running; }

// Reads the whole file again on each call; empty while the file does not exist yet.
QString MqttBroker::log() const {
    QFile file(_dir.filePath(QStringLiteral("broker.log")));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

// Looks at the log from its beginning, so a text written long before the call counts too. To wait
// for a repeated event, the text must be specific enough.
bool MqttBroker::waitForLog(const QString& text, int guardMs) const {
    QDeadlineTimer guard(guardMs);
    while (!log().contains(text)) {
        if (guard.hasExpired()) return false;
        _spin();
    }
    return true;
}

// Counts occurrences of the text, not lines.
int MqttBroker::logCount(const QString& text) const { return int(log().count(text)); }

// Collects the filters from the log. "Received SUBSCRIBE from x" is followed by lines such as a
// tab and "msh/2/e/PKI/+ (QoS 1)", up to "Sending SUBACK to x"; the tab is cut off. Filters of
// several requests by the same client are joined in order.
QStringList MqttBroker::subscriptionsOf(const QString& clientId) const {
    QStringList filters;
    // The result is not needed: if no confirmation comes in time, the list is made from what the
    // log holds.
    waitForLog(QStringLiteral("Sending SUBACK to ") + clientId);
    const QStringList lines = logLines();
    const QString start = QStringLiteral("Received SUBSCRIBE from ") + clientId;
    const QString end = QStringLiteral("Sending SUBACK to ") + clientId;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i) != start) continue;
        // Lines without a tab between the two marks are other log output and are passed over.
        for (qsizetype j = i + 1; j < lines.size() && lines.at(j) != end; ++j)
            if (lines.at(j).startsWith(QLatin1Char('\t'))) filters.append(lines.at(j).mid(1));
    }
    return filters;
}

// One pair for each accepted connection, oldest first: the client id and the details in the
// brackets. Clients that have left stay in the list, so its size counts connections over time.
QList<std::pair<QString, QString>> MqttBroker::connectedClients() const {
    static const QRegularExpression pattern(QStringLiteral("^New client connected from \\S+ as (\\S+) \\((.*)\\)\\.$"));
    QList<std::pair<QString, QString>> clients;
    for (const QString& line : logLines()) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch()) clients.append({match.captured(1), match.captured(2)});
    }
    return clients;
}

// With QoS 1 mosquitto_pub waits for the broker's acknowledgement, so true means the broker has
// the message.
bool MqttBroker::publish(const QString& topic, const QByteArray& payload, bool retain) {
    QProcess pub;
    QStringList arguments = {QStringLiteral("-h"),   QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                             QString::number(_port), QStringLiteral("-t"),        topic,
                             QStringLiteral("-q"),   QStringLiteral("1"),         QStringLiteral("-s")};
    if (!_config.user.isEmpty())
        arguments << QStringLiteral("-u") << _config.user << QStringLiteral("-P") << _config.password;
    if (retain) arguments << QStringLiteral("-r");
    pub.start(QStringLiteral("mosquitto_pub"), arguments);
    if (!pub.waitForStarted(10000)) return false;
    pub.write(payload);
    // -s takes all of standard input as one message, so zero bytes survive, and closing the
    // channel marks its end.
    pub.closeWriteChannel();
    return pub.waitForFinished(10000) && pub.exitCode() == 0;
}

std::unique_ptr<MqttBroker::Subscriber> MqttBroker::subscribe(const QString& filter) {
    auto subscriber = std::unique_ptr<Subscriber>(new Subscriber());
    // Each subscriber needs its own id: a broker drops the older of two clients with the same id,
    // and the wait for SUBACK below would find the older one's line.
    const QString id = QStringLiteral("test-sub-%1").arg(++_subscribers);
    QStringList arguments = {QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("-p"), QString::number(_port),
                             QStringLiteral("-t"), filter,
                             QStringLiteral("-q"), QStringLiteral("1"),
                             QStringLiteral("-i"), id,
                             QStringLiteral("-F"), QStringLiteral("%r %t %x")};
    if (!_config.user.isEmpty())
        arguments << QStringLiteral("-u") << _config.user << QStringLiteral("-P") << _config.password;
    subscriber->_process = std::make_unique<QProcess>();
    subscriber->_process->start(QStringLiteral("mosquitto_sub"), arguments);
    // Returning only after SUBACK means a message published next reaches this subscriber. On
    // failure the half-made subscriber ends its process as it is destroyed.
    if (!subscriber->_process->waitForStarted(10000) || !waitForLog(QStringLiteral("Sending SUBACK to ") + id))
        return nullptr;
    return subscriber;
}

// Gives the program 5 seconds to end by itself before killing it, and waits again so that no
// process is left behind.
MqttBroker::Subscriber::~Subscriber() {
    if (_process && _process->state() != QProcess::NotRunning) {
        _process->terminate();
        if (!_process->waitForFinished(5000)) _process->kill();
        _process->waitForFinished(5000);
    }
}

// Returns all records so far, not just the new ones, since the buffer is never emptied. Text after
// the last line break is held back until its line is complete: "0 a 01\n0 b" gives one record.
QStringList MqttBroker::Subscriber::records() {
    _buffer += _process->readAllStandardOutput();
    const qsizetype end = _buffer.lastIndexOf('\n');
    if (end < 0) return {};
    return QString::fromUtf8(_buffer.left(end)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Waits for at least count records since subscribing; more may have come. The short wait for
// output takes turns with the event loop, so a publisher in this process can still send.
bool MqttBroker::Subscriber::waitFor(int count, int guardMs) {
    QDeadlineTimer guard(guardMs);
    while (records().size() < count) {
        if (guard.hasExpired()) return false;
        _process->waitForReadyRead(20);
        _spin();
    }
    return true;
}
