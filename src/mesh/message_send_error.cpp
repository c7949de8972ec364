/*
 * Builds the errors of a refused send, each holding its reason twice: bare in `message`, and in
 * what(), where the kind decides on the prefix.
 */
#include "mesh/message_send_error.h"

namespace {

// Runs before _kind and _message exist, while the base class is being built, so it works from the
// arguments alone.
std::string _textOf(MessageSendError::Kind kind, const QString& message) {
    const QString text = kind == MessageSendError::Kind::state ? QStringLiteral("Bad state: ") + message : message;
    return text.toStdString();
}

}  // namespace

MessageSendError::MessageSendError(Kind kind, const QString& message)
    : std::runtime_error(_textOf(kind, message)), _kind(kind), _message(message) {}

MessageSendError MessageSendError::noLink() {
    return MessageSendError(Kind::state, QStringLiteral("нет соединения с нодой"));
}

MessageSendError MessageSendError::tooLong() {
    // The number is part of the text and has to change together with maxMessageBytes.
    return MessageSendError(Kind::argument, QStringLiteral("длиннее 200 байт"));
}

MessageSendError MessageSendError::noKey() {
    return MessageSendError(Kind::state, QStringLiteral("нет публичного ключа ноды — дождитесь её NodeInfo"));
}

MessageSendError MessageSendError::unmessagable() {
    return MessageSendError(Kind::state, QStringLiteral("нода не принимает личные сообщения"));
}
