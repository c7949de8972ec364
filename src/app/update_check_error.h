// A failed release query: no answer in time, no connection, an unexpected status or an answer
// that cannot be read. The message is Russian text for the user.
#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

class UpdateCheckError : public QException {
public:
    explicit UpdateCheckError(QString message);

    const QString& message() const { return _message; }

    const char* what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    UpdateCheckError* clone() const override { return new UpdateCheckError(*this); }

private:
    QString _message;
    QByteArray _what;
};
