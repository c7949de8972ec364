/*
 * Turns a libserialport return code into text for the user. SP_OK and unlisted codes get the
 * generic text at the end.
 */
#include "core/transport/serial_library.h"

#include "core/transport/serial_port_info.h"

QString serialErrorText(sp_return code) {
    switch (code) {
        case SP_ERR_FAIL: {
            // The library allocates this message, so it is decoded into a QString before being
            // freed; a null or blank one gives the generic text.
            char* message = sp_last_error_message();
            const QString text = message ? decodeSerialText(QByteArray(message)).trimmed() : QString();
            if (message) sp_free_error_message(message);
            return text.isEmpty() ? QStringLiteral("неизвестная ошибка") : text;
        }
        case SP_ERR_ARG:
            return QStringLiteral("порт не найден");
        case SP_ERR_MEM:
            return QStringLiteral("не хватает памяти");
        case SP_ERR_SUPP:
            return QStringLiteral("операция не поддерживается");
        case SP_OK:
            break;
    }
    return QStringLiteral("неизвестная ошибка");
}
