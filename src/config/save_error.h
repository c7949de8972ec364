#pragma once

#include <QString>

#include <stdexcept>

// A configuration write that failed with a reason the user can read; the message is shown as it
// is wherever the failure is shown.
class SaveError : public std::runtime_error {
public:
    explicit SaveError(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}

    const QString& message() const { return _message; }

    // "Нет соединения с нодой": the radio is not ready; nothing was sent.
    static SaveError noLink();
    // The link dropped before the radio took the packet.
    static SaveError linkLost();
    // The node answered with a routing error: "Ошибка ноды: " + its name.
    static SaveError nodeError(const QString& errorName);

private:
    QString _message;
};
