#pragma once

#include <QString>

#include <stdexcept>

// A node command that cannot run now; nothing was sent. `message` is the reason, ready to show;
// as text (also what()) the failure reads "Bad state: " followed by the reason, which is how
// the node screens show it.
class NodeActionError : public std::runtime_error {
public:
    explicit NodeActionError(const QString& message);

    const QString& message() const { return _message; }
    QString text() const { return QString::fromUtf8(what()); }

    // "нет соединения с нодой": the radio is not ready (no own node number).
    static NodeActionError noLink();
    // "своя нода ещё не загружена": the own node has no row yet.
    static NodeActionError ownNodeMissing();
    // "у своей ноды нет координат": the own node has no row or no position.
    static NodeActionError noOwnPosition();

private:
    QString _message;
};
