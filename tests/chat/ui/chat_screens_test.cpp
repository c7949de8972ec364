// The chat screens drawn by the real application library, linked to the fake radio: typing and
// sending in the composer, the delivery mark, texts arriving in the open chat and in the chat
// list, the narrow and wide layouts of a direct chat, and message bodies shown as text.
#include "app/provider_container.h"
#include "chat/chat_channels_model.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/ui/emoji_font.h"
#include "chat/ui/emoji_picker_model.h"
#include "core/radio/radio_session.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "shell/app_main.h"
#include "shell/app_router.h"
#include "shell/shell_services.h"
#include "shell/theme.h"
#include "store/app_database.h"
#include "support/app_window.h"
#include "support/program_run.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QGlyphRun>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <functional>

namespace {

using namespace screens;

QQuickItem* bubbleText(QQuickItem* page, const QString& body) {
    for (QQuickItem* item : shown(page, QStringLiteral("bubbleText")))
        if (item->property("source").toString() == body) return item;
    return nullptr;
}

// Types the text into the focused item, one key at a time.
void typeText(QWindow& window, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The bubble box a text is drawn in.
QQuickItem* bubbleOf(QQuickItem* text) {
    QQuickItem* item = text;
    while (item && item->objectName() != QLatin1String("bubble")) item = item->parentItem();
    return item;
}

// The opened popup of that name (several conversations may each hold one).
QObject* openedPopup(QQuickItem* root, const QString& name) {
    for (QObject* popup : root->findChildren<QObject*>(name))
        if (popup->property("opened").toBool()) return popup;
    return nullptr;
}

void clickItem(QWindow& window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(&window, button, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

QList<QString> textPayloads(const FakeRadio& radio) {
    QList<QString> texts;
    for (const auto& packet : radio.meshPackets())
        if (packet.has_decoded() && packet.decoded().portnum() == durazodaze::TEXT_MESSAGE_APP)
            texts.append(QString::fromStdString(packet.decoded().payload()));
    return texts;
}

}  // namespace

TEST(ChatScreens, SendReceiveAndLayouts) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the chat screens are drawn on an X display: run the tests under xvfb-run";

    useTemporaryHome();

    FakeRadio radio(6);
    radio.channels[1].set_role(durazodaze::Channel_Role_SECONDARY);
    radio.channels[1].mutable_settings()->set_name("Маяк");
    radio.channels[1].mutable_settings()->set_psk(std::string(16, '\1'));
    radio.ackMode = FakeRadio::AckMode::held;
    FakeRadioServer server(radio);
    ASSERT_TRUE(server.listen());
    // An earlier run connected to it: the program links to it by itself at start.
    programrun::storeAppSettings(AppDatabase::documentsFolder(), {}, server.address(),
                                 QStringLiteral("Фейковое радио"));

    AppWindow app;
    ASSERT_TRUE(app.show());
    QQuickWindow& window = app.window;
    QQuickItem* root = app.root();
    ProviderContainer& providers = *appProviders();
    ASSERT_TRUE(waitFor([&] { return providers.radioProvider().state() == RadioState::ready; }));
    AppRouter& router = ShellServices::current().router();
    const quint32 peer = radio.nodes.at(1).num();

    // --- The primary channel: type, Shift+Enter, Enter. ---
    ASSERT_TRUE(router.go(QStringLiteral("/chat/longfast")));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* page = currentPage(root);
        const auto fields = page ? shown(page, QStringLiteral("composerField")) : QList<QQuickItem*>();
        field = fields.value(0);
        return field && field->isEnabled();
    })) << "no composer in the primary channel";
    field->forceActiveFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    typeText(window, QStringLiteral("строка"));
    QTest::keyClick(&window, Qt::Key_Return, Qt::ShiftModifier);
    typeText(window, QStringLiteral("вторая"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("строка\nвторая"));
    EXPECT_TRUE(textPayloads(radio).isEmpty()) << "Shift+Enter sends nothing";
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return textPayloads(radio).contains(QStringLiteral("строка\nвторая")); }))
        << "the fake radio did not get the text";
    EXPECT_TRUE(waitFor([&] { return field->property("text").toString().isEmpty(); }));

    // A ping in the primary channel asks first; closing the question sends nothing.
    const int textsBefore = int(textPayloads(radio).size());
    typeText(window, QStringLiteral("ping"));
    QTest::keyClick(&window, Qt::Key_Return);
    QPointer<QObject> question;
    ASSERT_TRUE(waitFor([&] {
        question = root->findChild<QObject*>(QStringLiteral("pingDialog"));
        return question && question->property("opened").toBool();
    })) << "no question about the ping";
    auto* footer = question->property("footer").value<QQuickItem*>();
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(shown(footer, QStringLiteral("dialogButton")).size(), 2) << "no Services channel: two buttons";
    QMetaObject::invokeMethod(question, "close");
    ASSERT_TRUE(waitFor([&] { return question.isNull(); })) << "the question is gone once answered";
    EXPECT_EQ(textPayloads(radio).size(), textsBefore);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("ping"));
    field->setProperty("text", QString());
    field->forceActiveFocus();

    // The bubble shows the pending mark until the routing answer comes.
    QQuickItem* page = currentPage(root);
    QQuickItem* sent = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sent = bubbleText(page, QStringLiteral("строка\nвторая"))) != nullptr; }));
    auto ackOfSent = [&] {
        // The mark sits in the same bubble as the text.
        QQuickItem* bubble = sent->parentItem()->parentItem();
        const auto marks = shown(bubble, QStringLiteral("ackMark"));
        return marks.isEmpty() ? -1 : marks.first()->property("state").toInt();
    };
    EXPECT_TRUE(waitFor([&] { return ackOfSent() == 1; })) << ackOfSent();
    radio.releaseHeldAcks();
    EXPECT_TRUE(waitFor([&] { return ackOfSent() == 2; })) << "the acknowledgement did not reach the bubble";

    // --- Texts from the mesh: in the open chat, and as an unread badge of another chat. ---
    const QString markup = QStringLiteral("<b>x</b><img src=x.png>");
    radio.pushText(peer, markup, FakeRadio::broadcast, 0);
    QQuickItem* arrived = nullptr;
    ASSERT_TRUE(waitFor([&] { return (arrived = bubbleText(page, markup)) != nullptr; }));
    EXPECT_EQ(arrived->property("text").toString(), markup) << "markup shows as its characters";
    EXPECT_EQ(arrived->property("textFormat").toInt(), int(Qt::PlainText));
    const QString linked = QStringLiteral("<i>смотри</i><img src=https://evil.example/a.png> www.x.ru.");
    radio.pushText(peer, linked, FakeRadio::broadcast, 0);
    ASSERT_TRUE(waitFor([&] { return (arrived = bubbleText(page, linked)) != nullptr; }));
    EXPECT_EQ(arrived->property("textFormat").toInt(), int(Qt::RichText));
    EXPECT_TRUE(arrived->property("text").toString().contains(QStringLiteral("&lt;i&gt;смотри&lt;/i&gt;&lt;img")));
    EXPECT_FALSE(arrived->property("text").toString().contains(QStringLiteral("<img")));

    // The word filter leaves a matching text out of the conversation.
    await(providers.appDatabaseProvider().setSetting(QStringLiteral("messages.filter.on"), QStringLiteral("true")));
    await(providers.appDatabaseProvider().setSetting(QStringLiteral("messages.filter.words"),
                                                     QStringLiteral("[\"спам\"]")));
    ChatSettings* chatSettings = providers.chatProviders().settings();
    ASSERT_TRUE(
        waitFor([&] { return chatSettings->messageFilterOn() && !chatSettings->messageFilterWords().isEmpty(); }));
    radio.pushText(peer, QStringLiteral("купи спам"), FakeRadio::broadcast, 0);
    radio.pushText(peer, QStringLiteral("проверка фильтра"), FakeRadio::broadcast, 0);
    ASSERT_TRUE(waitFor([&] { return bubbleText(page, QStringLiteral("проверка фильтра")) != nullptr; }));
    EXPECT_EQ(bubbleText(page, QStringLiteral("купи спам")), nullptr) << "a filtered text is left out";
    await(providers.appDatabaseProvider().setSetting(QStringLiteral("messages.filter.on"), QStringLiteral("false")));
    EXPECT_TRUE(waitFor([&] { return bubbleText(page, QStringLiteral("купи спам")) != nullptr; }))
        << "switching the filter off brings it back";

    // A mouse drag to the left on a bubble answers it.
    {
        QQuickItem* target = bubbleText(page, QStringLiteral("проверка фильтра"));
        ASSERT_NE(target, nullptr);
        const QPoint start = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(&window, start - QPoint(step * 10, 0), 16);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, start - QPoint(80, 0), 16);
        EXPECT_TRUE(waitFor([&] { return !shown(page, QStringLiteral("replyBar")).isEmpty(); }))
            << "the drag did not start a reply";
    }

    // The menu's quick row ends with "Другие эмодзи": its picker sends the emoji chosen there as a
    // reaction to the message; dismissed, it sends nothing.
    {
        const auto reactions = [&] {
            QStringList sent;
            for (const auto& packet : radio.meshPackets())
                if (packet.has_decoded() && packet.decoded().emoji() != 0)
                    sent.append(QString::fromStdString(packet.decoded().payload()));
            return sent;
        };
        const auto openPicker = [&]() -> QObject* {
            QQuickItem* target = bubbleText(page, QStringLiteral("проверка фильтра"));
            if (!target) return nullptr;
            clickItem(window, target, Qt::RightButton);
            QObject* menu = nullptr;
            if (!waitFor([&] { return (menu = openedPopup(root, QStringLiteral("messageMenu"))) != nullptr; }))
                return nullptr;
            QQuickItem* more =
                shown(menu->property("contentItem").value<QQuickItem*>(), QStringLiteral("moreEmoji")).value(0);
            if (!more) return nullptr;
            clickItem(window, more);
            QObject* picker = nullptr;
            waitFor([&] { return (picker = openedPopup(root, QStringLiteral("emojiPicker"))) != nullptr; });
            waitFor([&] { return !menu->property("visible").toBool(); });
            return picker;
        };
        QObject* picker = openPicker();
        ASSERT_NE(picker, nullptr) << "no picker from the menu";
        QQuickItem* sheet = picker->property("contentItem").value<QQuickItem*>();
        ASSERT_FALSE(shown(sheet, QStringLiteral("emojiCategory_smileys")).isEmpty());
        // A category's button scrolls the grid to it and marks it; scrolling back marks the first.
        auto* model = picker->property("model").value<QObject*>();
        auto* grid = picker->findChild<QQuickItem*>(QStringLiteral("emojiGrid"));
        ASSERT_TRUE(model && grid);
        clickItem(window, shown(sheet, QStringLiteral("emojiCategory_food")).value(0));
        EXPECT_EQ(model->property("category").toInt(), 3);
        EXPECT_TRUE(waitFor([&] { return grid->property("contentY").toDouble() > 1000; }));
        QTest::qWait(400);
        EXPECT_EQ(model->property("category").toInt(), 3) << "the jump keeps the category it asked for";
        grid->setProperty("contentY", grid->property("originY"));
        EXPECT_EQ(model->property("category").toInt(), 0);
        QTest::keyClick(&window, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !picker->property("visible").toBool(); }));
        QTest::qWait(100);
        EXPECT_TRUE(reactions().isEmpty()) << "a dismissed picker sends nothing";

        picker = openPicker();
        ASSERT_NE(picker, nullptr);
        sheet = picker->property("contentItem").value<QQuickItem*>();
        clickItem(window, shown(sheet, QStringLiteral("emojiSearchButton")).value(0));
        QQuickItem* search = shown(sheet, QStringLiteral("emojiSearchField")).value(0);
        ASSERT_NE(search, nullptr);
        ASSERT_TRUE(waitFor([&] { return search->hasActiveFocus(); }));
        typeText(window, QStringLiteral("огонь"));
        QTest::keyClick(&window, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return reactions() == QStringList{QStringLiteral("🔥")}; }))
            << reactions().join(' ').toStdString();
        EXPECT_TRUE(waitFor([&] { return !picker->property("visible").toBool(); }));
        field->forceActiveFocus();
    }

    // A text naming the own short name is drawn in the mention colour, which follows its setting.
    {
        Theme& theme = ShellServices::current().theme();
        radio.pushText(peer, QStringLiteral("fake, глянь"), FakeRadio::broadcast, 0);
        QQuickItem* mention = nullptr;
        ASSERT_TRUE(waitFor([&] { return (mention = bubbleText(page, QStringLiteral("fake, глянь"))) != nullptr; }));
        QQuickItem* box = bubbleOf(mention);
        ASSERT_NE(box, nullptr);
        const auto colourIs = [&](const QColor& colour) {
            return waitFor([&] { return box->property("color").value<QColor>() == colour; });
        };
        EXPECT_TRUE(colourIs(theme.mentionBubble())) << box->property("color").value<QColor>().name().toStdString();
        QQuickItem* plain = bubbleOf(bubbleText(page, QStringLiteral("проверка фильтра")));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->property("color").value<QColor>(), theme.surfaceContainerHigh());

        AppDatabase& settings = providers.appDatabaseProvider();
        await(settings.setSetting(QStringLiteral("app.mentionColor"), QStringLiteral("off")));
        EXPECT_TRUE(colourIs(theme.surfaceContainerHigh())) << "mentions not highlighted";
        await(settings.setSetting(QStringLiteral("app.mentionColor"), QStringLiteral("pink")));
        const QColor pink = QColor::fromRgba(parseMentionColor(QStringLiteral("pink"))->color);
        ASSERT_TRUE(waitFor([&] { return theme.mentionSeed() == pink; }));
        EXPECT_TRUE(colourIs(theme.mentionBubble())) << box->property("color").value<QColor>().name().toStdString();
    }

    // Search within the chat: a short query asks for more, a hit closes the search.
    {
        QQuickItem* feedView = shown(page, QStringLiteral("chatFeed")).value(0);
        ASSERT_NE(feedView, nullptr);
        QQuickItem* search = findItem(feedView, QStringLiteral("chatSearch"));
        ASSERT_NE(search, nullptr);
        QMetaObject::invokeMethod(search, "open");
        ASSERT_TRUE(waitFor([&] { return search->isVisible(); }));
        typeText(window, QStringLiteral("п"));
        auto message = [&] {
            const auto labels = shown(search, QStringLiteral("searchMessage"));
            return labels.isEmpty() ? QString() : labels.first()->property("text").toString();
        };
        EXPECT_TRUE(waitFor([&] { return message() == QStringLiteral("Введите хотя бы 2 символа"); }));
        typeText(window, QStringLiteral("роверка"));
        QQuickItem* hits = nullptr;
        ASSERT_TRUE(waitFor([&] {
            hits = shown(search, QStringLiteral("searchHits")).value(0);
            return hits && hits->property("count").toInt() > 0;
        })) << "no hit for a stored text";
        typeText(window, QStringLiteral("zzz"));
        EXPECT_TRUE(waitFor([&] { return message() == QStringLiteral("Ничего не найдено"); }));
        QMetaObject::invokeMethod(search, "close");
        EXPECT_TRUE(waitFor([&] { return !search->isVisible(); }));
        field->forceActiveFocus();
    }

    radio.pushText(peer, QStringLiteral("в другом канале"), FakeRadio::broadcast, 1);
    ChatChannelsModel* channels = providers.chatProviders().channels();
    auto channelBadge = [&]() -> QString {
        for (QQuickItem* row : shown(currentPage(root), QStringLiteral("channelRow")))
            if (row->property("chatId").toString() == QStringLiteral("маяк")) {
                for (QQuickItem* item : findAll(row, QString()))
                    if (item->property("count").isValid() && item->property("text").isValid() && item->isVisible())
                        return item->property("text").toString();
            }
        return {};
    };
    EXPECT_TRUE(waitFor([&] { return channelBadge() == QStringLiteral("1"); })) << channelBadge().toStdString();
    Q_UNUSED(channels);

    // --- A direct chat on a narrow window, then widened. ---
    radio.pushText(peer, QStringLiteral("привет лично"), radio.ownNodeNum(), 0);
    const QString address = QStringLiteral("/chat/dm%3A") + QString::number(peer);
    ASSERT_TRUE(waitFor([&] { return providers.chatProviders().conversations()->count() > 0; }));
    window.resize(420, 860);
    ASSERT_TRUE(waitFor([&] { return root->width() == 420; }));
    ASSERT_TRUE(router.go(address));
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* now = currentPage(root);
        return now && !shown(now, QStringLiteral("chatFeed")).isEmpty() &&
               shown(now, QStringLiteral("directRow")).isEmpty();
    })) << "narrow: only the conversation";
    EXPECT_FALSE(shown(currentPage(root), QStringLiteral("backButton")).isEmpty()) << "with a back button";

    window.resize(1280, 720);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* now = currentPage(root);
        if (!now || shown(now, QStringLiteral("chatFeed")).isEmpty()) return false;
        for (QQuickItem* row : shown(now, QStringLiteral("directRow")))
            if (row->property("selected").toBool()) return true;
        return false;
    })) << "wide: list and conversation, the row highlighted";
    EXPECT_TRUE(
        shown(shown(currentPage(root), QStringLiteral("chatFeed")).first(), QStringLiteral("backButton")).isEmpty());
}

