/*
 * Builds the save failures with fixed Russian texts; nodeError appends the given name, so
 * "TIMEOUT" gives "Ошибка ноды: TIMEOUT".
 */
#include "config/save_error.h"

SaveError SaveError::noLink() { return SaveError(QStringLiteral("Нет соединения с нодой")); }

SaveError SaveError::linkLost() {
    return SaveError(
        QStringLiteral("Связь с нодой пропала — похоже, она перезагружается и применяет настройки. "
                       "После переподключения проверьте значения."));
}

SaveError SaveError::nodeError(const QString& errorName) {
    return SaveError(QStringLiteral("Ошибка ноды: ") + errorName);
}
