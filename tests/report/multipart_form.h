// A multipart/form-data body as a server reads it, for checking uploads field by field.
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

struct MultipartForm {
    struct Part {
        QByteArray name;
        QByteArray fileName;
        QByteArray contentType;
        QByteArray body;
    };
    QList<Part> parts;

    QList<QByteArray> names() const;

    // The parts of `body` by the boundary of the Content-Type header; none when the body does not
    // follow the form.
    static std::optional<MultipartForm> parse(const QByteArray& contentType, const QByteArray& body);
};
