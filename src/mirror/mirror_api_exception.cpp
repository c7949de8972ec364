/*
 * Keeps the text as UTF-8 bytes, which message() decodes back.
 */
#include "mirror/mirror_api_exception.h"

MirrorApiException::MirrorApiException(const QString& message) : std::runtime_error(message.toStdString()) {}
