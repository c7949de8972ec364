// A failed report upload, with the Russian text shown to the user.
#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

class ReportError : public QException {
public:
    explicit ReportError(QString message);

    const QString& message() const { return _message; }

    const char* what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    ReportError* clone() const override { return new ReportError(*this); }

private:
    QString _message;
    QByteArray _what;
};
