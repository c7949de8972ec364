// The chat screens under X with the kit and nothing above it, linked to the fake radio: typing and
// sending in the composer, the delivery mark, texts arriving in the open chat and in the chat
// list, the narrow and wide layouts of a direct chat, and message bodies shown as text; the
// message list opening at the first unread message, its "Вниз" button, quote jumps, paging and
// drags on bubbles; the keyboard's way into a conversation and back, where the keys go after the
// composer changed its field itself, and a megabyte pasted into the composer. Where a screen asks
// to go is read from the recorded navigation; the chat pages are then stacked as the router
// stacks them.
#include "app/provider_container.h"
#include "chat/chat_channels_model.h"
#include "chat/chat_feed_model.h"
#include "chat/chat_providers.h"
#include "chat/chat_settings.h"
#include "chat/glyph_zip.h"
#include "chat/read_marker.h"
#include "chat/ui/chat_ui.h"
#include "chat/ui/composer_controller.h"
#include "chat/ui/emoji_font.h"
#include "chat/ui/emoji_picker_model.h"
#include "chat/ui/feed_scroll.h"
#include "chat_screen_rig.h"
#include "core/async/future_outcome.h"
#include "core/radio/radio_session.h"
#include "fake_clock.h"
#include "fake_pictures/fake_picture_server.h"
#include "fake_radio/fake_radio.h"
#include "kit/theme.h"
#include "mesh/message_bytes.h"
#include "mesh/node_actions.h"
#include "settings/appearance.h"
#include "store/app_database.h"
#include "store/sql/sql_connection.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/messages_table.h"
#include "support/chat_items.h"
#include "support/quick_items.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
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

// Opens the primary channel's conversation and waits until its composer can send: its field and
// its controller. False when they do not come.
bool openPrimaryComposer(ChatScreenRig& rig, QQuickItem*& field, ComposerController*& composer) {
    if (!rig.go(QStringLiteral("/chat/longfast"))) return false;
    return waitFor([&] {
        field = shown(rig.page(), QStringLiteral("composerField")).value(0);
        for (ComposerController* each : rig.page()->findChildren<ComposerController*>())
            if (each->chatId() == QStringLiteral("longfast")) composer = each;
        return field && field->isEnabled() && composer && composer->canSend();
    });
}

}  // namespace

