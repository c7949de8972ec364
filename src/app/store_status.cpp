/*
 * Holds the state of three storage troubles and words the lasting message about them. A setter
 * signals only a real change, and message() builds its text from the current state at each call,
 * so listeners need to ask again after changed().
 */
#include "app/store_status.h"

namespace {

QString _damaged() { return QStringLiteral("файл базы повреждён"); }

}  // namespace

// The failure texts reach here as the user is told them (the database's sentence, such as "На
// диске не осталось места."); the engine's own words are recognised too.
QString StoreStatus::reasonOf(const QString& error) {
    // A full disk is tested before damage, so it wins when an error text names both.
    if (error.contains(QLatin1String("disk is full"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("No space left"), Qt::CaseInsensitive) ||
        error.contains(QStringLiteral("не осталось места"), Qt::CaseInsensitive))
        return QStringLiteral("на диске нет места");
    if (error.contains(QLatin1String("not a database"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("malformed"), Qt::CaseInsensitive) ||
        error.contains(QStringLiteral("повреждён"), Qt::CaseInsensitive))
        return _damaged();
    // A sentence's own full stop would double the message's.
    QString reason = error.trimmed();
    while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    // "Нет доступа." comes out as "Нет доступа", while an empty error gives an empty reason.
    return reason;
}

QString StoreStatus::message() const {
    QStringList parts;
    // Known damage is reported even when no frames wait, and it outranks the text of the frames'
    // own error.
    if (!_frames.isEmpty() || _nodeDamaged) {
        const QString reason = _nodeDamaged ? _damaged() : reasonOf(_frames);
        // Compares the resulting phrase, not the flag, so a frames error that speaks of damage
        // gets the same sentence and no promise of a later write.
        if (reason == _damaged())
            parts << QStringLiteral(
                "Принятое с радио не сохраняется: файл базы ноды повреждён. Файл оставлен как есть; принятое "
                "ждёт в памяти.");
        else
            parts << QStringLiteral(
                         "Принятое с радио не сохраняется: %1. Оно ждёт в памяти и будет записано, когда "
                         "запись снова удастся.")
                         .arg(reason);
    }
    // Independent of the node database: when both are in trouble, this becomes the second line.
    if (!_appDatabase.isEmpty())
        parts << QStringLiteral(
                     "Не удалось открыть базу настроек (%1): настройки и недавние подключения не "
                     "загружены. Файл оставлен как есть.")
                     .arg(reasonOf(_appDatabase));
    return parts.join(QLatin1Char('\n'));
}

void StoreStatus::setFramesWaiting(const QString& error) {
    // A retry that fails with the same text stays silent.
    if (error == _frames) return;
    _frames = error;
    emit changed();
}

void StoreStatus::setNodeDatabaseDamaged(bool damaged) {
    if (damaged == _nodeDamaged) return;
    _nodeDamaged = damaged;
    emit changed();
}

void StoreStatus::setAppDatabaseFailed(const QString& error) {
    if (error == _appDatabase) return;
    _appDatabase = error;
    emit changed();
}
