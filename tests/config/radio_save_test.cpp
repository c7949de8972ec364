// Saving a section through a real radio session to the fake radio over TCP on 127.0.0.1: what
// the radio receives, what it keeps, and when the node database takes the new section.
#include "config/channel_import.h"
#include "config/channel_link.h"
#include "config/lora_section.h"
#include "config/mqtt_section.h"
#include "config/settings_form.h"
#include "config_fixture.h"
#include "core/proto/message_builders.h"
#include "core/proto/message_equality.h"
#include "core/radio/session_fixture.h"
#include "store/tables/channels_table.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/mesh_channel.h"

#include <QTemporaryDir>

namespace {

// Joins a live session with the fake radio, a node database in a temporary directory and a LoRa
// settings form. SetUp leaves radio, database and form in agreement, so each test can make one
// change and see which of the three follow. storedLora and storedBytes keep the starting state for
// comparison.
class RadioSaveTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        Database::Options options = AppDatabase::defaultOptions(dir.filePath(QStringLiteral("node.sqlite")));
        db = std::make_unique<AppDatabase>(std::make_unique<Database>(std::move(options)));
        db->privateKeys().setStore(std::make_shared<MemorySecretStore>());
        connectReady();

        // The section as the radio reported it during the configuration download.
        storedLora = radio.configs[int(durazodaze::AdminMessage_ConfigType_LORA_CONFIG)];
        ASSERT_TRUE(storedLora.has_lora());
        // The reference for "nothing was stored": tests compare the row with these bytes.
        storedBytes = writeToBuffer(storedLora);
        // The row exists before any test saves, so a save that is too early or refused shows up as
        // changed bytes.
        awaitResult(db->configBlobs().upsert(
            ConfigBlobsCompanion::insert(QStringLiteral("config.lora"), storedBytes, QDateTime::currentDateTime())));
        // Drops what connecting has recorded, so the message counts in the tests begin at zero.
        radio.clearRecords();

        form = std::make_unique<SettingsForm>(LoraSection::fields(QStringLiteral("2.7.15"), 0),
                                              LoraSection::read(storedLora.lora()), &LoraSection::adjust,
                                              &LoraSection::check);
    }

    // The form goes before the database that its submit callback writes to.
    void TearDown() override {
        form.reset();
        db.reset();
    }

    // Sends the form through LoraSection::save, as the application's save path does with a
    // section. The callback keeps its own copy of admin, which is local to this function, but
    // reaches db and storedLora through the fixture, so these must live until the save has
    // finished. The second map passed by the form is not needed.
    QFuture<bool> submit() {
        const AdminSettings admin = AdminSettings::forSession(session);
        return form->submit([this, admin](const ValuesMap& values, const ValuesMap&) {
            return LoraSection::save(admin, *db, storedLora.lora(), values);
        });
    }

    // A missing row gives an empty array. That never equals storedBytes, because SetUp made sure
    // the LoRa section is present and a present section takes up at least some bytes.
    QByteArray storedBlob() {
        const std::optional<ConfigBlob> row = awaitResult(db->configBlobs().get(QStringLiteral("config.lora")));
        return row ? row->data : QByteArray();
    }

    // Decodes the admin packets recorded since the last clearRecords, in the order of the records,
    // and skips packets for other ports. The list is built anew on each call, so it can be polled
    // inside waitUntil.
    QList<durazodaze::AdminMessage> adminMessages() const {
        QList<durazodaze::AdminMessage> list;
        for (const durazodaze::MeshPacket& packet : radio.meshPackets()) {
            if (packet.decoded().portnum() == durazodaze::ADMIN_APP)
                list.append(
                    fromBuffer<durazodaze::AdminMessage>(QByteArray::fromStdString(packet.decoded().payload())));
        }
        return list;
    }

    // Declared before db, so it is destroyed after it: the database is gone before the directory
    // with its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    durazodaze::Config storedLora;
    QByteArray storedBytes;
    std::unique_ptr<SettingsForm> form;
};

