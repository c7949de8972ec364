// Certificates of https and wss mirrors are verified: a server whose certificate nobody vouches for
// is never talked to. The server here is ours on 127.0.0.1 with a certificate made for the test.
#include "mirror/mirror_api.h"
#include "mirror/mirror_api_exception.h"
#include "mirror/mirror_realtime.h"
#include "mirror_test_support.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QProcess>
#include <QPromise>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

namespace {

// The certificate here signs itself and is never added to the trusted authorities, so a client
// that checks it has to break off the handshake. The fixture needs no client settings for that:
// the clients run with the program's defaults.
class MirrorTlsTest : public TempDirTest {
protected:
    // The order matters: key and certificate files first, then the server's configuration, then
    // listening, because a client may connect as soon as the port is open. A failed assertion here
    // keeps the test body from running.
    void SetUp() override {
        // A missing program fails this fixture, while TrustedMirrorTlsTest below only skips: the
        // refusal of unknown certificates must not go untested unnoticed.
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            GTEST_FAIL() << "no openssl program to make the test certificate (scripts/setup installs it)";
        // The address stands in subjectAltName, so the name check would pass and the unknown
        // issuer is the reason left for a refusal. -x509 makes a self-signed certificate instead
        // of a request, and -nodes leaves the key without a passphrase, so it can be read below
        // without one. The call blocks until openssl ends and returns a negative number if it
        // cannot start or crashes, which the next assertion catches too.
        const int made = QProcess::execute(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), path(QStringLiteral("key.pem")),
             QStringLiteral("-out"), path(QStringLiteral("cert.pem")), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
        ASSERT_EQ(made, 0);
        QFile certFile(path(QStringLiteral("cert.pem")));
        QFile keyFile(path(QStringLiteral("key.pem")));
        ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(certFile.readAll()));
        // QSslKey has to be told the algorithm, and it must agree with the rsa:2048 asked of
        // openssl above.
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        server.setSslConfiguration(config);
        // QSslServer queues a connection only after its TLS handshake has succeeded, so a client
        // that refuses the certificate never reaches this handler.
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this] {
            // One signal may stand for several queued connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Whatever the client asks, a mirror's answer, should it ever get this far.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answered = answered] {
                    socket->readAll();
                    // The length is that of the body: {"nodes":[]} has 12 characters. It has to
                    // follow any change of the body.
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n"
                        "Connection: close\r\n\r\n{\"nodes\":[]}");
                    socket->disconnectFromHost();
                    ++*answered;
                });
            }
        });
        // Port 0 lets the system pick a free one; the tests read it back with serverPort().
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }

    QSslServer server;
    // Number of requests answered. The socket handlers hold their own copy of the pointer, so the
    // number outlives this member, which is destroyed before the server and its sockets.
    std::shared_ptr<int> answered = std::make_shared<int>(0);
};

}  // namespace

// Both clients go to the same server one after the other, so the single counter at the end speaks
// for both.
TEST_F(MirrorTlsTest, AnUntrustedCertificateFailsTheRestClientAndTheFeed) {
    MirrorApi api(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort())));
    const std::optional<MirrorApiException> error = failureOf<MirrorApiException>(api.probe());
    ASSERT_TRUE(error);
    // Only the beginning is compared, since the reason after the colon is not fixed by this test.
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("нет связи с сервером: ")))
        << error->message().toStdString();

    MirrorRealtime::Timings timings;
    timings.second = std::chrono::milliseconds(60000);
    // The handler may return an empty future because no event can arrive: the connection ends
    // before the WebSocket upgrade.
    MirrorRealtime feed(
        QUrl(QStringLiteral("wss://127.0.0.1:%1/ws?history=1").arg(server.serverPort())),
        [](const MirrorEvent&) { return QFuture<void>(); }, {}, timings);
    feed.start();
    // The feed reports its failure through its state and lastError(), not through a result of
    // start(), so the test has to wait for it.
    ASSERT_TRUE(waitFor([&] { return feed.state() == MirrorState::waiting; }));
    EXPECT_TRUE(feed.lastError().has_value());
    // Zero means that neither the REST request nor the feed's upgrade request was ever sent to the
    // server in readable form.
    EXPECT_EQ(*answered, 0);
}

