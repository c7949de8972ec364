#pragma once

#include <QString>

#include <stdexcept>

// Input read from a file or a link that is not what it should be. The message is a ready Russian
// text that screens show alone.
class ConfigFormatError : public std::runtime_error {
public:
    explicit ConfigFormatError(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}

    const QString& message() const { return _message; }

private:
    QString _message;
};