TEST(ChatScreens, SendReceiveAndLayouts) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";

    useTemporaryHome();

    ChatScreenRig rig;
    FakeRadio& radio = rig.radio;
    radio.channels[1].set_role(durazodaze::Channel_Role_SECONDARY);
    radio.channels[1].mutable_settings()->set_name("Маяк");
    radio.channels[1].mutable_settings()->set_psk(std::string(16, '\1'));
    radio.ackMode = FakeRadio::AckMode::held;
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    QQuickWindow& window = rig.window();
    ProviderContainer& providers = rig.providers();
    const quint32 peer = radio.nodes.at(1).num();

    // --- The primary channel: type, Shift+Enter, Enter. ---
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/longfast")));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* page = rig.page();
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
        question = rig.page()->findChild<QObject*>(QStringLiteral("pingDialog"));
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
    QQuickItem* page = rig.page();
    QQuickItem* sent = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sent = bubbleText(page, QStringLiteral("строка\nвторая"))) != nullptr; }));
    auto ackOfSent = [&] {
        // The mark sits in the same bubble as the text.
        QQuickItem* bubble = sent->parentItem()->parentItem();
        const auto footers = shown(bubble, QStringLiteral("bubbleFooter"));
        return footers.isEmpty() ? QStringLiteral("no footer") : footers.first()->property("ack").toString();
    };
    EXPECT_TRUE(waitFor([&] { return ackOfSent() == QLatin1String("clock"); })) << ackOfSent().toStdString();
    radio.releaseHeldAcks();
    EXPECT_TRUE(waitFor([&] { return ackOfSent() == QLatin1String("verifiedSeal"); }))
        << "the acknowledgement did not reach the bubble: " << ackOfSent().toStdString();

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

    // While ignored nodes' messages are shown, theirs are folded; a tap opens the one tapped.
    await(providers.appDatabaseProvider().setSetting(QStringLiteral("messages.showIgnored"), QStringLiteral("true")));
    ASSERT_TRUE(waitFor([&] { return chatSettings->showIgnoredMessages(); }));
    ASSERT_TRUE(await(providers.nodeActionsProvider()->setIgnored(peer, true, false)));
    QList<QQuickItem*> folds;
    ASSERT_TRUE(waitFor([&] {
        folds = shown(page, QStringLiteral("hiddenBody"));
        return !folds.isEmpty() && bubbleText(page, QStringLiteral("проверка фильтра")) == nullptr;
    })) << "the ignored node's texts are not folded";
    const int folded = int(folds.size());
    clickItem(window, folds.last());
    EXPECT_TRUE(waitFor([&] { return shown(page, QStringLiteral("hiddenBody")).size() == folded - 1; }))
        << "the tap did not open the folded message";
    ASSERT_TRUE(await(providers.nodeActionsProvider()->setIgnored(peer, false, false)));
    EXPECT_TRUE(waitFor([&] {
        return shown(page, QStringLiteral("hiddenBody")).isEmpty() &&
               bubbleText(page, QStringLiteral("проверка фильтра")) != nullptr;
    })) << "no longer ignored, the texts show again";
    await(providers.appDatabaseProvider().setSetting(QStringLiteral("messages.showIgnored"), QStringLiteral("false")));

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
            if (!waitFor([&] { return (menu = openedPopup(rig.page(), QStringLiteral("messageMenu"))) != nullptr; }))
                return nullptr;
            QQuickItem* more =
                shown(menu->property("contentItem").value<QQuickItem*>(), QStringLiteral("moreEmoji")).value(0);
            if (!more) return nullptr;
            clickItem(window, more);
            QObject* picker = nullptr;
            waitFor([&] { return (picker = openedPopup(rig.page(), QStringLiteral("emojiPicker"))) != nullptr; });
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
        // The glide lasts 300 ms of animation time, which a loaded machine can stretch.
        EXPECT_TRUE(waitFor([&] { return !picker->property("jumping").toBool(); }));
        EXPECT_EQ(model->property("category").toInt(), 3) << "the jump keeps the category it asked for";
        grid->setProperty("contentY", grid->property("originY"));
        EXPECT_EQ(model->property("category").toInt(), 0);
        QTest::keyClick(&window, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !picker->property("visible").toBool(); }));
        // The frames after the close: a reaction it sent would have gone out before them.
        ASSERT_TRUE(waitForFrames(window));
        EXPECT_TRUE(reactions().isEmpty()) << "a dismissed picker sends nothing";

        picker = openPicker();
        ASSERT_NE(picker, nullptr);
        sheet = picker->property("contentItem").value<QQuickItem*>();
        clickItem(window, shown(sheet, QStringLiteral("emojiSearchButton")).value(0));
        QQuickItem* search = shown(sheet, QStringLiteral("emojiSearchField")).value(0);
        ASSERT_NE(search, nullptr);
        ASSERT_TRUE(waitFor([&] { return search->hasActiveFocus(); }));
        typeText(window, QStringLiteral("огонь"));
        ASSERT_TRUE(waitFor([&] { return search->property("text").toString() == QStringLiteral("огонь"); }))
            << search->property("text").toString().toStdString();
        QTest::keyClick(&window, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return reactions() == QStringList{QStringLiteral("🔥")}; }))
            << reactions().join(' ').toStdString();
        EXPECT_TRUE(waitFor([&] { return !picker->property("visible").toBool(); }));
        field->forceActiveFocus();
    }

    // A text naming the own short name is drawn in the mention colour, which follows its setting.
    // (The shell hands the setting's colour to the theme: its tests check that part.)
    {
        Theme& theme = rig.screen().kit().theme();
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
        theme.setMentionSeed(pink);
        ASSERT_NE(theme.mentionBubble(), theme.surfaceContainerHigh());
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
        // The clear button empties the field and goes; two blanks are too short a query, and they
        // can be cleared as any text can.
        QQuickItem* field = findItem(search, QStringLiteral("searchField"));
        ASSERT_NE(field, nullptr);
        const auto clearButton = [&] { return shown(search, QStringLiteral("clearSearch")).value(0); };
        ASSERT_NE(clearButton(), nullptr) << "a query that found nothing offers no clear button";
        EXPECT_EQ(clearButton()->property("hint").toString(), QStringLiteral("Очистить"));
        clickItem(window, clearButton());
        EXPECT_TRUE(waitFor([&] { return field->property("text").toString().isEmpty(); }));
        EXPECT_TRUE(waitFor([&] { return clearButton() == nullptr; })) << "the clear button stays on an empty field";
        typeText(window, QStringLiteral("  "));
        EXPECT_TRUE(waitFor([&] { return message() == QStringLiteral("Введите хотя бы 2 символа"); }));
        EXPECT_TRUE(waitFor([&] { return clearButton() != nullptr; })) << "two blanks offer no clear button";
        clickItem(window, clearButton());
        EXPECT_TRUE(waitFor([&] { return field->property("text").toString().isEmpty(); }));
        QMetaObject::invokeMethod(search, "close");
        EXPECT_TRUE(waitFor([&] { return !search->isVisible(); }));
        field->forceActiveFocus();
    }

    radio.pushText(peer, QStringLiteral("в другом канале"), FakeRadio::broadcast, 1);
    ChatChannelsModel* channels = providers.chatProviders().channels();
    auto channelBadge = [&]() -> QString {
        for (QQuickItem* row : shown(rig.page(), QStringLiteral("channelRow")))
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
    const durazodaze::MeshPacket hello = radio.pushText(peer, QStringLiteral("привет лично"), radio.ownNodeNum(), 0);
    const QString address = QStringLiteral("/chat/dm%3A") + QString::number(peer);
    ASSERT_TRUE(waitFor([&] { return providers.chatProviders().conversations()->count() > 0; }));
    window.resize(420, 860);
    ASSERT_TRUE(waitFor([&] { return rig.page()->width() == 420; }));
    ASSERT_TRUE(rig.go(address));
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* now = rig.page();
        return now && !shown(now, QStringLiteral("chatFeed")).isEmpty() &&
               shown(now, QStringLiteral("directRow")).isEmpty();
    })) << "narrow: only the conversation";
    EXPECT_FALSE(shown(rig.page(), QStringLiteral("backButton")).isEmpty()) << "with a back button";

    window.resize(1280, 720);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* now = rig.page();
        if (!now || shown(now, QStringLiteral("chatFeed")).isEmpty()) return false;
        for (QQuickItem* row : shown(now, QStringLiteral("directRow")))
            if (row->property("selected").toBool()) return true;
        return false;
    })) << "wide: list and conversation, the row highlighted";
    EXPECT_TRUE(shown(shown(rig.page(), QStringLiteral("chatFeed")).first(), QStringLiteral("backButton")).isEmpty());

    // --- A reaction from the mesh reaches the bubble on screen that it answers. ---
    QQuickItem* helloText = nullptr;
    ASSERT_TRUE(waitFor([&] { return (helloText = bubbleText(rig.page(), QStringLiteral("привет лично"))); }));
    QPointer<QQuickItem> helloBubble = bubbleOf(helloText);
    ASSERT_FALSE(helloBubble.isNull());
    EXPECT_TRUE(shown(helloBubble, QStringLiteral("reactionChip")).isEmpty());
    {
        QQuickItem* footer = shown(helloBubble, QStringLiteral("bubbleFooter")).value(0);
        ASSERT_NE(footer, nullptr);
        const double line = footer->mapToScene(QPointF(0, footer->property("topPadding").toDouble())).y();
        EXPECT_EQ(line - helloText->mapToScene(QPointF(0, helloText->height())).y(), 4)
            << "the footer's line stands 4 px below the text";
    }
    durazodaze::FromRadio reaction;
    durazodaze::MeshPacket* packet = reaction.mutable_packet();
    packet->set_from(peer);
    packet->set_to(radio.ownNodeNum());
    packet->set_id(hello.id() + 77);
    packet->set_rx_time(hello.rx_time() + 30);
    packet->mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
    packet->mutable_decoded()->set_payload(std::string("👍"));
    packet->mutable_decoded()->set_reply_id(hello.id());
    packet->mutable_decoded()->set_emoji(1);
    radio.sendTogether({reaction});
    EXPECT_TRUE(waitFor([&] {
        return !helloBubble.isNull() && !shown(helloBubble, QStringLiteral("reactionChip")).isEmpty();
    })) << "the reaction did not reach the bubble";
    EXPECT_FALSE(helloBubble.isNull()) << "the bubble was made anew instead of told";
    // The chip row stands 4 px below the text, and the footer's line 4 px below the chips, as it
    // stands 4 px below the text of a bubble without reactions.
    {
        const auto box = [](QQuickItem* item) {
            return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        const auto gaps = [&] {
            QQuickItem* chip = helloBubble ? shown(helloBubble, QStringLiteral("reactionChip")).value(0) : nullptr;
            QQuickItem* footer = helloBubble ? shown(helloBubble, QStringLiteral("bubbleFooter")).value(0) : nullptr;
            QQuickItem* text = bubbleText(rig.page(), QStringLiteral("привет лично"));
            if (!chip || !footer || !text) return std::pair<double, double>(-1, -1);
            const double line = box(footer).top() + footer->property("topPadding").toDouble();
            return std::pair<double, double>(box(chip).top() - box(text).bottom(), line - box(chip).bottom());
        };
        EXPECT_TRUE(waitFor([&] { return gaps() == std::pair<double, double>(4, 4); }))
            << "text to chips " << gaps().first << " px, chips to the footer " << gaps().second << " px";
    }

    // Rows released and given other messages while texts arrive and the window narrows and widens,
    // then every row going with the conversation: none of them warns (of a binding loop, or of a
    // list it no longer has). A window made narrow or wide lays the conversation out anew.
    QPointer<QQuickItem> list;
    for (int i = 0; i < 30; ++i)
        radio.pushText(peer, QStringLiteral("волна ").repeated(1 + i % 9) + QString::number(i), radio.ownNodeNum(), 0);
    for (const QSize size : {QSize(420, 860), QSize(1280, 720), QSize(600, 500), QSize(1280, 720)}) {
        window.resize(size);
        ASSERT_TRUE(waitFor([&] {
            list = rig.page() && rig.page()->width() == size.width()
                       ? shown(rig.page(), QStringLiteral("messageList")).value(0)
                       : nullptr;
            return !list.isNull();
        }));
        list->setProperty("contentY", list->property("topY"));
        list->setProperty("contentY", list->property("bottomY"));
    }
    ChatFeedModel* direct = providers.chatProviders().feed(QStringLiteral("dm:") + QString::number(peer));
    // (They all carry the same time: the last of them is anywhere among the newest.)
    ASSERT_TRUE(waitFor([&] {
        for (int row = 0; row < direct->count(); ++row)
            if (direct->index(row, 0).data(ChatFeedModel::BodyRole).toString() ==
                QStringLiteral("волна волна волна 29"))
                return true;
        return false;
    }));
    ASSERT_TRUE(rig.go(QStringLiteral("/chat")));
    ASSERT_TRUE(waitFor([&] { return list.isNull(); })) << "the conversation stayed";
    EXPECT_EQ(ChatScreenRig::qmlWarnings(), "");
}