namespace {

// A mirror on 127.0.0.1 whose certificate a test certificate authority signed, with the
// authority trusted by the program for the test's duration: https and wss work as with a real
// mirror.
class TrustedMirrorTlsTest : public TempDirTest {
protected:
    // Three openssl runs build on each other: the authority, the server's key with a signing
    // request, and the certificate signed from both. The trust is installed before the servers
    // listen and before a test makes its clients.
    void SetUp() override {
        // The skip leaves SetUp here, but TearDown still runs, which is why it asks _restore
        // before touching the defaults.
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            GTEST_SKIP() << "no openssl program to make the test certificates";
        // openssl's error output goes straight to the test's own. A program that cannot start or
        // takes over 60 seconds counts as a failure, just as a non-zero exit code does.
        const auto openssl = [](const QStringList& arguments) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(QStringLiteral("openssl"), arguments);
            return process.waitForFinished(60000) && process.exitCode() == 0;
        };
        // CA:TRUE and keyCertSign allow this certificate to sign others; verification rejects a
        // chain whose issuer lacks them.
        ASSERT_TRUE(openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                             path(QStringLiteral("ca.key")), QStringLiteral("-out"), path(QStringLiteral("ca.pem")),
                             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Tarvolt test authority"), QStringLiteral("-addext"),
                             QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                             QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}));
        // Without -x509 the result is a request, not yet a certificate. Its key stays in
        // server.key for the server's configuration.
        ASSERT_TRUE(openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                             QStringLiteral("-nodes"), QStringLiteral("-keyout"), path(QStringLiteral("server.key")),
                             QStringLiteral("-out"), path(QStringLiteral("server.csr")), QStringLiteral("-subj"),
                             QStringLiteral("/CN=127.0.0.1")}));
        // The extensions are given to the signing step in a file, because openssl x509 does not
        // take them over from a request by default. The clients connect by address, so the address
        // must be in subjectAltName.
        QFile extensions(path(QStringLiteral("server.ext")));
        ASSERT_TRUE(extensions.open(QIODevice::WriteOnly));
        extensions.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
        // Closing flushes the text to disk before openssl reads it.
        extensions.close();
        ASSERT_TRUE(
            openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                     path(QStringLiteral("server.csr")), QStringLiteral("-CA"), path(QStringLiteral("ca.pem")),
                     QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"),
                     QStringLiteral("-out"), path(QStringLiteral("server.pem")), QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-extfile"), path(QStringLiteral("server.ext"))}));

        const QList<QSslCertificate> authority = QSslCertificate::fromPath(path(QStringLiteral("ca.pem")));
        const QList<QSslCertificate> certificate = QSslCertificate::fromPath(path(QStringLiteral("server.pem")));
        QFile keyFile(path(QStringLiteral("server.key")));
        // fromPath() returns an empty list for a file it cannot read, so the sizes are checked
        // before first() is used.
        ASSERT_TRUE(authority.size() == 1 && certificate.size() == 1 && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration serverConfig = QSslConfiguration::defaultConfiguration();
        serverConfig.setLocalCertificate(certificate.first());
        serverConfig.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));

        // The program trusts the system's authorities and, for this test, ours.
        _previous = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = _previous;
        trusting.addCaCertificates(authority);
        // This is a program-wide setting that connections take up when they are made, so it has to
        // come before the clients.
        QSslConfiguration::setDefaultConfiguration(trusting);
        // Set only once the default has really been replaced. After an earlier failure _previous
        // may still be empty, and restoring it would take away the program's defaults.
        _restore = true;

        rest.setSslConfiguration(serverConfig);
        QObject::connect(&rest, &QSslServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = rest.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Keeps the request line alone: "GET /api/nodes HTTP/1.1\r\nHost: ..." is cut
                    // at the first \r.
                    requests.append(QString::fromLatin1(socket->readAll().split('\r').first()));
                    // Two nodes, which is the number the test expects from probe().
                    const QByteArray body = R"({"nodes":[{"node_id":"!00000001"},{"node_id":"!00000002"}]})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // The socket closes only after the pending answer has been written.
                    socket->disconnectFromHost();
                });
            }
        });
        ASSERT_TRUE(rest.listen(QHostAddress::LocalHost, 0));

        feed.setSslConfiguration(serverConfig);
        QObject::connect(&feed, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* socket = feed.nextPendingConnection()) {
                // As a child of the feed the socket stays open after this handler and is deleted
                // with the server.
                socket->setParent(&feed);
                // The message goes out on connecting, so the client has to send nothing to receive
                // an event.
                socket->sendTextMessage(QStringLiteral(
                    R"({"type":"new_message","message":{"id":3,"from_id":"!00000001","text":"over tls","channel":"c"}})"));
            }
        });
        ASSERT_TRUE(feed.listen(QHostAddress::LocalHost, 0));
    }
    void TearDown() override {
        if (_restore) QSslConfiguration::setDefaultConfiguration(_previous);
    }

    QSslServer rest;
    QWebSocketServer feed{QStringLiteral("test mirror"), QWebSocketServer::SecureMode};
    QStringList requests;

private:
    QSslConfiguration _previous;
    bool _restore = false;
};

}  // namespace

// Counterpart of the refusal test: with the authority trusted, the same kinds of address must work
// through to the data.
TEST_F(TrustedMirrorTlsTest, AGoodServerIsReachedOverHttpsAndWss) {
    MirrorApi api(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(rest.serverPort())));
    EXPECT_EQ(await(api.probe()), 2);
    // Checked with ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first(), QStringLiteral("GET /api/nodes HTTP/1.1"));

    // Declared before the client, so it outlives the handler that holds a reference to it.
    QList<MirrorEvent> events;
    MirrorRealtime realtime(QUrl(QStringLiteral("wss://127.0.0.1:%1/ws?history=1").arg(feed.serverPort())),
                            [&events](const MirrorEvent& event) {
                                events.append(event);
                                QPromise<void> done;
                                done.start();
                                // The promise is finished before it goes out of scope, as an
                                // unfinished one would leave a cancelled future. The returned
                                // future shares the result and stays valid.
                                done.finish();
                                return done.future();
                            },
                            {});
    realtime.start();
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    EXPECT_EQ(realtime.state(), MirrorState::connected);
    EXPECT_EQ(*std::get<MirrorNewMessage>(events.first().kind()).message.text, QStringLiteral("over tls"));
    realtime.dispose();
}
