/*
 * Keeps the message both as text and as UTF-8 bytes, so the pointer from what() lives as long as
 * the exception.
 */
#include "app/update_check_error.h"

// The bytes are made from the member, since the parameter has been moved from; this relies on
// _message being declared before _what.
UpdateCheckError::UpdateCheckError(QString message) : _message(std::move(message)), _what(_message.toUtf8()) {}
