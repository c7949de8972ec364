/*
 * Splits the offset by magnitude and adds the sign separately, so -12600 seconds become 3 hours
 * and 30 minutes, "UTC-3:30".
 */
#include "report/utc_offset.h"

QString utcOffset(std::chrono::seconds offset) {
    const qint64 seconds = offset.count();
    const qint64 size = seconds < 0 ? -seconds : seconds;
    const qint64 hours = size / 3600;
    const qint64 minutes = size % 3600 / 60;
    QString text = QStringLiteral("UTC") + (seconds < 0 ? u'-' : u'+') + QString::number(hours);
    if (minutes != 0) text += u':' + QString::number(minutes).rightJustified(2, u'0');
    return text;
}
