/*
 * Works out feed size, divider position and read mark from one conversation's messages, and
 * converts the mark to and from its stored text. The list walks rely on newest-first order.
 */
#include "chat/read_marker.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int _unreadMargin = 50;
constexpr int _maxUnreadLimit = 500;

}  // namespace

int feedLimitForUnread(int limit, int unread) {
    // Adding in 64 bits keeps a huge unread count from overflowing. With a limit of 50, 30 unread
    // give 80 and 600 give 500; a limit of 800 stays 800.
    const qint64 wanted = std::clamp<qint64>(qint64(unread) + _unreadMargin, 0, _maxUnreadLimit);
    return std::max<qint64>(wanted, limit);
}

std::optional<qsizetype> firstUnreadIndex(const QList<Message>& newestFirst, const std::optional<QDateTime>& mark) {
    if (!mark) return std::nullopt;
    std::optional<qsizetype> oldest;
    for (qsizetype i = 0; i < newestFirst.size(); ++i) {
        const Message& message = newestFirst.at(i);
        // Older messages follow, so the first one not later than the mark ends the search.
        if (!(message.rxTime > *mark)) break;
        if (!message.isOutgoing) oldest = i;
    }
    return oldest;
}

std::optional<QDateTime> readUpTo(const QList<Message>& newestFirst, qsizetype index) {
    // A negative index starts at the newest message; an index equal to the size finds nothing.
    for (qsizetype i = std::clamp<qsizetype>(index, 0, newestFirst.size()); i < newestFirst.size(); ++i) {
        if (!newestFirst.at(i).isOutgoing) return newestFirst.at(i).rxTime;
    }
    return std::nullopt;
}

std::optional<QDateTime> advanceMark(const std::optional<QDateTime>& stored,
                                     const std::optional<QDateTime>& candidate) {
    if (!candidate) return stored;
    if (!stored || *candidate > *stored) return candidate;
    return stored;
}

QString readMarkText(const QDateTime& mark) {
    // Milliseconds must be kept: a mark cut to whole seconds would fall before its own message and
    // make it unread again.
    return mark.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseReadMark(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?$"));
    const QRegularExpressionMatch match = form.match(*text);
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    QString fraction = match.captured(7);
    // Pads or cuts to milliseconds: "5" becomes 500, "123456" becomes 123, and an absent fraction
    // 000.
    fraction = fraction.leftJustified(3, QLatin1Char('0'), true);
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), fraction.toInt());
    // The pattern checks only digit counts, so month 13 or hour 25 is rejected here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime mark(date, time, Qt::LocalTime);
    if (!mark.isValid()) return std::nullopt;
    return mark;
}
