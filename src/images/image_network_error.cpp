/*
 * Stores the network error code with its message, as text and as the UTF-8 bytes behind what().
 */
#include "images/image_network_error.h"

ImageNetworkError::ImageNetworkError(QNetworkReply::NetworkError code, QString message)
    : _code(code), _message(std::move(message)), _what(_message.toUtf8()) {}