// Holding back the acknowledgement splits the save into two moments that can be checked apart: the
// radio already has the new value, and the database may not have it yet.
TEST_F(RadioSaveTest, HopLimitReachesTheRadioAndIsStoredAfterTheAcknowledgement) {
    // The new value must differ from the stored one, or the checks for 5 would prove nothing.
    ASSERT_EQ(storedLora.lora().hop_limit(), 3u);
    form->set(QStringLiteral("hopLimit"), 5);
    // Has to be set before submit, or the acknowledgement could go out at once.
    radio.ackMode = FakeRadio::AckMode::held;
    QFuture<bool> done = submit();

    // The radio took the set message and keeps the new value; its acknowledgement is held back.
    ASSERT_TRUE(waitUntil([&] { return radio.heldAcks() == 1; }));
    EXPECT_EQ(radio.configs[5].lora().hop_limit(), 5u);
    EXPECT_TRUE(form->saving());
    // Gives a store that came too early the chance to run, so that the comparison after it would
    // notice.
    drainEvents();
    EXPECT_EQ(storedBlob(), storedBytes);  // nothing stored before the node confirmed

    // Releases the waiting acknowledgement, then returns to normal mode so that later packets,
    // such as the request for the section, are not held.
    radio.releaseHeldAcks();
    radio.ackMode = FakeRadio::AckMode::normal;
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());
    EXPECT_FALSE(form->saving());
    // The form is clean again because the saved values have become its new starting point.
    EXPECT_FALSE(form->dirty());
    EXPECT_EQ(form->submitError(), std::nullopt);

    const durazodaze::Config blob = fromBuffer<durazodaze::Config>(storedBlob());
    EXPECT_EQ(blob.lora().hop_limit(), 5u);
    // Everything else of the section as the radio had it.
    durazodaze::Config expected = storedLora;
    // Only the hop limit is changed in the copy, so equal bytes mean that the save kept every
    // other field.
    expected.mutable_lora()->set_hop_limit(5);
    EXPECT_EQ(storedBlob(), writeToBuffer(expected));

    // The set message, then the request for the section again, which the radio answers.
    ASSERT_TRUE(waitUntil([&] { return adminMessages().size() == 2; }));
    const QList<durazodaze::AdminMessage> sent = adminMessages();
    EXPECT_EQ(sent[0].set_config().lora().hop_limit(), 5u);
    EXPECT_EQ(sent[1].get_config_request(), durazodaze::AdminMessage_ConfigType_LORA_CONFIG);
    // The answer arrives some time after the request, so the received frames are polled. Only a
    // packet on the admin port counts; other traffic does not end the wait.
    ASSERT_TRUE(waitUntil([&] {
        for (const durazodaze::FromRadio& frame : packets) {
            if (frame.has_packet() && frame.packet().decoded().portnum() == durazodaze::ADMIN_APP) return true;
        }
        return false;
    }));
    // The first recorded packet is the set message. It is addressed to the connected node itself
    // and asks for an acknowledgement, which the save depends on.
    const durazodaze::MeshPacket& packet = radio.meshPackets().first();
    EXPECT_EQ(packet.to(), radio.ownNodeNum());
    EXPECT_TRUE(packet.want_ack());
    EXPECT_EQ(packet.priority(), durazodaze::MeshPacket_Priority_RELIABLE);
}

