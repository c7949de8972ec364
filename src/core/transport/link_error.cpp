#include "core/transport/link_error.h"

LinkError::LinkError(const QString& message, Kind kind) : _message(message), _kind(kind), _what(message.toUtf8()) {}