namespace {

// The delegate of a row of the message list; null while it is not built.
QQuickItem* rowItem(QQuickItem* list, int row) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
    return item;
}

double num(QObject* object, const char* name) { return object->property(name).toDouble(); }

// Where an item lies in the list's own coordinates.
QRectF inList(QQuickItem* list, QQuickItem* item) {
    return item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
}

}  // namespace

TEST(ChatScreens, MessageListOpensAtTheFirstUnreadScrollsJumpsAndLoads) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";

    useTemporaryHome();

    FakeClock clock;
    ChatScreenRig rig;
    rig.setup.delay = clock.delay();
    FakeRadio& radio = rig.radio;
    radio.channels[1].set_role(durazodaze::Channel_Role_SECONDARY);
    radio.channels[1].mutable_settings()->set_name("Маяк");
    radio.channels[1].mutable_settings()->set_psk(std::string(16, '\1'));
    // Ready once the radio's own node database has replaced database 0.
    ASSERT_TRUE(rig.start(QSize(1280, 600)));
    QQuickWindow& window = rig.window();
    ProviderContainer& providers = rig.providers();
    const quint32 peer = radio.nodes.at(1).num();
    AppDatabase& db = providers.databaseProvider();

    // 40 messages in "Маяк", one a minute; the newest three are unread and long, the newest
    // answers the sixth.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3 * 3600);
    const auto add = [&](const QString& key, int channel, int i, const QString& body, std::optional<qint64> replyId) {
        MessagesCompanion row = MessagesCompanion::insert(1000 + i + channel * 10000, peer, FakeRadio::broadcast, body,
                                                          start.addSecs(60 * i));
        row.channel = qint64(channel);
        row.channelKey = key;
        row.heardOnRadio = true;
        // Some older ones are own: rows of both colours pass through the list.
        if (channel == 1 && i < 30 && i % 5 == 0) {
            row.isOutgoing = true;
            row.heardOnRadio = false;
        }
        if (replyId) row.replyId = *replyId;
        return db.messages().insert(row);
    };
    const QString key = QStringLiteral("маяк");
    const QString tall = QStringLiteral("строка\n").repeated(9) + QStringLiteral("конец");
    for (int i = 0; i < 40; ++i) {
        const QString body = i >= 37 ? tall : QStringLiteral("сообщение %1\nвторая строка\nтретья").arg(i);
        await(add(key, 1, i, body, i == 39 ? std::optional<qint64>(1000 + 5 + 10000) : std::nullopt));
    }
    await(providers.appDatabaseProvider().setSetting(AppSettingKeys::channelRead(key),
                                                     readMarkText(start.addSecs(60 * 36))));

    ASSERT_TRUE(rig.go(QStringLiteral("/chat/%D0%BC%D0%B0%D1%8F%D0%BA")));
    QQuickItem* list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* page = rig.page();
        list = page ? shown(page, QStringLiteral("messageList")).value(0) : nullptr;
        return list && list->property("reporting").toBool() && list->property("count").toInt() == 40;
    })) << "the list did not open: "
        << (list ? list->property("count").toInt() : -1) << " rows, "
        << (list && list->property("reporting").toBool() ? "reporting" : "not reporting") << ", feed "
        << providers.chatProviders().feed(key)->count() << ", stored "
        << await(providers.databaseProvider().run([](SqlConnection& c) {
               return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM messages")).toLongLong();
           }))
        << ", same database " << (&db == &providers.databaseProvider());

    // --- Opening: the oldest unread message near the top, the divider above it. ---
    EXPECT_EQ(list->property("dividerRow").toInt(), 2);
    QQuickItem* oldestUnread = rowItem(list, 2);
    ASSERT_NE(oldestUnread, nullptr);
    const auto dividers = shown(oldestUnread, QStringLiteral("unreadDivider"));
    ASSERT_EQ(dividers.size(), 1);
    const QRectF divider = inList(list, dividers.first());
    EXPECT_GE(divider.top(), 0);
    EXPECT_LT(divider.top(), 0.2 * list->height()) << "the oldest unread message is not near the top";
    EXPECT_LT(divider.bottom(), inList(list, shown(oldestUnread, QStringLiteral("bubble")).first()).top());
    EXPECT_EQ(shown(list, QStringLiteral("unreadDivider")).size(), 1);

    // Rows that leave are given other messages: each shows its own message's colour at once,
    // not a fade from the one it showed before.
    const auto coloursHold = [&] {
        int own = 0;
        for (int r = 0; r < list->property("count").toInt(); ++r) {
            QQuickItem* item = rowItem(list, r);
            if (!item) continue;
            const QString role = item->property("facts").toMap().value(QStringLiteral("colour")).toString();
            QVariant wanted;
            QMetaObject::invokeMethod(item, "fill", Q_RETURN_ARG(QVariant, wanted), Q_ARG(QVariant, role));
            const QColor drawn = shown(item, QStringLiteral("bubble")).value(0)->property("color").value<QColor>();
            EXPECT_EQ(drawn, wanted.value<QColor>()) << "row " << r << " " << role.toStdString();
            own += item->property("outgoing").toBool();
        }
        return own;
    };
    int ownSeen = 0;
    for (const int target : {19, 35, 12, 30, 2}) {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, target), Q_ARG(int, 1 /* Beginning */));
        QMetaObject::invokeMethod(list, "forceLayout");
        ownSeen += coloursHold();
    }
    EXPECT_GT(ownSeen, 0) << "no own message came into view";
    ASSERT_TRUE(list->property("count").toInt() == 40);
    QMetaObject::invokeMethod(list, "scrollToItem", Q_ARG(QVariant, 2), Q_ARG(QVariant, 0.9), Q_ARG(QVariant, 0));

    // --- The "Вниз" button: shown from 150 px above the newest end. ---
    const auto scrollTo = [&](double fromNewest) {
        // Positions of rows not built yet are estimates: set and lay out until the distance holds.
        for (int pass = 0; pass < 10 && std::abs(num(list, "newestOffset") - fromNewest) > 0.01; ++pass) {
            list->setProperty("contentY", num(list, "bottomY") - fromNewest);
            QMetaObject::invokeMethod(list, "forceLayout");
        }
        ASSERT_NEAR(num(list, "newestOffset"), fromNewest, 0.01);
    };
    // The button is tagged with its chat: "feedDown:" and the chat id.
    const auto downShown = [&] { return !shown(list, QStringLiteral("feedDown:маяк")).isEmpty(); };
    scrollTo(149);
    EXPECT_FALSE(downShown()) << "149 px";
    scrollTo(150);
    EXPECT_TRUE(downShown()) << "150 px";

    // Beyond three viewports the list jumps to the newest end; within, it animates there.
    QObject* animation = list->findChild<QObject*>(QStringLiteral("scrollAnimation"));
    ASSERT_NE(animation, nullptr);
    scrollTo(3 * list->height() + 20);
    ASSERT_GT(num(list, "newestOffset"), 3 * list->height()) << "too few messages for a jump";
    QMetaObject::invokeMethod(list, "toBottom");
    EXPECT_FALSE(animation->property("running").toBool());
    EXPECT_LT(num(list, "newestOffset"), 1);
    scrollTo(400);
    QMetaObject::invokeMethod(list, "toBottom");
    EXPECT_TRUE(animation->property("running").toBool());
    EXPECT_GT(num(list, "newestOffset"), 1);
    EXPECT_TRUE(waitFor([&] { return !animation->property("running").toBool(); }));
    EXPECT_LT(num(list, "newestOffset"), 1);
    EXPECT_FALSE(downShown());
    // Both marked everything read.
    EXPECT_TRUE(waitFor([&] { return providers.chatProviders().unreadCount(key) == 0; }));

    // --- A quote tap: the answered message is scrolled to and highlighted for 1.2 s. ---
    const qint64 answered = 1000 + 5 + 10000;
    QQuickItem* newest = rowItem(list, 0);
    ASSERT_NE(newest, nullptr);
    QQuickItem* quote = shown(newest, QStringLiteral("bubbleQuote")).value(0);
    ASSERT_NE(quote, nullptr) << "the reply shows no quote";
    const QPoint quoteAt = quote->mapToScene(QPointF(quote->width() / 2, quote->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, quoteAt);
    ASSERT_TRUE(waitFor([&] { return qint64(num(list, "highlightedPacket")) == answered; })) << "no jump";
    QQuickItem* target = rowItem(list, 34);
    ASSERT_NE(target, nullptr);
    const QRectF targetBox = inList(list, target);
    EXPECT_TRUE(targetBox.bottom() > 0 && targetBox.top() < list->height()) << "the answered message is not in view";
    const QColor tertiary = rig.screen().kit().theme().tertiaryContainer();
    QQuickItem* targetBubble = shown(target, QStringLiteral("bubble")).value(0);
    ASSERT_NE(targetBubble, nullptr);
    EXPECT_TRUE(waitFor([&] { return targetBubble->property("color").value<QColor>() == tertiary; }))
        << "the answered message is not drawn highlighted";
    EXPECT_EQ(clock.pending(), 1u);
    clock.advance(std::chrono::milliseconds(1199));
    EXPECT_EQ(qint64(num(list, "highlightedPacket")), answered);
    // A second jump meanwhile moves the highlight, which lasts 1.2 s from then.
    const qint64 other = 1000 + 20 + 10000;
    QVariant jumped;
    QMetaObject::invokeMethod(list, "jumpTo", Q_RETURN_ARG(QVariant, jumped), Q_ARG(QVariant, double(other)));
    EXPECT_TRUE(jumped.toBool());
    ASSERT_TRUE(waitFor([&] { return qint64(num(list, "highlightedPacket")) == other; }));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(qint64(num(list, "highlightedPacket")), other) << "the first jump's pause cleared the second";
    clock.advance(std::chrono::milliseconds(1198));
    EXPECT_EQ(qint64(num(list, "highlightedPacket")), other);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(num(list, "highlightedPacket"), 0);
    EXPECT_TRUE(waitFor([&] {
        QQuickItem* item = rowItem(list, 19);
        QQuickItem* bubble = item ? shown(item, QStringLiteral("bubble")).value(0) : nullptr;
        return bubble && bubble->property("color").value<QColor>() != tertiary;
    })) << "the highlight did not fade";

    // --- A vertical drag on a bubble scrolls the list and answers nothing. ---
    {
        QQuickItem* bubble = shown(rowItem(list, 20), QStringLiteral("bubble")).value(0);
        ASSERT_NE(bubble, nullptr);
        const double before = num(list, "contentY");
        const QPoint from = bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(&window, from + QPoint(-1, step * 12), 16);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, from + QPoint(-1, 120), 16);
        EXPECT_TRUE(waitFor([&] { return num(list, "contentY") < before - 50; })) << "the list did not scroll";
        EXPECT_TRUE(shown(rig.page(), QStringLiteral("replyBar")).isEmpty()) << "a vertical drag answered";
    }

    // Where "Маяк" was left: the newest message on screen and how far below it the bottom edge lies.
    const auto place = [&]() -> std::pair<int, double> {
        QVariant row;
        QMetaObject::invokeMethod(list, "builtRow", Q_RETURN_ARG(QVariant, row), Q_ARG(QVariant, true));
        QQuickItem* item = rowItem(list, row.toInt());
        return {row.toInt(), item ? num(list, "contentY") + list->height() - (item->y() + item->height()) : -1};
    };
    ASSERT_TRUE(waitFor([&] { return !list->property("moving").toBool(); })) << "the list did not come to rest";
    const auto left = place();
    ASSERT_GT(left.first, 3);

    // --- Paging: 600 messages in the primary channel, unread, so entering loads the most it
    // loads for them (500); near the old end one more page loads, however many scroll steps
    // come before it arrives. ---
    const int total = 600;
    for (int i = 0; i < total; ++i)
        await(add(QStringLiteral("longfast"), 0, i, QStringLiteral("старое %1").arg(i), std::nullopt));
    ChatFeedModel* primary = providers.chatProviders().feed(QStringLiteral("longfast"));
    ASSERT_TRUE(rig.go(QStringLiteral("/chat/longfast")));
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* page = rig.page();
        list = page ? shown(page, QStringLiteral("messageList")).value(0) : nullptr;
        return list && list->property("reporting").toBool() && primary->count() == primary->limit() &&
               list->property("count").toInt() == primary->count();
    })) << "the primary channel did not open: "
        << primary->count() << " of " << primary->limit();
    const int firstLimit = primary->limit();
    ASSERT_LT(firstLimit, total);
    EXPECT_TRUE(list->property("canLoadMore").toBool());
    EXPECT_FALSE(shown(list, QStringLiteral("loadMore")).isEmpty()) << "no load button at the old end";
    QSignalSpy limits(primary, &ChatFeedModel::limitChanged);
    for (int step = 0; step < 5; ++step) list->setProperty("contentY", num(list, "topY") + 300 - step * 10);
    // Every step came before the page: one load.
    EXPECT_EQ(limits.count(), 1) << "one page at a time";
    EXPECT_EQ(primary->limit(), firstLimit + 100);
    ASSERT_TRUE(waitFor([&] { return primary->count() == total; })) << "no older page";

    ASSERT_TRUE(rig.go(QStringLiteral("/chat/%D0%BC%D0%B0%D1%8F%D0%BA")));
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* page = rig.page();
        list = page ? shown(page, QStringLiteral("messageList")).value(0) : nullptr;
        return list && list->property("chatId").toString() == key && list->property("reporting").toBool();
    }));
    EXPECT_EQ(list->property("dividerRow").toInt(), -1) << "everything was read";
    const auto back = place();
    EXPECT_EQ(back.first, left.first) << "the chat did not open where it was left";
    EXPECT_NEAR(back.second, left.second, 1);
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

