/*
 * Chooses the stream class for an endpoint and holds the TLS helpers its subclasses can share: the
 * configuration that verifies the peer, and two functions that turn a failure into a short reason.
 */
#include "mqtt/mqtt_broker_stream.h"

#include "mqtt/mqtt_socket_stream.h"
#include "mqtt/mqtt_web_socket_stream.h"

#include <QSslCertificate>

std::unique_ptr<MqttBrokerStream> MqttBrokerStream::make(const Endpoint& endpoint, qint64 maxPacketBytes,
                                                         QObject* parent) {
    if (endpoint.webSocket) return std::make_unique<MqttWebSocketStream>(endpoint, maxPacketBytes, parent);
    return std::make_unique<MqttSocketStream>(endpoint, parent);
}

QSslConfiguration MqttBrokerStream::tlsConfiguration(const QString& caFile) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!caFile.isEmpty()) configuration.addCaCertificates(QSslCertificate::fromPath(caFile));
    return configuration;
}

std::optional<QString> MqttBrokerStream::refusal(const QList<QSslError>& errors) {
    // One error of another kind is enough for a refusal, even beside a name mismatch; an empty
    // list gives none.
    for (const QSslError& error : errors)
        if (error.error() != QSslError::HostNameMismatch) return QStringLiteral("certificate verify failed");
    return std::nullopt;
}

QString MqttBrokerStream::tlsReason(const QString& text) {
    // The reason starts after the last colon; text without "error:", or with nothing after that
    // colon, is returned whole and trimmed.
    const qsizetype at = text.lastIndexOf(QLatin1Char(':'));
    if (text.contains(QLatin1String("error:")) && at >= 0 && at + 1 < text.size()) return text.mid(at + 1).trimmed();
    return text.trimmed();
}
