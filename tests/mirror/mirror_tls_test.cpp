// Certificates of https and wss mirrors are verified: a server whose certificate nobody vouches for
// is never talked to. The server here is ours on 127.0.0.1 with a certificate made for the test.
#include "mirror/mirror_api.h"
#include "mirror/mirror_api_exception.h"
#include "mirror/mirror_realtime.h"
#include "mirror_test_support.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class MirrorTlsTest : public TempDirTest {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            GTEST_FAIL() << "no openssl program to make the test certificate (scripts/setup installs it)";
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
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        server.setSslConfiguration(config);
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Whatever the client asks, a mirror's answer, should it ever get this far.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answered = answered] {
                    socket->readAll();
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n"
                        "Connection: close\r\n\r\n{\"nodes\":[]}");
                    socket->disconnectFromHost();
                    ++*answered;
                });
            }
        });
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }

    QSslServer server;
    std::shared_ptr<int> answered = std::make_shared<int>(0);
};

}  // namespace

TEST_F(MirrorTlsTest, AnUntrustedCertificateFailsTheRestClientAndTheFeed) {
    MirrorApi api(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort())));
    const std::optional<MirrorApiException> error = failureOf<MirrorApiException>(api.probe());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("нет связи с сервером: ")))
        << error->message().toStdString();

    MirrorRealtime::Timings timings;
    timings.second = std::chrono::milliseconds(60000);
    MirrorRealtime feed(
        QUrl(QStringLiteral("wss://127.0.0.1:%1/ws?history=1").arg(server.serverPort())),
        [](const MirrorEvent&) { return QFuture<void>(); }, {}, timings);
    feed.start();
    ASSERT_TRUE(waitFor([&] { return feed.state() == MirrorState::waiting; }));
    EXPECT_TRUE(feed.lastError().has_value());
    EXPECT_EQ(*answered, 0);
}