// The keyboard's way into a conversation and back: Enter on a chat's row opens it with the
// keyboard in its composer; Esc in the empty composer goes back to the list (beside the
// conversation on a wide window: its row; on a narrow one: the list page).
TEST(ChatScreens, EnterOpensAChatInItsComposerAndEscGoesBackToTheList) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();

    ChatScreenRig rig(3);
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    QQuickWindow& window = rig.window();
    RecordingNavigation& navigation = rig.navigation();

    const auto openWithEnter = [&](const char* where) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(rig.go(QStringLiteral("/chat")));
        QQuickItem* row = nullptr;
        ASSERT_TRUE(waitFor([&] {
            QQuickItem* page = navigation.location() == QStringLiteral("/chat") ? rig.page() : nullptr;
            row = page ? shown(page, QStringLiteral("channelRow")).value(0) : nullptr;
            return row != nullptr;
        }));
        ASSERT_TRUE(waitFor([&] { return atRest(row); }));  // the page's entrance
        row->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitFor([&] { return row->hasActiveFocus(); }, 10));
        navigation.clear();
        QTest::keyClick(&window, Qt::Key_Return);
        // The row asks for its chat's screen, in place of the list alone.
        ASSERT_TRUE(waitFor([&] { return !navigation.requests().isEmpty(); }, 10)) << "Enter asked for nothing";
        const RecordingNavigation::Request asked{RecordingNavigation::Step::replace,
                                                 ChatUi::location(row->property("chatId").toString()), 0};
        EXPECT_EQ(navigation.requests(), QList<RecordingNavigation::Request>({asked})) << rig.requestsText();
        ASSERT_EQ(ChatScreenRig::chatAt(asked.address), row->property("chatId").toString())
            << asked.address.toStdString() << " is no chat's address";
        ASSERT_TRUE(rig.follow());
        QQuickItem* field = nullptr;
        EXPECT_TRUE(waitFor(
            [&] {
                field = shown(rig.page(), QStringLiteral("composerField")).value(0);
                return field && field->hasActiveFocus();
            },
            10))
            << "the keyboard is not in the composer; it is on "
            << (window.activeFocusItem() ? window.activeFocusItem()->metaObject()->className() : "nothing");
    };

    // Wide: Esc in the empty composer puts the keyboard back on the open chat's row.
    openWithEnter("wide");
    navigation.clear();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor(
        [&] {
            QQuickItem* focused = window.activeFocusItem();
            return focused && focused->objectName() == QStringLiteral("channelRow") &&
                   focused->property("selected").toBool();
        },
        10))
        << "Esc did not lead to the open chat's row";
    EXPECT_TRUE(navigation.requests().isEmpty())
        << "the conversation stays open beside the list: " << rig.requestsText();

    // A composer with text keeps Esc to itself.
    QQuickItem* field = shown(rig.page(), QStringLiteral("composerField")).value(0);
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    typeText(window, QStringLiteral("черновик"));
    QTest::keyClick(&window, Qt::Key_Escape);
    // The frames after the key: a way back it took would have moved the focus by then.
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_TRUE(field->hasActiveFocus());
    field->setProperty("text", QString());

    // Narrow: Esc in the empty composer goes back to the list page.
    window.resize(420, 860);
    ASSERT_TRUE(waitFor([&] { return rig.page()->width() == 420; }));
    openWithEnter("narrow");
    navigation.clear();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !navigation.requests().isEmpty(); }, 10)) << "Esc left the conversation open";
    const QList<RecordingNavigation::Request> wentBack{{RecordingNavigation::Step::back, {}, 0}};
    EXPECT_EQ(navigation.requests(), wentBack) << rig.requestsText();
}

