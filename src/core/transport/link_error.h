#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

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
