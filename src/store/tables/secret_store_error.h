#pragma once

#include <QString>

#include <stdexcept>

// The secure store could not be reached or refused an operation.
class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};
