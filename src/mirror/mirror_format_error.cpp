/*
 * Keeps the text as UTF-8 bytes, as message() expects.
 */
#include "mirror/mirror_format_error.h"

MirrorFormatError::MirrorFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
