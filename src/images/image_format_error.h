// A success answer of the image service, or a stored upload record, that cannot be read.
#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

class ImageFormatError : public QException {
public:
    explicit ImageFormatError(QString message);

    const QString& text() const { return _message; }

    const char* what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    ImageFormatError* clone() const override { return new ImageFormatError(*this); }

private:
    QString _message;
    QByteArray _what;
};