// A save can fail at two stages: the radio does not take the packet into its queue, or it takes it
// and the node then answers with a routing error. Both must leave the form's starting values and
// the stored row as they were.
TEST_F(RadioSaveTest, ARefusalChangesNothingHere) {
    struct Case {
        const char* name;
        int queueResult;
        durazodaze::Routing_Error error;
        const char* text;
    };
    // A nonzero queue result, here 3, ends in the general text. With a queue result of 0 the
    // routing error decides, and its name appears in the text.
    const Case cases[] = {
        {"radio refuses the packet", 3, durazodaze::Routing_Error_NONE, "Нода не подтвердила сохранение"},
        {"node answers with an error", 0, durazodaze::Routing_Error_NOT_AUTHORIZED, "Ошибка ноды: NOT_AUTHORIZED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        radio.queueResult = c.queueResult;
        radio.routingError = c.error;
        // A copy taken before the attempt, to compare with afterwards: a refused save must not
        // turn the edited values into the starting ones.
        const ValuesMap initial = form->initial();
        // In the second round the form still holds 6 from the first, as a refusal keeps the edit.
        // It is still dirty and can be submitted again.
        form->set(QStringLiteral("hopLimit"), 6);
        QFuture<bool> done = submit();
        ASSERT_TRUE(finishes(done));
        EXPECT_FALSE(done.result());
        EXPECT_EQ(form->submitError(), std::optional<QString>(QString::fromUtf8(c.text)));
        EXPECT_EQ(form->initial(), initial);
        EXPECT_TRUE(form->dirty());
        drainEvents();
        EXPECT_EQ(storedBlob(), storedBytes);
        // No request for the section follows a refusal.
        for (const durazodaze::AdminMessage& message : adminMessages()) EXPECT_FALSE(message.has_get_config_request());
        // Without this the next case would also examine the messages of this one.
        radio.clearRecords();
    }
}

TEST_F(RadioSaveTest, WithoutAReadyRadioNothingIsSent) {
    ASSERT_TRUE(waitForFuture(session.disconnectRadio()));
    // Comes after the disconnect, so that packets recorded up to then do not count as sent by the
    // save.
    radio.clearRecords();
    form->set(QStringLiteral("hopLimit"), 4);
    QFuture<bool> done = submit();
    // Without a connection the save still has to finish, with false and an error text, instead of
    // waiting for an acknowledgement that cannot come.
    ASSERT_TRUE(finishes(done));
    EXPECT_FALSE(done.result());
    EXPECT_EQ(form->submitError(), std::optional<QString>(QStringLiteral("Нет соединения с нодой")));
    drainEvents();
    // Looks at all mesh packets and not just the admin ones, so nothing at all may have gone out.
    EXPECT_TRUE(radio.meshPackets().isEmpty());
    EXPECT_EQ(storedBlob(), storedBytes);
}

TEST_F(RadioSaveTest, MqttSectionReachesTheRadioAndIsStored) {
    const int position = int(durazodaze::AdminMessage_ModuleConfigType_MQTT_CONFIG);
    // A copy, because the radio overwrites this slot when it takes the set message. It serves both
    // as the source of the values and as the base of the save.
    const durazodaze::ModuleConfig_MQTTConfig stored = radio.moduleConfigs[position].mqtt();
    // The values are edited directly in the map, so this save runs without a form.
    ValuesMap values = MqttSection::read(stored);
    values.insert(QStringLiteral("enabled"), true);
    values.insert(QStringLiteral("address"), QStringLiteral("broker.example.net"));
    values.insert(QStringLiteral("username"), QStringLiteral("alice"));
    radio.ackMode = FakeRadio::AckMode::held;
    QFuture<bool> done =
        MqttSection::save(AdminSettings::forSession(session), *db, stored, values, QStringLiteral("2.8.0"));
    ASSERT_TRUE(waitUntil([&] { return radio.heldAcks() == 1; }));
    drainEvents();
    // SetUp stored only the LoRa section, so before the acknowledgement there must be no MQTT row
    // at all.
    EXPECT_FALSE(awaitResult(db->configBlobs().get(QStringLiteral("module.mqtt"))).has_value());
    radio.releaseHeldAcks();
    radio.ackMode = FakeRadio::AckMode::normal;
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());

    // Refers to the same slot as stored above, now with the content the radio took over.
    const durazodaze::ModuleConfig& held = radio.moduleConfigs[position];
    EXPECT_TRUE(held.mqtt().enabled());
    EXPECT_EQ(held.mqtt().address(), "broker.example.net");
    EXPECT_EQ(held.mqtt().username(), "alice");
    const std::optional<ConfigBlob> blob = awaitResult(db->configBlobs().get(QStringLiteral("module.mqtt")));
    ASSERT_TRUE(blob);
    // The row and the radio hold the same complete ModuleConfig, byte for byte.
    EXPECT_EQ(blob->data, writeToBuffer(held));
    // The request for the section may be recorded after the save has finished, so its arrival is
    // waited for before index 1 is used.
    ASSERT_TRUE(waitUntil([&] { return adminMessages().size() == 2; }));
    EXPECT_EQ(adminMessages()[1].get_module_config_request(), durazodaze::AdminMessage_ModuleConfigType_MQTT_CONFIG);
}

