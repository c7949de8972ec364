#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// A failure of the broker link other than a refusal: a TLS handshake or certificate check that
// failed, a subscription the broker refused, a client that could not be made.
class MqttLinkError : public QException {
public:
    explicit MqttLinkError(const QString& message);

    const QString& message() const { return _message; }

    const char* what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    MqttLinkError* clone() const override { return new MqttLinkError(*this); }

private:
    QString _message;
    QByteArray _what;
};
