#include "chat/chat_days.h"

#include <QStringList>

namespace {

const QStringList& _monthsGenitive() {
    static const QStringList months = {
        QStringLiteral("янв."),  QStringLiteral("февр."), QStringLiteral("марта"), QStringLiteral("апр."),
        QStringLiteral("мая"),   QStringLiteral("июня"),  QStringLiteral("июля"),  QStringLiteral("авг."),
        QStringLiteral("сент."), QStringLiteral("окт."),  QStringLiteral("нояб."), QStringLiteral("дек."),
    };
    return months;
}

}  // namespace

bool sameDay(const QDateTime& a, const QDateTime& b) { return a.date() == b.date(); }

bool startsDay(const QList<Message>& newestFirst, qsizetype index) {
    if (index < 0 || index >= newestFirst.size()) return false;
    if (index == newestFirst.size() - 1) return true;
    return !sameDay(newestFirst.at(index).rxTime, newestFirst.at(index + 1).rxTime);
}

QString dayLabel(const QDateTime& time, const QDateTime& now) {
    const QDate day = time.date();
    const QDate today = now.date();
    if (!day.isValid()) return QString();  // a stored time that does not parse has no day to show
    if (day == today) return QStringLiteral("Сегодня");
    if (day == today.addDays(-1)) return QStringLiteral("Вчера");
    QString label = QString::number(day.day()) + QLatin1Char(' ') + _monthsGenitive().at(day.month() - 1);
    if (day.year() != today.year()) label += QLatin1Char(' ') + QString::number(day.year());
    return label;
}