// A channel link with 2 channels imported into a node with 3 active ones (slots 0, 1 and 3): the
// new channels go to the free slots 2 and 4, and afterwards the radio's slots and the node
// database's channel rows match.
TEST_F(RadioSaveTest, ChannelLinkImportFillsTheFreeSlots) {
    // The radio's channels are changed while no session is open, so the reconnect below starts
    // with them in place.
    ASSERT_TRUE(waitForFuture(session.disconnectRadio()));
    // Leaving slot 2 empty between 1 and 3 makes a gap. An import that only appended after the
    // last active slot would miss it.
    for (const int index : {1, 3}) {
        radio.channels[index] =
            makeChannel(index, durazodaze::Channel_Role_SECONDARY,
                        makeChannelSettings(QStringLiteral("Slot%1").arg(index), QByteArray(16, char(index))));
    }
    connectReady();
    // The plan below finds free slots from the database rows, so these must first match the radio.
    for (const durazodaze::Channel& channel : radio.channels) awaitResult(db->upsertChannel(channel));
    radio.clearRecords();

    std::vector<durazodaze::ChannelSettings> shared{makeChannelSettings(QStringLiteral("Hike"), QByteArray(32, 'h')),
                                                    makeChannelSettings(QStringLiteral("Club"), QByteArray(16, 'c'))};
    // The flag marks the link as an addition to the existing channels. It must survive encoding
    // and parsing, as the plan is built from the parsed value.
    const QString link = ChannelLink::encode(makeChannelSet(shared, storedLora.lora()), true);
    const ChannelLink read = ChannelLink::parse(link);
    ASSERT_TRUE(read.add);
    const ChannelImportPlan plan =
        ChannelImport::plan(read.channelSet, awaitResult(db->channels().select()), storedLora.lora(), read.add);
    ASSERT_FALSE(plan.error);
    // The 3 active channels and the 2 from the link make 5.
    EXPECT_EQ(plan.usedSlots, 5);

    QFuture<bool> done = ChannelImport::apply(AdminSettings::forSession(session), *db, plan);
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(done.result());

    // The free slots are filled from the lowest up in the order of the link: Hike goes to 2, Club
    // to 4.
    EXPECT_EQ(radio.channels[2].settings().name(), "Hike");
    EXPECT_EQ(radio.channels[4].settings().name(), "Club");
    EXPECT_EQ(radio.channels[2].role(), durazodaze::Channel_Role_SECONDARY);
    EXPECT_EQ(radio.channels[3].settings().name(), "Slot3");  // untouched
    // The column name is quoted because INDEX is a keyword in SQL.
    const QList<MeshChannel> rows = awaitResult(db->channels().select({}, QStringLiteral("\"index\" ASC")));
    ASSERT_EQ(rows.size(), 8);
    for (const MeshChannel& row : rows) {
        SCOPED_TRACE(row.index);
        // The row's own index selects the radio slot, so the comparison does not rely on the
        // position in the list.
        const durazodaze::Channel& onRadio = radio.channels[int(row.index)];
        EXPECT_EQ(row.role, qint64(onRadio.role()));
        EXPECT_EQ(row.name, QString::fromStdString(onRadio.settings().name()));
        // A slot without settings is compared by role and name only. Where the radio has settings
        // the row must have them too, and the assertion protects the dereference after it.
        if (onRadio.has_settings()) {
            ASSERT_TRUE(row.settings);
            EXPECT_TRUE(sameMessage(fromBuffer<durazodaze::ChannelSettings>(*row.settings), onRadio.settings()));
        }
    }
    // An add writes no LoRa section.
    EXPECT_EQ(storedBlob(), storedBytes);
    const QList<durazodaze::AdminMessage> sent = adminMessages();
    // Begin, one write for each of the two new channels, and commit. A count of 4 also shows that
    // the occupied slots were not sent again.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_TRUE(sent.first().begin_edit_settings());
    EXPECT_TRUE(sent.last().commit_edit_settings());
}

}  // namespace
