#pragma once

#include "core/async/future_outcome.h"

#include <QByteArray>
#include <QException>
#include <QString>

#include <exception>
#include <optional>

// The error with which an operation of a radio link fails. It travels through QFuture
// (QPromise::setException) and keeps its type there. `timeout` marks a limit that passed,
// which the session uses to add a hint to its journal line.
class LinkError : public QException {
public:
    enum class Kind { failure, timeout };

    explicit LinkError(const QString& message, Kind kind = Kind::failure);

    const QString& message() const { return _message; }
    Kind kind() const { return _kind; }
    bool isTimeout() const { return _kind == Kind::timeout; }

    const char* what() const noexcept override { return _what.constData(); }
    void raise() const override { throw *this; }
    LinkError* clone() const override { return new LinkError(*this); }

private:
    QString _message;
    Kind _kind;
    QByteArray _what;
};

// The failure of a finished future as a LinkError (see failureOf): its own LinkError, another
// exception's text, "операция прервана" when it ended without its value; nothing on success.
std::optional<LinkError> linkErrorOf(const std::exception_ptr& failure);

template <typename T>
std::optional<LinkError> futureError(QFuture<T> future) {
    return linkErrorOf(failureOf(future));
}
