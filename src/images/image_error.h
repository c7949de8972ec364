// The failure of an image service call: the Russian text shown to the user (`detail`) and the
// service's error code when it sent one (`error`).
#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

#include <optional>

class ImageError : public QException {
public:
    explicit ImageError(QString detail, std::optional<QString> error = std::nullopt);

    // The answer of the service to a call that did not succeed: the text of a known error code,
    // else the service's own "detail", else "сервер ответил " and the HTTP status.
    static ImageError fromResponse(int status, const QByteArray& body);
    // A request that did not complete within its time limit.
    static ImageError timedOut();
    // A request that cannot be signed: no usable private key of the own node.
    static ImageError noNodeKey();
    // An image id or delete token that cannot be part of a request.
    static ImageError badImageReference();

    const QString& detail() const { return _detail; }
    const std::optional<QString>& error() const { return _error; }
    // The text wherever the error is shown: the detail.
    const QString& text() const { return _detail; }

    const char* what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    ImageError* clone() const override { return new ImageError(*this); }

private:
    QString _detail;
    std::optional<QString> _error;
    QByteArray _what;
};
