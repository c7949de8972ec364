#include "chat/chat_search.h"
#include "chat/message_rows.h"

#include <gtest/gtest.h>

using namespace chattest;

namespace {

TEST(ChatSearch, Words) {
    EXPECT_EQ(ChatSearch::words(QStringLiteral("  Привет \t МИР  мир\n")),
              (QStringList{QStringLiteral("привет"), QStringLiteral("мир"), QStringLiteral("мир")}));
    EXPECT_TRUE(ChatSearch::words(QStringLiteral(" \u00A0 ")).isEmpty());
    EXPECT_TRUE(ChatSearch::words(QString()).isEmpty());
}

TEST(ChatSearch, EveryWordAsASubstring) {
    const QDateTime t = at(2024, 5, 1);
    const QList<Message> messages = {
        incoming(4, 7, t, QStringLiteral("мир, привет!")),
        incoming(3, 7, t, QStringLiteral("Привет")),
        outgoing(2, t, QStringLiteral("ПРИВЕТСТВУЮ весь МИР")),
        incoming(1, 7, t, QStringLiteral("пока")),
    };
    EXPECT_EQ(idsOf(ChatSearch::filter(messages, QStringLiteral("Привет мир"))), (QList<qint64>{4, 2}));
    EXPECT_EQ(idsOf(ChatSearch::filter(messages, QStringLiteral("вет"))), (QList<qint64>{4, 3, 2}));
    EXPECT_TRUE(ChatSearch::filter(messages, QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(ChatSearch::filter(messages, QStringLiteral("нет")).isEmpty());
}

}  // namespace
