// Device commands of the administration page and the node texts: the messages, when a reset
// changes the local node list and stored configuration, and the length rules of the texts.
#include "config/device_actions.h"
#include "config/node_text.h"
#include "config/save_error.h"
#include "config_fixture.h"
#include "core/proto/message_builders.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/nodes_companion.h"
#include "store/tables/nodes_table.h"

namespace {

TEST(DeviceActionsTest, MessagesOfTheActions) {
    EXPECT_EQ(DeviceActions::message(DeviceAction::reboot, false).reboot_seconds(), 5);
    EXPECT_EQ(DeviceActions::message(DeviceAction::shutdown, false).shutdown_seconds(), 5);
    EXPECT_EQ(DeviceActions::message(DeviceAction::factoryResetConfig, false).factory_reset_config(), 5);
    EXPECT_EQ(DeviceActions::message(DeviceAction::factoryResetDevice, false).factory_reset_device(), 5);
    const durazodaze::AdminMessage keep = DeviceActions::message(DeviceAction::nodeDbReset, true);
    // The presence of the field is the command, and its value is the choice to keep favourites. A
    // false left out of the message would be no command at all, so presence is checked apart from
    // the value.
    ASSERT_TRUE(keep.has_nodedb_reset());
    EXPECT_TRUE(keep.nodedb_reset());
    const durazodaze::AdminMessage drop = DeviceActions::message(DeviceAction::nodeDbReset, false);
    ASSERT_TRUE(drop.has_nodedb_reset());  // false is written too
    EXPECT_FALSE(drop.nodedb_reset());
}

// Runs the commands against a real local database and a scripted radio, and compares the radio's
// answer with what is left of three nodes, one channel and one stored section.
class DeviceResetTest : public NodeDbFixture {
protected:
    // Has to equal the number ScriptedRadio gives as its own by default. The row under this number
    // is the one a reset must keep.
    static constexpr quint32 own = 0x1234;

    void SetUp() override {
        NodeDbFixture::SetUp();
        seed();
    }

    // Puts the starting data back, also between the passes of a loop. Nodes are inserted, so the
    // old rows are removed first; the channel and the section are upserted under one index and one
    // key, so their counts return to 1. The radio's packets and answer stay as they were.
    void seed() {
        awaitResult(db->nodes().remove({}));
        addNode(own, false, true);
        addNode(10, true, true);   // a favourite heard on the radio
        addNode(11, false, true);  // heard on the radio only
        durazodaze::Channel channel = makeChannel(0, durazodaze::Channel_Role_PRIMARY, makeChannelSettings("Main"));
        awaitResult(db->upsertChannel(channel));
        awaitResult(db->configBlobs().upsert(
            ConfigBlobsCompanion::insert(QStringLiteral("config.lora"), "\x2a\x00", QDateTime::currentDateTime())));
    }

    void addNode(qint64 num, bool favourite, bool onRadio) {
        NodesCompanion row;
        row.num = num;
        row.isFavorite = favourite;
        row.onRadio = onRadio;
        awaitResult(db->nodes().insert(row));
    }

    std::optional<Node> node(qint64 num) {
        return awaitResult(db->nodes().selectOne(SqlExpr(QStringLiteral("num = ?"), {num})));
    }
    qsizetype channelCount() { return awaitResult(db->channels().select()).size(); }
    qsizetype blobCount() { return awaitResult(db->configBlobs().all()).size(); }

    QFuture<bool> run(DeviceAction action, bool keepFavourites, int role) {
        return DeviceActions::run(radio.admin(), *db, own, action, keepFavourites, role);
    }