// The composer puts text into its field itself twice: a picture's address after its upload, and
// the rest of the field once a text went out. The keys typed next land at the end of the text,
// not in front of it.
TEST(ChatScreens, KeysTypedAfterTheComposerChangedTheFieldGoOnAtTheEnd) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    const QString home = useTemporaryHome();

    // The image service: the picture file goes to the picture server, whose address comes back.
    FakePictureServer pictures;
    FakeClock clock;
    ChatScreenRig rig(3);
    rig.setup.delay = clock.delay();
    rig.setup.upload = [&pictures](const QString& path) -> QFuture<QString> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return failedFuture<QString>(std::runtime_error("no picture file"));
        const QString name = QLatin1Char('/') + QFileInfo(path).fileName();
        pictures.put(name, file.readAll());
        return QtFuture::makeReadyFuture(pictures.address(name).toString());
    };
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    QQuickWindow& window = rig.window();

    QQuickItem* field = nullptr;
    ComposerController* composer = nullptr;
    ASSERT_TRUE(openPrimaryComposer(rig, field, composer)) << "no composer in the primary channel";
    field->forceActiveFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    const auto fieldText = [&] { return field->property("text").toString(); };

    // A picture chosen in the file dialog while "смотри" is in the field.
    typeText(window, QStringLiteral("смотри"));
    const QString picture = home + QStringLiteral("/tower.png");
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(FakePictureServer::png(QSize(64, 48)));
    }
    const QString address = pictures.address(QStringLiteral("/tower.png")).toString();
    QMetaObject::invokeMethod(composer, "attachFile", Q_ARG(QString, QUrl::fromLocalFile(picture).toString()));
    ASSERT_TRUE(waitFor([&] { return fieldText() == QStringLiteral("смотри ") + address && !composer->uploading(); }))
        << fieldText().toStdString();
    clock.advance(ComposerController::refocusPause);
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); })) << "the field did not take the keyboard back";
    typeText(window, QStringLiteral(" башня"));
    EXPECT_EQ(fieldText().toStdString(),
              (QStringLiteral("смотри ") + address + QStringLiteral(" башня")).toStdString());

    // A text of two parts; the next one typed in the pause between them, after a line break.
    const QString sent =
        fieldText() + QLatin1Char(' ') + QStringList(15, QStringLiteral("слово")).join(QLatin1Char(' '));
    field->setProperty("text", sent);
    field->setProperty("cursorPosition", int(sent.size()));
    ASSERT_EQ(composer->partCount(), 2);
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return composer->progressText() == QStringLiteral("1/2"); }))
        << composer->progressText().toStdString();
    QTest::keyClick(&window, Qt::Key_Return, Qt::ShiftModifier);
    typeText(window, QStringLiteral("дальше"));
    clock.advance(ComposerController::partPause);
    ASSERT_TRUE(waitFor([&] { return !composer->sending(); }));
    EXPECT_TRUE(waitFor([&] { return textPayloads(rig.radio).size() == 2; })) << "the radio did not get both parts";
    EXPECT_EQ(fieldText().toStdString(), "дальше") << "the sent text is still in the field";
    typeText(window, QStringLiteral("!"));
    EXPECT_EQ(fieldText().toStdString(), "дальше!");
    EXPECT_EQ(composer->text().toStdString(), "дальше!");
}

