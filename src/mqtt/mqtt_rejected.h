#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// The broker did not accept the connection. `message` is ready to show; a `fatal` refusal
// (credentials, client identifier) is not retried automatically.
class MqttRejected : public QException {
public:
    MqttRejected(const QString& message, bool fatal);

    // The refusal for a CONNACK return code of MQTT 3.1.1: 4 and 5 (credentials) and 2
    // (identifier) are fatal, 1 (protocol version) and 3 (server unavailable) are not; any other
    // code, and a connection that came about without an answer, is "Не удается подключиться к
    // брокеру".
    static MqttRejected fromReturnCode(int code);

    const QString& message() const { return _message; }
    bool fatal() const { return _fatal; }

    const char* what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    MqttRejected* clone() const override { return new MqttRejected(*this); }

private:
    QString _message;
    bool _fatal;
    QByteArray _what;
};
