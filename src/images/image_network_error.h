// A request to the image service that got no HTTP answer: the HTTP client's error as it reported it.
#pragma once

#include <QByteArray>
#include <QException>
#include <QNetworkReply>
#include <QString>

class ImageNetworkError : public QException {
public:
    ImageNetworkError(QNetworkReply::NetworkError code, QString message);

    QNetworkReply::NetworkError code() const { return _code; }
    const QString& text() const { return _message; }

    const char* what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    ImageNetworkError* clone() const override { return new ImageNetworkError(*this); }

private:
    QNetworkReply::NetworkError _code;
    QString _message;
    QByteArray _what;
};
