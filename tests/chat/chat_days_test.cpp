#include "chat/chat_days.h"
#include "chat/message_rows.h"

#include <gtest/gtest.h>

using namespace chattest;

namespace {

TEST(ChatDays, Labels) {
    struct Case {
        QDateTime time, now;
        const char* label;
    } const cases[] = {
        {at(2024, 3, 5, 0, 0), at(2024, 3, 5, 23, 59), "Сегодня"},
        {at(2024, 3, 4, 23, 59), at(2024, 3, 5, 0, 1), "Вчера"},
        {at(2024, 2, 29), at(2024, 3, 1), "Вчера"},  // leap year
        {at(2023, 2, 28), at(2023, 3, 1), "Вчера"},
        {at(2024, 2, 28), at(2024, 3, 1), "28 февр."},
        {at(2023, 12, 31), at(2024, 1, 1), "Вчера"},
        {at(2022, 12, 31), at(2024, 1, 1), "31 дек. 2022"},
        {at(2024, 3, 3), at(2024, 3, 5), "3 марта"},
        {at(2023, 3, 5), at(2024, 3, 5), "5 марта 2023"},
        {at(2024, 3, 6), at(2024, 3, 5), "6 марта"},  // a time ahead of the clock
    };
    for (const Case& c : cases)
        EXPECT_EQ(dayLabel(c.time, c.now), QString::fromUtf8(c.label)) << c.time.toString(Qt::ISODate).toStdString();
}

TEST(ChatDays, AnInvalidTimeHasAnEmptyLabel) {
    const QDateTime now(QDate(2026, 12, 13), QTime(12, 0));
    EXPECT_EQ(dayLabel(QDateTime(), now), QString());
    EXPECT_EQ(dayLabel(QDateTime::fromString(QStringLiteral("not a time"), Qt::ISODate), now), QString());
}

TEST(ChatDays, EveryMonthHasItsGenitiveName) {
    const char* months[] = {"янв.", "февр.", "марта", "апр.", "мая",   "июня",
                            "июля", "авг.",  "сент.", "окт.", "нояб.", "дек."};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(dayLabel(at(2024, month, 10), at(2024, 12, 30)), "10 " + QString::fromUtf8(months[month - 1]));
}

TEST(ChatDays, SeparatorAboveTheFirstMessageOfEachDay) {
    const QList<Message> newestFirst = {
        incoming(4, 7, at(2024, 5, 2, 0, 1)),
        incoming(3, 7, at(2024, 5, 1, 23, 59)),
        incoming(2, 7, at(2024, 5, 1, 8, 0)),
        incoming(1, 7, at(2024, 4, 30, 8, 0)),
    };
    const bool expected[] = {true, false, true, true};
    for (qsizetype i = 0; i < newestFirst.size(); ++i) EXPECT_EQ(startsDay(newestFirst, i), expected[i]) << i;
    EXPECT_TRUE(startsDay({incoming(1, 7, at(2024, 5, 1))}, 0));
    EXPECT_TRUE(sameDay(at(2024, 5, 1, 0, 0), at(2024, 5, 1, 23, 59)));
    EXPECT_FALSE(sameDay(at(2024, 5, 1), at(2023, 5, 1)));
}

}  // namespace
