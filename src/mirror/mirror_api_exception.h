#pragma once

#include <QString>

#include <stdexcept>

// A failure of the mirror service's REST client. Its message is ready to show to the user, and
// it is the exception's text wherever the failure is printed or joined into another text.
class MirrorApiException : public std::runtime_error {
public:
    explicit MirrorApiException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};
