/*
 * Turns a caught failure into a message and a type name by throwing it again and letting its type
 * pick the handler.
 */
#include "mirror/mirror_log_error.h"

#include "mirror/mirror_api_exception.h"
#include "mirror/mirror_format_error.h"
#include "store/sql/sql_error.h"

MirrorLogError MirrorLogError::of(const std::exception_ptr& error) {
    try {
        // `error` must hold an exception, since rethrowing a null pointer is undefined. The first
        // matching handler wins, so the general ones stand last.
        std::rethrow_exception(error);
    } catch (const MirrorApiException& e) {
        return {e.message(), QStringLiteral("MirrorApiException")};
    } catch (const MirrorFormatError& e) {
        return {e.message(), QStringLiteral("MirrorFormatError")};
    } catch (const SqlError& e) {
        return {QString::fromUtf8(e.what()), QStringLiteral("SqlError")};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), QStringLiteral("Exception")};
    } catch (...) {
        return {QStringLiteral("неизвестная ошибка"), QStringLiteral("Error")};
    }
}