// A megabyte of text pasted into the composer, as a new user tries it: the counter says it is too
// long, in the error colour, and the send button stays off (Enter sends nothing). With most of it
// deleted again, the counter and the button follow the text that is left, and Enter sends it.
TEST(ChatScreens, AMegabytePastedIsTooLongUntilMostOfItIsDeleted) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_FAIL() << "the chat screens are drawn on an X display: is Xvfb installed? (the GUI test main starts one)";
    useTemporaryHome();

    ChatScreenRig rig(3);
    ASSERT_TRUE(rig.start(QSize(1280, 720)));
    QQuickWindow& window = rig.window();
    QQuickItem* field = nullptr;
    ComposerController* composer = nullptr;
    ASSERT_TRUE(openPrimaryComposer(rig, field, composer)) << "no composer in the primary channel";
    auto* area = qobject_cast<QQuickItem*>(composer->parent());
    ASSERT_NE(area, nullptr);
    QQuickItem* counter = findItem(area, QStringLiteral("counter"));
    QQuickItem* sendButton = findItem(area, QStringLiteral("sendButton"));
    ASSERT_TRUE(counter && sendButton);
    const Theme& theme = rig.screen().kit().theme();
    field->forceActiveFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    const auto length = [&] { return field->property("length").toInt(); };
    // The field draws only the lines of its five in view, not all of the megabyte at each key
    // (what that costs: bench/chat/composer_paste_bench).
    EXPECT_TRUE(field->flags().testFlag(QQuickItem::ItemObservesViewport));

    // 525 288 characters of Cyrillic and Latin words in lines, through the clipboard.
    static const QStringList words = {QStringLiteral("привет"), QStringLiteral("mesh"), QStringLiteral("сигнал"),
                                      QStringLiteral("LoRa"),   QStringLiteral("ёлка"), QStringLiteral("щука,"),
                                      QStringLiteral("42")};
    QString pasted;
    for (int i = 0; pasted.size() < 525288; ++i)
        pasted += words.at(i % words.size()) + (i % 37 == 36 ? QLatin1Char('\n') : QLatin1Char(' '));
    pasted.truncate(525288);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return length() == pasted.size(); })) << length();
    const QString tooLong = QStringLiteral("Слишком длинно: больше 5 сообщений");
    EXPECT_TRUE(waitFor([&] { return counter->isVisible() && counter->property("text").toString() == tooLong; }))
        << counter->property("text").toString().toStdString();
    EXPECT_EQ(counter->property("color").value<QColor>(), theme.error());
    EXPECT_FALSE(sendButton->isEnabled());
    EXPECT_EQ(rig.providers().chatProviders().draft(QStringLiteral("longfast")), pasted);

    // The lines in view are drawn, at the text's end where the paste left the cursor and at its
    // start once the field is scrolled there: the field's view holds pixels of the text's colour.
    QQuickItem* view = field->parentItem();
    while (view && !view->inherits("QQuickFlickable")) view = view->parentItem();
    ASSERT_NE(view, nullptr);
    const auto textDrawn = [&] {
        const QImage shot = window.grabWindow();
        const QRectF box = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        const QColor ink = theme.onSurface();
        int inked = 0;
        for (int y = int(box.top()); y < int(box.bottom()); ++y)
            for (int x = int(box.left()); x < int(box.right()); ++x) {
                const QColor pixel =
                    shot.pixelColor(int(x * shot.devicePixelRatio()), int(y * shot.devicePixelRatio()));
                if (qAbs(pixel.red() - ink.red()) + qAbs(pixel.green() - ink.green()) +
                        qAbs(pixel.blue() - ink.blue()) <
                    60)
                    ++inked;
            }
        return inked > 200;
    };
    EXPECT_TRUE(waitFor(textDrawn)) << "the end of the text is not drawn";
    view->setProperty("contentY", 0);
    EXPECT_TRUE(waitFor(textDrawn)) << "the start of the text is not drawn";
    view->setProperty("contentY", view->property("contentHeight").toDouble() - view->height());

    // A key more, then Enter: nothing goes out, and Enter is no line break either.
    typeText(window, QStringLiteral("!"));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(waitForFrames(window));
    EXPECT_EQ(length(), pasted.size() + 1);
    EXPECT_EQ(counter->property("text").toString(), tooLong);
    EXPECT_FALSE(sendButton->isEnabled());
    EXPECT_TRUE(textPayloads(rig.radio).isEmpty()) << "a text of more than five messages went out";

    // All but its first 90 characters deleted: one message, counted against the limit.
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, 90), Q_ARG(int, length()));
    QTest::keyClick(&window, Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return length() == 90; })) << length();
    const QString outgoing = GlyphZip::apply(pasted.left(90).trimmed(), composer->level());
    const QString counted = QStringLiteral("%1 / 200").arg(messageBytes(outgoing));
    EXPECT_TRUE(waitFor([&] { return counter->property("text").toString() == counted && sendButton->isEnabled(); }))
        << counter->property("text").toString().toStdString();
    EXPECT_EQ(counter->property("color").value<QColor>(), theme.onSurfaceVariant());
    EXPECT_EQ(rig.providers().chatProviders().draft(QStringLiteral("longfast")), pasted.left(90));
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return textPayloads(rig.radio).contains(outgoing); })) << "the text left did not go out";
}
