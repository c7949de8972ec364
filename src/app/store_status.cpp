#include "app/store_status.h"

namespace {

QString _damaged() { return QStringLiteral("файл базы повреждён"); }

}  // namespace

QString StoreStatus::reasonOf(const QString& error) {
    if (error.contains(QLatin1String("disk is full"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("No space left"), Qt::CaseInsensitive))
        return QStringLiteral("на диске нет места");
    if (error.contains(QLatin1String("not a database"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("malformed"), Qt::CaseInsensitive))
        return _damaged();
    return error;
}

QString StoreStatus::message() const {
    QStringList parts;
    if (!_frames.isEmpty()) {
        const QString reason = reasonOf(_frames);
        if (reason == _damaged())
            parts << QStringLiteral(
                         "Принятое с радио не сохраняется: файл базы ноды повреждён (%1). Файл оставлен "
                         "как есть; принятое ждёт в памяти.")
                         .arg(_frames);
        else
            parts << QStringLiteral(
                         "Принятое с радио не сохраняется: %1. Оно ждёт в памяти и будет записано, когда "
                         "запись снова удастся.")
                         .arg(reason);
    }
    if (!_appDatabase.isEmpty())
        parts << QStringLiteral(
                     "Не удалось открыть базу настроек (%1): настройки и недавние подключения не "
                     "загружены. Файл оставлен как есть.")
                     .arg(reasonOf(_appDatabase));
    return parts.join(QLatin1Char('\n'));
}

void StoreStatus::setFramesWaiting(const QString& error) {
    if (error == _frames) return;
    _frames = error;
    emit changed();
}

void StoreStatus::setAppDatabaseFailed(const QString& error) {
    if (error == _appDatabase) return;
    _appDatabase = error;
    emit changed();
}