    ScriptedRadio radio;
};

TEST_F(DeviceResetTest, NodeDbResetKeepsFavouritesPerRole) {
    struct Case {
        const char* name;
        bool keepFavourites;
        int role;
        bool favouriteStays;
    };
    // With the flag off, favourites stay for roles 2, 11 and 12 and go for roles 0 and 5. Role 0
    // keeps them once the flag is on.
    const Case cases[] = {
        {"client, not kept", false, 0, false}, {"client, kept", true, 0, true},  {"router", false, 2, true},
        {"router late", false, 11, true},      {"client base", false, 12, true}, {"tracker", false, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed();
        QFuture<bool> done = run(DeviceAction::nodeDbReset, c.keepFavourites, c.role);
        ASSERT_TRUE(finishes(done));
        EXPECT_TRUE(done.result());
        // The role affects only the local clean-up. For a router the message still says false, as
        // asked, while the local favourite stays.
        EXPECT_EQ(radio.messages().last().nodedb_reset(), c.keepFavourites);
        EXPECT_TRUE(node(own).has_value());
        EXPECT_FALSE(node(11).has_value());
        const std::optional<Node> favourite = node(10);
        EXPECT_EQ(favourite.has_value(), c.favouriteStays);
        if (favourite) {
            EXPECT_TRUE(favourite->isFavorite);
        }
        // A node database reset leaves the stored configuration alone.
        EXPECT_EQ(channelCount(), 1);
        EXPECT_EQ(blobCount(), 1);
    }
}

TEST_F(DeviceResetTest, FactoryResetTakenByTheNodeClearsChannelsAndSections) {
    for (const DeviceAction action : {DeviceAction::factoryResetDevice, DeviceAction::factoryResetConfig}) {
        seed();
        // The flag and the role both have values that keep favourites in a node database reset, so
        // the loss of node 10 below shows that a factory reset follows neither.
        QFuture<bool> done = run(action, true, 2);
        ASSERT_TRUE(finishes(done));
        EXPECT_TRUE(done.result());
        EXPECT_EQ(channelCount(), 0);
        EXPECT_EQ(blobCount(), 0);
        EXPECT_FALSE(node(10).has_value());  // factory resets never keep favourites
        EXPECT_TRUE(node(own).has_value());
    }
}

TEST_F(DeviceResetTest, ALinkLostAfterTheRadioTookTheResetCountsAsTaken) {
    // The second argument says that the radio had taken the packet before the link broke. With
    // false in its place the same status is an error and nothing is removed, as
    // AResetThatNeverReachedTheNodeChangesNothingLocally shows.
    radio.result = DeliveryResult(DeliveryStatus::disconnected, true);
    QFuture<bool> done = run(DeviceAction::factoryResetDevice, false, 0);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    EXPECT_EQ(channelCount(), 0);
}

// For a reset, true means that the local data was reset, not that the node confirmed. A timeout
// and a rejection therefore both end in true, while a link lost before sending or a node error
// makes the future fail.
TEST_F(DeviceResetTest, AResetTheNodeDidNotAcknowledgeStillResetsTheLocalDataAndGivesTrue) {
    const std::pair<const char*, DeliveryResult> results[] = {
        {"timeout", DeliveryResult(DeliveryStatus::timeout)},
        {"rejected", DeliveryResult(DeliveryStatus::rejected)},
    };
    for (const auto& [name, result] : results) {
        SCOPED_TRACE(name);
        seed();
        radio.result = result;
        QFuture<bool> done = run(DeviceAction::nodeDbReset, false, 0);
        ASSERT_TRUE(finishes(done));
        EXPECT_TRUE(done.result());
        EXPECT_FALSE(node(10).has_value());
        EXPECT_FALSE(node(11).has_value());
        EXPECT_TRUE(node(own).has_value());
        // The clean-up goes as far as after an acknowledgement: this reset leaves channels and
        // sections, and the factory resets below remove them too.
        EXPECT_EQ(channelCount(), 1);
        EXPECT_EQ(blobCount(), 1);

        for (const DeviceAction action : {DeviceAction::factoryResetConfig, DeviceAction::factoryResetDevice}) {
            seed();
            done = run(action, true, 2);
            ASSERT_TRUE(finishes(done));
            EXPECT_TRUE(done.result());
            EXPECT_FALSE(node(10).has_value());
            EXPECT_EQ(channelCount(), 0);
            EXPECT_EQ(blobCount(), 0);
        }
    }
}

TEST_F(DeviceResetTest, AResetThatNeverReachedTheNodeChangesNothingLocally) {
    struct Case {
        const char* name;
        DeliveryResult result;
        const char* error;
    };
    const Case cases[] = {
        {"link lost before", DeliveryResult(DeliveryStatus::disconnected, false),
         "Связь с нодой пропала — похоже, она перезагружается и применяет настройки. После переподключения "
         "проверьте значения."},
        {"node error", DeliveryResult(DeliveryStatus::failed, false, durazodaze::Routing_Error_NOT_AUTHORIZED),
         "Ошибка ноды: NOT_AUTHORIZED"},
    };
    for (const DeviceAction action : {DeviceAction::nodeDbReset, DeviceAction::factoryResetDevice}) {
        // The data is seeded once, in SetUp, and not between passes. Each failed command must
        // leave it whole, so a row lost in one pass also fails the passes after it.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            radio.result = c.result;
            QString error;
            // finishes() gives false both for a failed future and for one that did not end in
            // time. The text tells them apart, since it stays empty in the second case.
            EXPECT_FALSE(finishes(run(action, false, 0), &error));
            EXPECT_EQ(error, QString::fromUtf8(c.error));
            EXPECT_TRUE(node(10).has_value());
            EXPECT_TRUE(node(11).has_value());
            EXPECT_TRUE(node(11)->onRadio);
            EXPECT_EQ(channelCount(), 1);
            EXPECT_EQ(blobCount(), 1);
        }
    }
    // Without an own number the command fails with a text of its own, whatever answer the radio is
    // still set to give.
    radio.own.reset();
    QString error;
    EXPECT_FALSE(finishes(run(DeviceAction::factoryResetConfig, false, 0), &error));
    EXPECT_EQ(error, QStringLiteral("Нет соединения с нодой"));
    EXPECT_EQ(channelCount(), 1);
}

TEST_F(DeviceResetTest, RebootAndShutdownGiveTheAcknowledgementOnly) {
    // Unlike the resets, these commands change nothing locally, so the result is the
    // acknowledgement itself: a timeout gives false and no exception. A missing connection still
    // makes the future fail.
    for (const DeviceAction action : {DeviceAction::reboot, DeviceAction::shutdown}) {
        radio.result = DeliveryResult(DeliveryStatus::timeout);
        QFuture<bool> done = run(action, false, 0);
        ASSERT_TRUE(finishes(done));
        EXPECT_FALSE(done.result());
        radio.result = DeliveryResult(DeliveryStatus::acked);
        done = run(action, false, 0);
        ASSERT_TRUE(finishes(done));
        EXPECT_TRUE(done.result());
        EXPECT_TRUE(node(11).has_value());
    }
    radio.own.reset();
    QString error;
    EXPECT_FALSE(finishes(run(DeviceAction::reboot, false, 0), &error));
    EXPECT_EQ(error, QStringLiteral("Нет соединения с нодой"));
}

TEST(NodeTextTest, Limits) {
    const NodeText& ringtone = NodeText::ringtone();
    EXPECT_EQ(ringtone.key(), QStringLiteral("ringtone"));
    EXPECT_EQ(ringtone.title(), QStringLiteral("Рингтон"));
    EXPECT_FALSE(ringtone.countsBytes());
    const NodeText& canned = NodeText::cannedMessages();
    EXPECT_EQ(canned.key(), QStringLiteral("cannedMessages"));
    EXPECT_EQ(canned.help(), QStringLiteral("Сообщения разделяются |"));

    struct Case {
        const NodeText* text;
        QString value;
        std::optional<QString> error;
    };
    const QString emoji = QStringLiteral("😀");  // two UTF-16 units, four bytes
    // Each limit is tried at its edge. The ringtone counts UTF-16 units: 228 + 2 = 230 fits and
    // 229 + 2 = 231 does not. The canned messages count UTF-8 bytes: 100 Cyrillic letters take 200
    // and fit, 101 take 202; 196 + 4 = 200 fits and 197 + 4 = 201 does not.
    const Case cases[] = {
        {&ringtone, QString(230, QLatin1Char('a')), std::nullopt},
        {&ringtone, QString(231, QLatin1Char('a')), QStringLiteral("Не длиннее 230 символов")},
        {&ringtone, QString(228, QLatin1Char('a')) + emoji, std::nullopt},
        {&ringtone, QString(229, QLatin1Char('a')) + emoji, QStringLiteral("Не длиннее 230 символов")},
        {&ringtone, QString(230, QChar(0x0416)), std::nullopt},  // Cyrillic counts one unit each
        {&canned, QString(100, QChar(0x0416)), std::nullopt},
        {&canned, QString(101, QChar(0x0416)), QStringLiteral("Не длиннее 200 байт")},
        {&canned, QString(200, QLatin1Char('a')), std::nullopt},
        {&canned, QString(196, QLatin1Char('a')) + emoji, std::nullopt},
        {&canned, QString(197, QLatin1Char('a')) + emoji, QStringLiteral("Не длиннее 200 байт")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(c.text->check(c.value), c.error);
    }
    EXPECT_EQ(canned.lengthOf(QStringLiteral("Ёж")), 4);
    EXPECT_EQ(ringtone.lengthOf(QStringLiteral("Ёж")), 2);
}

TEST(NodeTextTest, DecodeIsLenient) {
    EXPECT_EQ(NodeText::decode(QByteArray("ok|\xd0\x81")), QStringLiteral("ok|Ё"));
    // The literal is split because "b" is a hexadecimal digit and would be read as part of the
    // escape before it. The bad bytes must turn into U+FFFD without taking their neighbours along;
    // how many marks appear is left open.
    const QString broken =
        NodeText::decode(QByteArray("a\xff\xfe"
                                    "b"));
    EXPECT_TRUE(broken.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(broken.endsWith(QLatin1Char('b')));
    EXPECT_TRUE(broken.contains(QChar(0xFFFD)));
}

class NodeTextSaveTest : public NodeDbFixture {
protected:
    std::optional<ConfigBlob> stored(const NodeText& text) { return blob(text.key()); }
    ScriptedRadio radio;
};

TEST_F(NodeTextSaveTest, SavedAndStoredOnlyWhenAcknowledged) {
    const NodeText& canned = NodeText::cannedMessages();
    const QString text = QStringLiteral("Да|Нет|Иду");

    radio.result = DeliveryResult(DeliveryStatus::timeout);
    QFuture<bool> done = canned.save(radio.admin(), *db, text);
    ASSERT_TRUE(finishes(done));
    EXPECT_FALSE(done.result());
    EXPECT_FALSE(stored(canned).has_value());

    radio.result = DeliveryResult(DeliveryStatus::acked);
    done = canned.save(radio.admin(), *db, text);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    ASSERT_TRUE(stored(canned).has_value());
    EXPECT_EQ(stored(canned)->data, text.toUtf8());
    // `sent` was not cleared, so the list holds both attempts: one message for the timeout and one
    // for the success.
    const QList<durazodaze::AdminMessage> sent = radio.messages();
    ASSERT_EQ(sent.size(), 2);  // no request for the text follows
    EXPECT_EQ(QString::fromStdString(sent.last().set_canned_message_module_messages()), text);

    // The second text goes through the same save() and differs in its admin field and its storage
    // key.
    const NodeText& ringtone = NodeText::ringtone();
    done = ringtone.save(radio.admin(), *db, QStringLiteral("d=4:c"));
    ASSERT_TRUE(finishes(done));
    EXPECT_EQ(radio.messages().last().set_ringtone_message(), "d=4:c");
    EXPECT_EQ(stored(ringtone)->data, QByteArray("d=4:c"));
}

TEST_F(NodeTextSaveTest, ATextOverTheLimitIsRefusedBeforeSending) {
    QString error;
    // 101 Cyrillic letters take 202 bytes. A text over the limit makes the future fail; false is
    // the result for a text that was sent and not acknowledged.
    EXPECT_FALSE(finishes(NodeText::cannedMessages().save(radio.admin(), *db, QString(101, QChar(0x0416))), &error));
    EXPECT_EQ(error, QStringLiteral("Не длиннее 200 байт"));
    EXPECT_TRUE(radio.sent.isEmpty());
}

TEST_F(NodeTextSaveTest, FetchAsksForAnAnswer) {
    // The result is a bool about the request and does not hold the text. The packet has to ask for
    // a response, as an acknowledgement alone would not bring the text.
    QFuture<bool> done = NodeText::ringtone().fetch(radio.admin());
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    ASSERT_EQ(radio.sent.size(), 1);
    EXPECT_TRUE(radio.sent.first().decoded().want_response());
    EXPECT_TRUE(radio.messages().first().get_ringtone_request());
    ASSERT_TRUE(finishes(NodeText::cannedMessages().fetch(radio.admin())));
    EXPECT_TRUE(radio.messages().last().get_canned_message_module_messages_request());
}

}  // namespace
