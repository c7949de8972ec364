#include "core/transport/link_error.h"

LinkError::LinkError(const QString& message, Kind kind, int status)
    : _message(message), _kind(kind), _status(status), _what(message.toUtf8()) {}
