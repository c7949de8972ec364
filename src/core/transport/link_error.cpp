/*
 * Converts a stored exception to a LinkError by rethrowing it and catching by type; the UTF-8 copy
 * made on construction keeps the pointer from what() valid while the error lives.
 */
#include "core/transport/link_error.h"

LinkError::LinkError(const QString& message, Kind kind) : _message(message), _kind(kind), _what(message.toUtf8()) {}

std::optional<LinkError> linkErrorOf(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const LinkError& error) {
        return error;
    } catch (const std::exception& error) {
        return LinkError(QString::fromUtf8(error.what()));
    } catch (...) {
        return LinkError(QStringLiteral("неизвестная ошибка"));
    }
}
