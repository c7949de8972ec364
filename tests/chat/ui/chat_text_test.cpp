#include "chat/ui/chat_ui.h"

#include <gtest/gtest.h>

#include <QUrl>

TEST(ChatText, LinksAreEscapedPiecesThatOpenTheirOwnAddress) {
    const QString body = QStringLiteral("сайт www.x.ru.");
    const QString html = ChatUi::linkHtml(body, QColor("#123456"));
    EXPECT_TRUE(html.contains(QStringLiteral(">www.x.ru</a>."))) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1);
    EXPECT_EQ(ChatUi::linkAddress(body, 1), QStringLiteral("https://www.x.ru"));
    EXPECT_EQ(ChatUi::linkAddress(body, 0), QString()) << "a plain piece opens nothing";
    EXPECT_EQ(ChatUi::linkAddress(body, 7), QString());
}

TEST(ChatText, MarkupInABodyStaysText) {
    const QString body = QStringLiteral("<b>x</b><img src=https://evil.example/a.png> https://ok.example/\"onclick=1\nдальше");
    const QString html = ChatUi::linkHtml(body, QColor("#123456"));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;&lt;img")));
    EXPECT_FALSE(html.contains(QStringLiteral("\"onclick")));
    EXPECT_TRUE(html.contains(QStringLiteral("<br>дальше")));
    // Without a link the body is shown as plain text.
    EXPECT_EQ(ChatUi::linkHtml(QStringLiteral("<b>x</b>"), QColor("#123456")), QString());
}

TEST(ChatText, ParenthesisedAddresses) {
    const QString body = QStringLiteral("(см. https://ru.wikipedia.org/wiki/Мост_(значения))");
    EXPECT_EQ(ChatUi::linkAddress(body, 1),
              QUrl(QStringLiteral("https://ru.wikipedia.org/wiki/Мост_(значения)")).toString(QUrl::FullyEncoded));
}

TEST(ChatText, ListTexts) {
    EXPECT_EQ(ChatUi::unreadBadge(0), QString());
    EXPECT_EQ(ChatUi::unreadBadge(-1), QString());
    EXPECT_EQ(ChatUi::unreadBadge(99), QStringLiteral("99"));
    EXPECT_EQ(ChatUi::unreadBadge(100), QStringLiteral("99+"));
    EXPECT_EQ(ChatUi::channelSubtitle(-1, false), QStringLiteral("только из зеркала"));
    EXPECT_EQ(ChatUi::channelSubtitle(0, true), QStringLiteral("основной"));
    EXPECT_EQ(ChatUi::channelSubtitle(2, false), QStringLiteral("канал 2"));
    EXPECT_EQ(ChatUi::directSubtitle(QStringLiteral("привет"), true), QStringLiteral("Вы: привет"));
    EXPECT_EQ(ChatUi::directSubtitle(QStringLiteral("привет"), false), QStringLiteral("привет"));
    EXPECT_EQ(ChatUi::location(QStringLiteral("dm:1234")), QStringLiteral("/chat/dm%3A1234"));
    const QString odd = QStringLiteral("к#а/н а л");
    EXPECT_EQ(QUrl::fromPercentEncoding(ChatUi::location(odd).mid(6).toLatin1()), odd);
}
