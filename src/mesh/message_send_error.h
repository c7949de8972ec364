#pragma once

#include <QString>

#include <stdexcept>

// Why a message was not handed to the radio; nothing was stored for it.
// - state: sending is not possible now (no ready radio, the peer cannot take direct messages);
// - argument: the message itself cannot be sent (too long).
//
// `message` is the reason alone; `text` (also what()) is how the error reads after
// "Не отправлено: ": a state error as "Bad state: " followed by the reason, an argument error
// as the reason alone.
class MessageSendError : public std::runtime_error {
public:
    enum class Kind { state, argument };

    MessageSendError(Kind kind, const QString& message);

    Kind kind() const { return _kind; }
    const QString& message() const { return _message; }
    QString text() const { return QString::fromUtf8(what()); }

    // "нет соединения с нодой"
    static MessageSendError noLink();
    // "длиннее 200 байт"
    static MessageSendError tooLong();
    // "нет публичного ключа ноды — дождитесь её NodeInfo"
    static MessageSendError noKey();
    // "нода не принимает личные сообщения"
    static MessageSendError unmessagable();

private:
    Kind _kind;
    QString _message;
};
