// fake_radio: a radio on 127.0.0.1 for trying the program by hand without hardware.
//
//   fake_radio [--port N] [--nodes K] [--chatter SECONDS]
//
// Serves the framed radio stream on TCP port N (4403 by default; 0 picks a free port) with a
// node database of K entries (20 by default). With --chatter, one of the nodes sends a
// channel text every SECONDS seconds. Prints the address it listens on, then one line per
// message it receives, and runs until it is stopped.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"

namespace {

// A message with no variant set also lands in the default branch and prints "other (0)".
QString _describe(const durazodaze::ToRadio& message) {
    switch (message.payload_variant_case()) {
        case durazodaze::ToRadio::kWantConfigId:
            return QStringLiteral("want_config %1").arg(message.want_config_id());
        case durazodaze::ToRadio::kHeartbeat:
            return QStringLiteral("heartbeat");
        case durazodaze::ToRadio::kDisconnect:
            return QStringLiteral("disconnect");
        case durazodaze::ToRadio::kPacket:
            // The address is padded to eight hex digits, so broadcast reads !ffffffff. Port -1
            // marks a packet without a decoded payload, which keeps it apart from real port
            // numbers.
            return QStringLiteral("packet id %1 to !%2 port %3%4")
                .arg(message.packet().id())
                .arg(message.packet().to(), 8, 16, QLatin1Char('0'))
                .arg(message.packet().has_decoded() ? int(message.packet().decoded().portnum()) : -1)
                .arg(message.packet().want_ack() ? QStringLiteral(" want_ack") : QString());
        case durazodaze::ToRadio::kMqttClientProxyMessage:
            return QStringLiteral("mqtt proxy %1")
                .arg(QString::fromStdString(message.mqtt_client_proxy_message().topic()));
        default:
            return QStringLiteral("other (%1)").arg(int(message.payload_variant_case()));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake_radio"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A radio on 127.0.0.1 for trying the program without hardware."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (0: any free one)."),
                                        QStringLiteral("N"), QStringLiteral("4403"));
    const QCommandLineOption nodesOption(QStringLiteral("nodes"), QStringLiteral("Entries in the node database."),
                                         QStringLiteral("K"), QStringLiteral("20"));
    const QCommandLineOption chatterOption(QStringLiteral("chatter"),
                                           QStringLiteral("A channel text from some node every SECONDS seconds."),
                                           QStringLiteral("SECONDS"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.addOption(nodesOption);
    parser.addOption(chatterOption);
    // Handles --help and unknown options by ending the process itself, so only the option values
    // are left to check below.
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    // `ok` has to be tested because a failed conversion yields 0, which is a valid port here. The
    // upper bound keeps the later cast to quint16 exact: 65536 would wrap to 0 and pick a free
    // port.
    if (!ok || port < 0 || port > 65535) {
        err << "fake_radio: bad port " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    const int nodes = parser.value(nodesOption).toInt(&ok);
    // At least one entry is needed, since the first place in the node database belongs to the
    // radio's own node.
    if (!ok || nodes < 1 || nodes > 100000) {
        err << "fake_radio: bad node count " << parser.value(nodesOption) << Qt::endl;
        return 2;
    }
    const int chatter = parser.value(chatterOption).toInt(&ok);
    // Zero is accepted and leaves the chatter off.
    if (!ok || chatter < 0) {
        err << "fake_radio: bad chatter period " << parser.value(chatterOption) << Qt::endl;
        return 2;
    }

    FakeRadio radio(nodes);
    FakeRadioServer server(radio);
    // Exit code 1 means the port could not be opened, while 2 is kept for bad arguments.
    if (!server.listen(quint16(port))) {
        err << "fake_radio: cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }

    QTextStream out(stdout);
    out << "fake_radio listening on " << server.address() << ", " << nodes << " nodes" << Qt::endl;
    // The radio records a message before it emits the signal, so `index` already has its entry. An
    // entry without a parsed message is reported by its size alone. Qt::endl flushes, so each line
    // shows up at once even when the output is piped.
    QObject::connect(&radio, &FakeRadio::toRadioReceived, &app, [&radio, &out](int index) {
        const FakeRadio::Received& item = radio.received().at(index);
        out << (item.message ? _describe(*item.message)
                             : QStringLiteral("unparsable (%1 bytes)").arg(item.bytes.size()))
            << Qt::endl;
    });
    QObject::connect(&server, &FakeRadioServer::clientConnected, &app,
                     [&out] { out << "client connected" << Qt::endl; });
    QObject::connect(&server, &FakeRadioServer::clientDisconnected, &app,
                     [&out] { out << "client disconnected" << Qt::endl; });

    QTimer chatterTimer;
    int said = 0;
    // With a single node there is only the radio's own, so nobody could speak, and the modulo
    // below would divide by zero.
    if (chatter > 0 && nodes > 1) {
        QObject::connect(&chatterTimer, &QTimer::timeout, &app, [&radio, &said, nodes] {
            ++said;
            // Walks through the other nodes in turn and skips index 0, the own node. With 4 nodes,
            // messages 1, 2, 3 and 4 come from indexes 1, 2, 3 and 1.
            const int index = 1 + (said - 1) % (nodes - 1);
            // The default arguments make this a broadcast on channel 0.
            radio.pushText(radio.nodes.at(index).num(), QStringLiteral("Сообщение %1").arg(said));
        });
        chatterTimer.start(chatter * 1000);
    }
    return app.exec();
}
