/*
 * Holds the message as text and as UTF-8 bytes, so what() can return a pointer that lives as long
 * as the exception.
 */
#include "images/image_format_error.h"

ImageFormatError::ImageFormatError(QString message) : _message(std::move(message)), _what(_message.toUtf8()) {}
