#pragma once

#include <QString>

#include <stdexcept>

// A record of the mirror service holds a value of the wrong kind where a text was expected (a
// number as a node's long name, say). The whole answer or event that carries the record fails
// with it; it is not a MirrorApiException.
class MirrorFormatError : public std::runtime_error {
public:
    explicit MirrorFormatError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};