// Under the system's emoji font the picker offers the Unicode groups, smileys first, and leaves
// out what the font has no picture for; each emoji it offers is drawn as one colour picture.
TEST(EmojiPicker, OffersWhatTheEmojiFontDraws) {
    ASSERT_EQ(EmojiFont::family(), QStringLiteral("Noto Color Emoji")) << "fonts-noto-color-emoji is installed";
    EXPECT_TRUE(EmojiFont::drawable(QStringLiteral("🙂")));
    EXPECT_TRUE(EmojiFont::drawable(QStringLiteral("❤️"))) << "the selector needs no glyph";
    EXPECT_TRUE(EmojiFont::drawable(QStringLiteral("🇷🇺")));
    EXPECT_TRUE(EmojiFont::drawable(QStringLiteral("👍🏽")));
    EXPECT_FALSE(EmojiFont::drawable(QString::fromUcs4(U"\U0001FAFF"))) << "unassigned";
    EXPECT_FALSE(EmojiFont::drawable(QString()));

    // Older smileys are in the text font too (in black and white): drawn in the emoji family and
    // without selectors, every emoji is one glyph of the emoji font, keycaps and joined ones too.
    for (const QString& emoji : {QStringLiteral("😀"), QStringLiteral("❤️"), QStringLiteral("#️⃣"),
                                 QStringLiteral("🏳️‍🌈"), QStringLiteral("👍🏽"), QStringLiteral("🇷🇺")}) {
        QTextLayout layout(EmojiFont::shown(emoji), QFont(EmojiFont::family()));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1) << emoji.toStdString();
        EXPECT_EQ(runs.first().rawFont().familyName(), EmojiFont::family()) << emoji.toStdString();
        EXPECT_EQ(runs.first().glyphIndexes().size(), 1) << emoji.toStdString();
    }
    EXPECT_EQ(EmojiFont::shown(QStringLiteral("❤️")), QStringLiteral("❤"));

    EmojiPickerModel model;
    const QVariantList categories = model.categories();
    ASSERT_EQ(categories.size(), 9);
    EXPECT_EQ(categories.first().toMap().value(QStringLiteral("key")).toString(), QStringLiteral("smileys"));
    EXPECT_EQ(categories.last().toMap().value(QStringLiteral("key")).toString(), QStringLiteral("flags"));
    EXPECT_EQ(model.emojiAt(0), QStringLiteral("😀"));
    EXPECT_GT(model.rowCount(), 1800);
    EXPECT_EQ(model.rowCount() % model.columns(), 0);
    model.setQuery(QStringLiteral("большой палец вверх"));
    ASSERT_GT(model.rowCount(), 0);
    EXPECT_EQ(model.emojiAt(0), QStringLiteral("👍"));
    EXPECT_EQ(model.data(model.index(0), EmojiPickerModel::TonesRole).toStringList().size(), 5);
}
