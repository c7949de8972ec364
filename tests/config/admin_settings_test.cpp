// The admin write path: the packet, the delivery outcomes, transactions, and saving a section
// with its blob stored only after the node acknowledged it.
#include "config/firmware_version.h"
#include "config/save_error.h"
#include "config_fixture.h"
#include "core/proto/message_builders.h"
#include "store/tables/config_blobs_companion.h"

#include <QThread>

namespace {

using Admin = durazodaze::AdminMessage;

// Calling mutable_lora() is what selects the lora section, even before a value is set. The region
// is the same in each config made here, so the hop limit alone tells one message from another in
// the tests below.
durazodaze::Config loraConfig(quint32 hopLimit) {
    durazodaze::Config config;
    config.mutable_lora()->set_hop_limit(hopLimit);
    config.mutable_lora()->set_region(durazodaze::Config_LoRaConfig_RegionCode_EU_868);
    return config;
}

// The second argument of send() controls only the request for a reply inside the payload
// (want_response). The packet's own want_ack is a separate flag, asking for confirmation of
// delivery.
TEST(AdminSettingsTest, SendsAReliableAcknowledgedPacketToTheOwnNode) {
    ScriptedRadio radio;
    const Admin message = makeAdminMessage({.rebootSeconds = 5});
    ASSERT_TRUE(finishes(radio.admin().send(message, true)));
    ASSERT_EQ(radio.sent.size(), 1);
    const durazodaze::MeshPacket& packet = radio.sent.first();
    EXPECT_EQ(packet.to(), 0x1234u);
    EXPECT_EQ(packet.id(), 701u);
    EXPECT_TRUE(packet.want_ack());
    EXPECT_EQ(packet.priority(), durazodaze::MeshPacket_Priority_RELIABLE);
    EXPECT_EQ(packet.decoded().portnum(), durazodaze::ADMIN_APP);
    EXPECT_TRUE(packet.decoded().want_response());
    // The payload must be exactly the serialised admin message, so comparing bytes also catches a
    // field that was added or dropped on the way.
    EXPECT_EQ(QByteArray::fromStdString(packet.decoded().payload()), writeToBuffer(message));
    // These check presence, not value: a sender or channel explicitly set to 0 would fail as well.
    EXPECT_FALSE(packet.has_from());
    EXPECT_FALSE(packet.has_channel());

    ASSERT_TRUE(finishes(radio.admin().send(message)));
    EXPECT_FALSE(radio.sent.last().decoded().want_response());
}

// A send can end in three ways: true, false, or a failed future with a text for the user.
// Rejection and timeout are plain false. A disconnect depends on its flag: with true the radio had
// already taken the packet and it counts as delivered, with false the future fails.
TEST(AdminSettingsTest, DeliveryOutcomes) {
    struct Case {
        const char* name;
        DeliveryResult result;
        std::optional<bool> ok;  // none: fails with `error`
        const char* error;
    };
    const Case cases[] = {
        {"acked", DeliveryResult(DeliveryStatus::acked), true, ""},
        {"disconnected after the radio took it", DeliveryResult(DeliveryStatus::disconnected, true), true, ""},
        {"disconnected before", DeliveryResult(DeliveryStatus::disconnected, false), std::nullopt,
         "Связь с нодой пропала — похоже, она перезагружается и применяет настройки. После переподключения "
         "проверьте значения."},
        {"rejected", DeliveryResult(DeliveryStatus::rejected), false, ""},
        {"timeout", DeliveryResult(DeliveryStatus::timeout), false, ""},
        {"failed", DeliveryResult(DeliveryStatus::failed, false, durazodaze::Routing_Error_NO_RESPONSE), std::nullopt,
         "Ошибка ноды: NO_RESPONSE"},
        {"not authorized", DeliveryResult(DeliveryStatus::failed, false, durazodaze::Routing_Error_NOT_AUTHORIZED),
         std::nullopt, "Ошибка ноды: NOT_AUTHORIZED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRadio radio;
        radio.result = c.result;
        QFuture<bool> done = radio.admin().send(makeAdminMessage({.rebootSeconds = 5}));
        QString error;
        const bool finished = finishes(done, &error);
        // This asks whether an outcome is given at all, not whether it is true. The rejected case
        // holds false and still takes this branch, since its future finishes normally.
        if (c.ok) {
            // The assertion has to come before result(), which would throw again the exception of
            // a failed future.
            ASSERT_TRUE(finished);
            EXPECT_EQ(done.result(), *c.ok);
        } else {
            ASSERT_FALSE(finished);
            EXPECT_EQ(error, QString::fromUtf8(c.error));
        }
    }
}

TEST(AdminSettingsTest, NothingIsSentWithoutAReadyRadio) {
    ScriptedRadio radio;
    // Without an own node number there is nobody to address, so send() must fail before it hands a
    // packet to the radio. The empty list at the end proves that order.
    radio.own.reset();
    QString error;
    EXPECT_FALSE(finishes(radio.admin().send(makeAdminMessage({.rebootSeconds = 5})), &error));
    EXPECT_EQ(error, QStringLiteral("Нет соединения с нодой"));
    EXPECT_TRUE(radio.sent.isEmpty());
}

// A transaction wraps its messages in a begin and a commit and waits for each acknowledgement
// before sending the next. Whatever ends it early also keeps the commit from going out.
TEST(AdminSettingsTest, TransactionStopsAtTheFirstUnacknowledgedMessage) {
    const QList<Admin> messages{makeAdminMessage({.setConfig = loraConfig(3)}),
                                makeAdminMessage({.setConfig = loraConfig(4)}),
                                makeAdminMessage({.setConfig = loraConfig(5)})};
    {
        ScriptedRadio radio;
        QFuture<bool> done = radio.admin().transaction(messages);
        ASSERT_TRUE(finishes(done));
        EXPECT_TRUE(done.result());
        const QList<Admin> sent = radio.messages();
        // One begin, three messages and one commit make five. Index 2 is therefore the second
        // message, the one with hop limit 4.
        ASSERT_EQ(sent.size(), 5);
        EXPECT_TRUE(sent.first().begin_edit_settings());
        EXPECT_EQ(sent[2].set_config().lora().hop_limit(), 4u);
        EXPECT_TRUE(sent.last().commit_edit_settings());
    }
    {
        ScriptedRadio radio;
        // The script answers packets in the order they are sent: the begin and the first message
        // are acknowledged, the second message times out.
        radio.script = {DeliveryResult(DeliveryStatus::acked), DeliveryResult(DeliveryStatus::acked),
                        DeliveryResult(DeliveryStatus::timeout)};
        QFuture<bool> done = radio.admin().transaction(messages);
        ASSERT_TRUE(finishes(done));
        EXPECT_FALSE(done.result());
        // Begin and the first two messages; neither the third nor the commit.
        const QList<Admin> sent = radio.messages();
        ASSERT_EQ(sent.size(), 3);
        EXPECT_TRUE(sent[0].begin_edit_settings());
        EXPECT_EQ(sent[2].set_config().lora().hop_limit(), 4u);
    }
    {
        ScriptedRadio radio;
        // Here the begin itself is refused, so none of the settings may follow it.
        radio.script = {DeliveryResult(DeliveryStatus::rejected)};
        QFuture<bool> done = radio.admin().transaction(messages);
        ASSERT_TRUE(finishes(done));
        EXPECT_FALSE(done.result());
        EXPECT_EQ(radio.sent.size(), 1);
    }
    {
        // A failure ends it at once; no commit follows.
        ScriptedRadio radio;
        // The acknowledgement goes to the begin and the error to the first message, hence two
        // packets. Unlike the timeout above, which gives false, a routing error fails the future
        // and keeps its text.
        radio.script = {DeliveryResult(DeliveryStatus::acked),
                        DeliveryResult(DeliveryStatus::failed, false, durazodaze::Routing_Error_NOT_AUTHORIZED)};
        QString error;
        EXPECT_FALSE(finishes(radio.admin().transaction(messages), &error));
        EXPECT_EQ(error, QStringLiteral("Ошибка ноды: NOT_AUTHORIZED"));
        EXPECT_EQ(radio.sent.size(), 2);
    }
}

// The type is read from whichever section is set in the message. With no section set there is no
// type to ask for, and the answer is none rather than a default section.
TEST(AdminSettingsTest, SectionTypes) {
    EXPECT_EQ(configTypeOf(loraConfig(3)), durazodaze::AdminMessage_ConfigType_LORA_CONFIG);
    durazodaze::ModuleConfig pax;
    pax.mutable_paxcounter()->set_enabled(true);
    EXPECT_EQ(moduleTypeOf(pax), durazodaze::AdminMessage_ModuleConfigType_PAXCOUNTER_CONFIG);
    EXPECT_EQ(configTypeOf(durazodaze::Config()), std::nullopt);
    EXPECT_EQ(moduleTypeOf(durazodaze::ModuleConfig()), std::nullopt);
}

// The two numbers are compared against major version 2. A higher major wins whatever the rest says
// (3.0.0 passes for 9, 0) and a lower one loses (1.9.9 fails for 0, 0). An absent patch counts as
// 0, so 2.7 passes for 7, 0. A text whose major part is no number, such as v2.8.0 or an empty one,
// never passes here.
TEST(FirmwareTest, AtLeast) {
    struct Case {
        const char* version;
        int minor;
        int patch;
        bool expected;
    };
    const Case cases[] = {
        {"2.7.18", 7, 18, true}, {"2.7.18.abcdef", 7, 18, true}, {"2.7.17", 7, 18, false},
        {"3.0.0", 9, 0, true},   {"2.8.0-rc1", 8, 0, true},      {"", 0, 0, false},
        {"1.9.9", 0, 0, false},  {"2.6.99", 7, 0, false},        {"2.7", 7, 0, true},
        {"2.x.5", 0, 0, true},   {"2.7.4", 7, 4, true},          {"v2.8.0", 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firmwareAtLeast(QString::fromLatin1(c.version), c.minor, c.patch), c.expected)
            << c.version << " " << c.minor << "." << c.patch;
    }
    // Only the third part counts; a build suffix after it is ignored, and a version without a
    // third part gives 0.
    EXPECT_EQ(firmwarePatch(QStringLiteral("2.7.20.abc")), 20);
    EXPECT_EQ(firmwarePatch(QStringLiteral("2.8")), 0);
}

// The tests look for absent blobs and count rows, so each needs a database that starts without
// stored sections.
class SaveConfigTest : public NodeDbFixture {};

TEST_F(SaveConfigTest, StoresOnlyAfterTheAcknowledgementThenAsksAgain) {
    ScriptedRadio radio;
    const durazodaze::Config config = loraConfig(5);
    QFuture<bool> done = saveConfig(radio.admin(), *db, QStringLiteral("lora"), config);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    // The section name gets a prefix in the table: "config." here, "module." for module sections.
    const std::optional<ConfigBlob> stored = blob(QStringLiteral("config.lora"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data, writeToBuffer(config));
    const QList<Admin> sent = radio.messages();
    // First the section itself, then a request to read it back. The type in that request is
    // derived from the config, and it has to ask for a response because the answer is its whole
    // purpose.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(bytesOf(sent[0].set_config()), bytesOf(config));
    EXPECT_EQ(sent[1].get_config_request(), durazodaze::AdminMessage_ConfigType_LORA_CONFIG);
    EXPECT_TRUE(radio.sent[1].decoded().want_response());
}

TEST_F(SaveConfigTest, NothingIsStoredWithoutTheAcknowledgement) {
    for (const DeliveryStatus status : {DeliveryStatus::rejected, DeliveryStatus::timeout}) {
        ScriptedRadio radio;
        radio.result = DeliveryResult(status);
        QFuture<bool> done = saveConfig(radio.admin(), *db, QStringLiteral("lora"), loraConfig(5));
        ASSERT_TRUE(finishes(done));
        EXPECT_FALSE(done.result());
        // The set went out, but without an acknowledgement neither the store write nor the refresh
        // follows.
        EXPECT_EQ(radio.sent.size(), 1);
    }
    // This case stays outside the loop because a routing error fails the future instead of
    // finishing it with false.
    ScriptedRadio failing;
    failing.result = DeliveryResult(DeliveryStatus::failed, false, durazodaze::Routing_Error_NO_RESPONSE);
    EXPECT_FALSE(finishes(saveConfig(failing.admin(), *db, QStringLiteral("lora"), loraConfig(5))));
    // All three attempts used the same database, so this one check covers each of them.
    EXPECT_FALSE(blob(QStringLiteral("config.lora")));
}

TEST_F(SaveConfigTest, ARadioThatRebootsCountsAsSavedAndItsRefreshFailureIsIgnored) {
    ScriptedRadio radio;
    radio.script = {DeliveryResult(DeliveryStatus::disconnected, true)};
    // The lambdas below hold this flag by reference, so it is declared before the AdminSettings
    // that keeps them.
    bool ready = true;
    // The link is gone once the set has gone out: the refresh never finds it, however quickly the
    // store write finishes.
    AdminSettings admin(
        [&radio, &ready](const durazodaze::MeshPacket& p) {
            // The packet is recorded before the flag drops. The set therefore counts as sent,
            // while the next question for the own node number finds none.
            QFuture<DeliveryResult> sent = radio.send(p);
            ready = false;
            return sent;
        },
        [&ready, &radio]() -> std::optional<quint32> {
            if (!ready) return std::nullopt;
            return radio.own;
        },
        [&radio] { return ++radio.lastId; });
    // The save has to go through the local admin; radio.admin() would not see the link drop.
    QFuture<bool> done = saveConfig(admin, *db, QStringLiteral("lora"), loraConfig(6));
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    EXPECT_TRUE(blob(QStringLiteral("config.lora")));
    // Only the set is here: the refresh failed before reaching the radio, and that failure did not
    // change the result of the save.
    EXPECT_EQ(radio.sent.size(), 1);
}

TEST_F(SaveConfigTest, ModuleSectionsAndOverwrites) {
    ScriptedRadio radio;
    durazodaze::ModuleConfig pax;
    pax.mutable_paxcounter()->set_enabled(true);
    ASSERT_TRUE(finishes(saveModuleConfig(radio.admin(), *db, QStringLiteral("paxcounter"), pax)));
    const std::optional<ConfigBlob> first = blob(QStringLiteral("module.paxcounter"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, writeToBuffer(pax));
    const QList<Admin> sent = radio.messages();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].get_module_config_request(), durazodaze::AdminMessage_ModuleConfigType_PAXCOUNTER_CONFIG);

    QThread::msleep(5);  // lets the clock move on; the later time is all that is checked
    pax.mutable_paxcounter()->set_enabled(false);
    ASSERT_TRUE(finishes(saveModuleConfig(radio.admin(), *db, QStringLiteral("paxcounter"), pax)));
    const QList<ConfigBlob> rows = awaitResult(db->configBlobs().all());
    // The second save replaces the row of the first, so the section name works as a key.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().data, writeToBuffer(pax));
    EXPECT_GE(rows.first().updated, first->updated);
}

// The order is set, store, refresh. With the table gone the node still acknowledges the set, but
// the write fails, and that error ends the save before the refresh.
TEST_F(SaveConfigTest, AFailingStoreFailsTheSaveAndSendsNoRefresh) {
    ScriptedRadio radio;
    // Waiting here makes sure the table is gone before the save begins.
    awaitResult(db->run([](SqlConnection& c) { c.exec(QStringLiteral("DROP TABLE config_blobs")); }));
    QString error;
    EXPECT_FALSE(finishes(saveConfig(radio.admin(), *db, QStringLiteral("lora"), loraConfig(5)), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(radio.sent.size(), 1);
}

TEST_F(SaveConfigTest, StoreConfigKeepsThePrivateKeyOutOfTheFile) {
    durazodaze::Config config;
    // The two keys use different bytes, so the search for this one in the raw data cannot match
    // the public key.
    const QByteArray key(32, '\x11');
    config.mutable_security()->set_private_key(key.toStdString());
    config.mutable_security()->set_public_key(std::string(32, '\x22'));
    ASSERT_TRUE(finishes(storeConfig(*db, QStringLiteral("security"), config)));
    // Read back whole through the table ...
    const std::optional<ConfigBlob> stored = blob(QStringLiteral("config.security"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data, writeToBuffer(config));
    // ... while the file itself never holds the key.
    const QByteArray raw = awaitResult(db->run([](SqlConnection& c) {
        return c.query(QStringLiteral("SELECT data FROM config_blobs")).first().value(u"data").toByteArray();
    }));
    EXPECT_FALSE(raw.contains(key));
}

}  // namespace
